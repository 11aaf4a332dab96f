/*
 * Supplies the name and description that screen readers get for a QLabel, through a factory
 * registered with QAccessible. The factory wraps the label in LabelAccessible, which prefers an
 * explicitly set name or description and otherwise cleans the label's text or tooltip with
 * spokenText. Other text roles go to Qt's own widget interface.
 */
#include "widgets/label_accessible.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

class LabelAccessible : public QAccessibleWidget
{
public:
    explicit LabelAccessible(QLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    { }

    QString text(QAccessible::Text t) const override
    {
        const auto *label = static_cast<const QLabel *>(object());
        switch (t) {
        case QAccessible::Name:
            if (!label->accessibleName().isEmpty())
                return label->accessibleName();
            return spokenText(label->text(),
                label->textFormat() == Qt::RichText
                    || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())));
        case QAccessible::Description:
            if (!label->accessibleDescription().isEmpty())
                return label->accessibleDescription();
            return spokenText(label->toolTip(), Qt::mightBeRichText(label->toolTip()));
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface *labelAccessible(const QString &className, QObject *object)
{
    // Qt walks up the class hierarchy when it looks for an interface, so a QLabel subclass without
    // one of its own also arrives here under this name.
    if (className != QLatin1String("QLabel"))
        return nullptr;
    auto *label = qobject_cast<QLabel *>(object);
    return label ? new LabelAccessible(label) : nullptr;
}

} // namespace

QString spokenText(const QString &text, bool rich)
{
    QString words = text;
    if (rich) {
        QTextDocument document;
        document.setHtml(text);
        words = document.toPlainText();
    }
    // Glyphs go before the spaces are folded, so the gap one leaves beside a word is trimmed too.
    static const QRegularExpression glyphs(QStringLiteral("[\\x{E000}-\\x{F8FF}]"));
    words.remove(glyphs);
    return words.simplified();
}

void installLabelAccessible()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(labelAccessible);
}
