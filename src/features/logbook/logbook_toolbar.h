#pragma once

// The pinned toolbar over the logbook's list, 116 px high: the search field
// with the actions of the selected tab and the sort button, the tab bar with
// its overflow hint, and the summary line with, on the dives tab, the switch
// between the diver's own dives and those shared by buddies. Below 720 px of
// window width it takes its compact form: the search behind a button and the
// tab's actions in a menu. It reads and writes the page state and builds
// itself anew from it whenever something it shows changed.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LogbookState;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class ToolbarButton;

class LogbookToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 116;

    // What the toolbar's buttons and menu entries ask the page to open.
    enum class Action {
        AddGroup,
        AddMedia,
        AddOperator,
        SmartTrip,
        AddTrip,
        AddCategory,
        OpenBuddies,
        SmartDiveGroup,
        Slideshow,
        Print,
    };

    explicit LogbookToolbar(LogbookState &state, QWidget *parent = nullptr);
    ~LogbookToolbar() override;

    // True when the window around widget is narrower than 720 px; the rows'
    // trailing menus follow the same rule.
    static bool compactLogbook(const QWidget *widget);

    // Takes over what the state shows now; rebuilds the buttons only when
    // the layout or the tab changed.
    void sync();

    // The box of the tab bar: rows fade out completely at its top.
    QWidget *tabBox() const { return m_tabBox; }
    QScrollArea *tabScroll() const { return m_tabScroll; }
    bool tabsOverflow() const { return m_tabsOverflow; }
    bool searchOpen() const { return m_searchOpen; }
    // The compact layout's menu of actions, while its button is shown.
    QMenu *actionMenu() const;

    // The overflow hint: the tabs overflow while the bar can scroll more than
    // 8 px further to the right.
    void onTabScroll();

signals:
    void actionRequested(LogbookToolbar::Action action);
    // The toolbar was laid out anew (after the frame is drawn): the tab bar
    // may have moved.
    void laidOut();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Shape
    {
        bool compact = false;
        bool searchOpen = false;
        int tab = 0;
        bool print = false;
        bool groups = false;
        bool operator==(const Shape &) const = default;
    };
    Shape currentShape() const;
    void rebuildActionRow(const Shape &shape);
    void rebuildTabs();
    void retranslate();
    void applyColors();
    void setSearchOpen(bool open);
    void addTool(char16_t icon, const char *tooltipKey, const char *key, Action action);
    void scheduleLaidOut();

    LogbookState &m_state;
    std::optional<Shape> m_shape;
    bool m_searchOpen = false;
    bool m_tabsOverflow = false;
    bool m_laidOutQueued = false;

    QHBoxLayout *m_actionRow;
    QWidget *m_searchPanel;
    QLineEdit *m_search;
    QLabel *m_searchIcon;
    ToolbarButton *m_clear;
    QList<QWidget *> m_actionWidgets; // rebuilt with the shape
    QPointer<QMenu> m_menu;
    ToolbarButton *m_sort = nullptr;

    QWidget *m_tabBox;
    QScrollArea *m_tabScroll;
    QWidget *m_tabStrip;
    QList<ToolbarButton *> m_tabButtons;
    QWidget *m_overflowHint;

    QWidget *m_source;
    ToolbarButton *m_mine;
    ToolbarButton *m_shared;
    QLabel *m_summary;
};
