#pragma once

#include <QVariant>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;

// The content of a plain dialog on the overlay layer: a title, a body and a
// row of actions. Each action closes the overlay the dialog sits in with its
// value, which the opener receives from OverlayHost::push.
class AlertDialog : public QWidget
{
    Q_OBJECT
public:
    enum class ActionStyle { Text, Filled };

    AlertDialog(const QString &title, const QString &body, QWidget *parent = nullptr);

    QPushButton *addAction(
        const QString &key, const QString &text, QVariant value, ActionStyle style = ActionStyle::Text);

    void setTexts(const QString &title, const QString &body);
    // Puts widget (a check box, say) under the body, above the actions.
    void addContent(QWidget *widget);
    void setActionText(const QString &key, const QString &text);
    // Sets the dialog's texts now and again whenever the UI language changes
    // while it is open.
    void setRetranslate(std::function<void(AlertDialog &)> retranslate);

    // The look of a dialog action, for buttons of other dialog-like content.
    static void styleAction(QPushButton *button, ActionStyle style);
    // The dialog's title and body labels (the body shows plain text only),
    // keyed key, for other dialog-like content.
    static QLabel *makeTitle(const QString &key, QWidget *parent);
    static QLabel *makeBody(const QString &key, QWidget *parent);

    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    QHBoxLayout *m_actions = nullptr;
    std::function<void(AlertDialog &)> m_retranslate;
};
