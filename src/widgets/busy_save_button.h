#pragma once

// The teal "Save" pill of an editor's header. While busy it is disabled and
// shows a white spinner and the busy text in place of its label.

#include <QPushButton>

class QLabel;

class BusySaveButton : public QPushButton
{
    Q_OBJECT
public:
    // The busy text's label is named objectName + "-busy".
    explicit BusySaveButton(const QString &objectName, QWidget *parent = nullptr);

    // The label and the text shown while busy.
    void setTexts(const QString &label, const QString &busyText);
    void setBusy(bool busy);
    bool isBusy() const { return m_isBusy; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_busy;
    QLabel *m_busyText;
    QString m_label;
    bool m_isBusy = false;
};
