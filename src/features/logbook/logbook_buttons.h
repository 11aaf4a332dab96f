#pragma once

// The small buttons of the logbook: the toolbar's filled tonal buttons, the
// tab buttons and segments, and the rows' three-dot menu button, which the
// trip, category, site, buddy, media and school rows share.

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <functional>

class QMenu;

// A pill-shaped button with a Material glyph, a text or both. Tonal buttons
// are filled with the theme's chip fill; a selected one takes the accent at
// 28 % with accent ink; a flat one has only a hover layer.
class ToolbarButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        char16_t icon = 0; // 0: no glyph
        int iconSize = 20;
        int textPixels = 13;
        int textWeight = 600;
        int height = 36;
        int padding = 8; // across, each side
        bool tonal = true;
    };

    explicit ToolbarButton(Look look, QWidget *parent = nullptr);

    void setGlyph(char16_t icon);
    char16_t glyph() const { return m_look.icon; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QFont textFont() const;

    Look m_look;
    bool m_selected = false;
};

// One entry of a row's three-dot menu: a label (a key of the text table) and
// the value handed to the action; the entry is keyed by its own key.
struct LogbookMenuEntry
{
    QString key;
    const char *labelKey = nullptr;
    QString value;
    bool enabled = true;
};

// The rows' menu button: a vertical three-dot glyph in the ink colour with
// the tooltip "More", keyed key. A press opens the entries (48 px each) under
// the button; a choice runs onSelected with the entry's value.
QAbstractButton *logbookOverflowMenu(const QList<LogbookMenuEntry> &entries, const QString &key,
    std::function<void(const QString &value)> onSelected, QWidget *parent = nullptr);
// The menu of such a button while it is open, or none.
QMenu *logbookOverflowMenuOf(QAbstractButton *button);
