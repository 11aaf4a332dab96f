#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

// A text field whose label sits in the empty field and moves above it, in the
// accent colour, once the field has focus or text, so the label never goes
// away while typing. An optional helper line in muted ink stays under it.
// The line edit carries the widget key, the box the key followed by "-box".
class FloatingField : public QWidget
{
    Q_OBJECT
public:
    FloatingField(const QString &key, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QLabel *floatingLabel() const { return m_label; }
    QLabel *helperLabel() const { return m_helper; }

    // The label; also the field's accessible name.
    void setLabel(const QString &label);
    QString label() const { return m_text; }
    // One line under the field; an empty text with keepLine leaves the line
    // blank so the field keeps its height, without keepLine it goes.
    void setHelper(const QString &helper, bool keepLine = false);
    // The label is drawn above the field (focus or text).
    bool isFloating() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QLabel *m_label;
    QLineEdit *m_edit;
    QLabel *m_helper;
    QString m_text;
    bool m_helperShown = false;
};
