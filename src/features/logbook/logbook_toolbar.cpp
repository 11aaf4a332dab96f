/*
 * Lays out the logbook's toolbar, with search and actions on top, then the tab bar, then the
 * source switch and summary, and keeps it in step with LogbookState. The controls hold little
 * state of their own: they write to LogbookState or emit actionRequested(), and sync() reads the
 * result back into the widgets. The toolbar does not subscribe to the state, so sync() has to be
 * called after a change. It compares the current Shape with the last one built to decide whether
 * the buttons must be made anew, then queues one deferred pass that places the tab bar and emits
 * laidOut().
 */
#include "features/logbook/logbook_toolbar.h"

#include "features/logbook/logbook_buttons.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The right-hand end of the tab bar while more tabs lie beyond it: the panel
// colour fading in and a chevron. It takes no input.
class TabOverflowHint : public QWidget
{
public:
    explicit TabOverflowHint(QWidget *parent)
        : QWidget(parent)
    {
        // Clicks and wheel turns over the hint go to the tabs beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("logbook-tabs-more"));
        // 20 px of fade, 22 px for the chevron and 2 px at the edge; paintEvent() draws the
        // chevron at the same 20 and 22.
        setFixedWidth(20 + 22 + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor panel = VelkoSurfaces::of(this).panelFill;
        // The panel colour itself with alpha 0. Fading from Qt::transparent, which is a
        // transparent black, could darken the middle of the gradient.
        QColor clear = panel;
        clear.setAlphaF(0);
        QColor dense = panel;
        dense.setAlphaF(0.92f);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, dense);
        painter.fillRect(rect(), gradient);
        painter.setPen(kTeal);
        painter.setFont(materialIconFont(22));
        painter.drawText(QRect(20, 0, 22, height()), Qt::AlignCenter, QString(QChar(MaterialIcon::chevronRight)));
    }
};

// One line of muted text cut with an ellipsis.
class SummaryLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // The label's own text is the shortened one. The full text is kept apart, so a wider label can
    // show more of it again, and assistive tools get it uncut.
    void setFullText(const QString &text)
    {
        m_full = text;
        setAccessibleName(text);
        elide();
    }
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    // A plain QLabel asks for at least the width of its text, which would stop the row from
    // shrinking; with 0 the layout may squeeze the label and elide() follows.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()))); }
    QString m_full;
};

ToolbarButton::Look toolLook()
{
    return {.iconSize = 20, .height = 36, .padding = 8, .tonal = true};
}

} // namespace

// The state is kept by reference and must outlive the toolbar.
LogbookToolbar::LogbookToolbar(LogbookState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("logbook-toolbar"));
    // With the search panel shown, the parts below add up to 8 + 40 + 4 + 32 + 4 + 28 = 116 px.
    // The height is fixed, so a change to one of them has to be checked against kHeight.
    setFixedHeight(kHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(0);

    // 1. The search and action row.
    m_actionRow = new QHBoxLayout;
    m_actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionRow->setSpacing(0);
    // The panel and its field are made once here and live as long as the toolbar;
    // rebuildActionRow() just takes them out of the row and puts them back.
    auto *glass = new GlassPanel(10, this);
    glass->setRadii(CornerRadii::all(12));
    glass->setFixedHeight(40);
    m_searchPanel = glass;
    auto *searchRow = new QHBoxLayout(m_searchPanel);
    searchRow->setContentsMargins(4, 0, 4, 0);
    searchRow->setSpacing(0);
    m_searchIcon = new QLabel(m_searchPanel);
    m_searchIcon->setFont(materialIconFont(18));
    m_searchIcon->setText(QString(QChar(MaterialIcon::search)));
    m_searchIcon->setAlignment(Qt::AlignCenter);
    m_searchIcon->setMinimumSize(36, 32);
    m_search = new QLineEdit(m_searchPanel);
    m_search->setObjectName(QStringLiteral("logbook-search"));
    m_search->setFrame(false);
    QFont searchFont = m_search->font();
    searchFont.setPixelSize(14);
    m_search->setFont(searchFont);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_clear = new ToolbarButton({.icon = MaterialIcon::close, .iconSize = 16, .height = 28, .tonal = false}, this);
    m_clear->setObjectName(QStringLiteral("logbook-search-clear"));
    searchRow->addWidget(m_searchIcon);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clear);
    column->addLayout(m_actionRow);
    column->addSpacing(4);

    // This also fires when sync() sets the text, which is why sync() writes to the field when it
    // differs from the query and not otherwise.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_state.setQuery(text); });
    // Clearing goes through the state, and the field empties when sync() copies the query back. In
    // a compact window the button also folds the search away.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_state.setQuery(QString());
        if (compactLogbook(this))
            setSearchOpen(false);
    });

    // 3. The tab bar.
    m_tabBox = new QWidget(this);
    m_tabBox->setObjectName(QStringLiteral("logbook-tab-bar"));
    m_tabBox->setFixedHeight(32);
    m_tabScroll = new QScrollArea(m_tabBox);
    m_tabScroll->setObjectName(QStringLiteral("logbook-tabs"));
    m_tabScroll->setFrameShape(QFrame::NoFrame);
    m_tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip is at least as wide as its tabs and follows their sizes.
    m_tabScroll->setWidgetResizable(true);
    m_tabStrip = new QWidget;
    m_tabScroll->setWidget(m_tabStrip);
    m_tabStrip->setAutoFillBackground(false);
    m_tabScroll->viewport()->setAutoFillBackground(false);
    m_tabScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // A child of the box and not of the scrolled strip, so it stays at the right edge while the
    // tabs move.
    m_overflowHint = new TabOverflowHint(m_tabBox);
    m_overflowHint->hide();
    column->addWidget(m_tabBox);
    column->addSpacing(4);
    // The value changes when the tabs are scrolled, the range when the tabs or the window change
    // width. Either can make the hint appear or go.
    connect(m_tabScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &LogbookToolbar::onTabScroll);
    connect(m_tabScroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &LogbookToolbar::onTabScroll);

    // 5. The summary row.
    auto *summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(0);
    m_source = new QWidget(this);
    m_source->setObjectName(QStringLiteral("logbook-source"));
    auto *segments = new QHBoxLayout(m_source);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(2);
    const ToolbarButton::Look segment{.textPixels = 12, .textWeight = 700, .height = 28, .padding = 10};
    m_mine = new ToolbarButton(segment, m_source);
    m_mine->setObjectName(QStringLiteral("logbook-source-mine"));
    m_shared = new ToolbarButton(segment, m_source);
    m_shared->setObjectName(QStringLiteral("logbook-source-shared"));
    segments->addWidget(m_mine);
    segments->addWidget(m_shared);
    // The two buttons just set the flag; which one looks selected is decided in sync().
    connect(m_mine, &QAbstractButton::clicked, this, [this] { m_state.setShowShared(false); });
    connect(m_shared, &QAbstractButton::clicked, this, [this] { m_state.setShowShared(true); });
    auto *summary = new SummaryLabel(this);
    // sync() casts this pointer back to SummaryLabel, so no other kind of label may be stored
    // here.
    m_summary = summary;
    m_summary->setObjectName(QStringLiteral("logbook-summary"));
    QFont small = m_summary->font();
    small.setPixelSize(11);
    m_summary->setFont(small);
    summaryRow->addWidget(m_source);
    summaryRow->addSpacing(8);
    summaryRow->addWidget(m_summary, 1);
    auto *summaryBox = new QWidget(this);
    summaryBox->setFixedHeight(28);
    summaryBox->setLayout(summaryRow);
    column->addWidget(summaryBox);

    // The words come first, as this call also builds the tabs and the action row that the
    // constructor has left empty.
    retranslate();
    sync();
    applyColors();
}

LogbookToolbar::~LogbookToolbar() = default;

QMenu *LogbookToolbar::actionMenu() const
{
    return m_menu.data();
}

// Judges the whole window, not the toolbar: 719 px is compact, 720 is wide. Without a widget the
// answer is wide.
bool LogbookToolbar::compactLogbook(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    return window && window->width() < 720;
}

// All that decides which buttons the action row holds. A new condition in rebuildActionRow() needs
// a field here as well, or sync() would see no change and keep the old row.
LogbookToolbar::Shape LogbookToolbar::currentShape() const
{
    return {compactLogbook(this), m_searchOpen, m_state.tab(), m_state.session().printLogbook, m_state.groupsOn()};
}

void LogbookToolbar::setSearchOpen(bool open)
{
    if (open == m_searchOpen)
        return;
    // Set before sync(), because currentShape() reads it. The focus comes after sync(), because in
    // a compact window the field is hidden until the row has been rebuilt.
    m_searchOpen = open;
    sync();
    if (open && compactLogbook(this))
        m_search->setFocus(Qt::OtherFocusReason);
}

// Adds one button that reports its action to the outside. The tooltip doubles as the accessible
// name since the button shows just a glyph, and the entry in m_actionWidgets is what lets the next
// rebuild remove it.
void LogbookToolbar::addTool(char16_t icon, const char *tooltipKey, const char *key, Action action)
{
    auto *button = new ToolbarButton(toolLook(), this);
    button->setGlyph(icon);
    button->setObjectName(QString::fromLatin1(key));
    button->setToolTip(UiCopy::t(tooltipKey));
    button->setAccessibleName(button->toolTip());
    connect(button, &QAbstractButton::clicked, this, [this, action] { emit actionRequested(action); });
    m_actionRow->addSpacing(6);
    m_actionRow->addWidget(button);
    m_actionWidgets.append(button);
    button->show();
}

void LogbookToolbar::rebuildActionRow(const Shape &shape)
{
    // Everything but the search panel goes; the panel stays so typing keeps its focus.
    while (QLayoutItem *item = m_actionRow->takeAt(0)) {
        // Deletes the layout's items (spacers and wrappers); the widgets they held stay alive as
        // children of the toolbar.
        delete item;
    }
    // The old buttons go once the event that got here has returned: one of
    // them may be the button whose click rebuilds the row.
    for (QWidget *widget : std::as_const(m_actionWidgets)) {
        // Hidden at once, since the old buttons have left the layout and would otherwise be seen
        // beside the new ones until they are deleted.
        widget->hide();
        // The new buttons reuse these names, so the old ones give theirs up; a lookup by name
        // could otherwise find a button about to go. The children are included because the wide
        // sort button sits inside a panel.
        widget->setObjectName(QString());
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->setObjectName(QString());
        widget->deleteLater();
    }
    m_actionWidgets.clear();
    if (m_menu)
        m_menu->deleteLater();
    // Its button has just been released, and a compact row with an open search is built without a
    // new one; sync() checks for null.
    m_sort = nullptr;

    const LogbookState::Tab tab = m_state.tabAt(shape.tab);
    using Tab = LogbookState::Tab;
    const bool searchShown = !shape.compact || shape.searchOpen;

    // Search.
    if (shape.compact && shape.searchOpen) {
        auto *back = new ToolbarButton({.icon = MaterialIcon::arrowBack, .iconSize = 20, .tonal = false}, this);
        back->setObjectName(QStringLiteral("logbook-search-collapse"));
        back->setToolTip(UiCopy::t("back"));
        back->setAccessibleName(back->toolTip());
        // Leaving the search also drops the query, so the list is not left filtered with no field
        // in sight. setSearchOpen() rebuilds the row and thereby retires this very button.
        connect(back, &QAbstractButton::clicked, this, [this] {
            m_state.setQuery(QString());
            setSearchOpen(false);
        });
        m_actionRow->addWidget(back);
        m_actionRow->addSpacing(4);
        m_actionWidgets.append(back);
    }
    m_searchPanel->setVisible(searchShown);
    if (searchShown) {
        m_actionRow->addWidget(m_searchPanel, 1);
    } else {
        auto *expand = new ToolbarButton({.icon = MaterialIcon::search, .iconSize = 20, .tonal = false}, this);
        expand->setObjectName(QStringLiteral("logbook-search-expand"));
        expand->setToolTip(UiCopy::t("search"));
        expand->setAccessibleName(expand->toolTip());
        connect(expand, &QAbstractButton::clicked, this, [this] { setSearchOpen(true); });
        m_actionRow->addWidget(expand);
        m_actionWidgets.append(expand);
        // The stretch takes the place of the search field and pushes the tools to the right end.
        m_actionRow->addStretch(1);
    }
    // A compact row with an open search holds the back button and the field and nothing else, so
    // the rest is skipped and m_sort stays null.
    if (shape.compact && shape.searchOpen) {
        for (QWidget *widget : std::as_const(m_actionWidgets))
            widget->show();
        return;
    }

    // The tab's own tools.
    switch (tab) {
    case Tab::Groups:
        addTool(MaterialIcon::add, "groupNew", "logbook-group-new", Action::AddGroup);
        break;
    case Tab::Media:
        addTool(MaterialIcon::addAPhoto, "moreNewMedia", "logbook-media-new", Action::AddMedia);
        break;
    case Tab::Schools:
        addTool(MaterialIcon::add, "moreNewSchool", "logbook-operator-new", Action::AddOperator);
        break;
    case Tab::Trips:
        addTool(MaterialIcon::autoAwesome, "smartTripTooltip", "logbook-trip-smart", Action::SmartTrip);
        addTool(MaterialIcon::add, "moreNewTrip", "logbook-trip-new", Action::AddTrip);
        break;
    case Tab::Categories:
        addTool(MaterialIcon::add, "moreNewCategory", "logbook-category-new", Action::AddCategory);
        break;
    case Tab::Buddies:
        addTool(MaterialIcon::link, "openBuddies", "logbook-open-buddies", Action::OpenBuddies);
        break;
    case Tab::Dives:
    case Tab::Sites:
        break;
    }

    // Smart group, slideshow and print: buttons when wide, a menu when compact.
    const bool smart = tab == Tab::Dives;
    const bool slideshow = tab != Tab::Buddies;
    const bool print = shape.print;
    if (!shape.compact) {
        if (smart)
            addTool(
                MaterialIcon::autoAwesome, "smartDiveGroupTooltip", "logbook-smart-dive-group", Action::SmartDiveGroup);
        if (slideshow)
            addTool(MaterialIcon::slideshow, "slideshow", "logbook-slideshow", Action::Slideshow);
        if (print)
            addTool(MaterialIcon::print, "morePrint", "logbook-print", Action::Print);
    } else if (smart || slideshow || print) {
        // Reached when the menu would have at least one entry: the Buddies tab without printing
        // has none of the three and gets no button.
        auto *more = new ToolbarButton(toolLook(), this);
        more->setGlyph(MaterialIcon::moreVert);
        more->setObjectName(QStringLiteral("logbook-toolbar-more"));
        more->setToolTip(UiCopy::t("globeLayerMore"));
        more->setAccessibleName(more->toolTip());
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("logbook-toolbar-menu"));
        // The entries carry the same object names and actions as the wide buttons, so a lookup by
        // name and the receivers of actionRequested() need not know which form is shown.
        const auto entry = [this, menu](const char *labelKey, const char *value, const char *key, Action action) {
            QAction *item = menu->addAction(UiCopy::t(labelKey));
            item->setObjectName(QString::fromLatin1(key));
            item->setData(QString::fromLatin1(value));
            connect(item, &QAction::triggered, this, [this, action] { emit actionRequested(action); });
        };
        if (smart)
            entry("smartDiveGroup", "smart-group", "logbook-smart-dive-group", Action::SmartDiveGroup);
        if (slideshow)
            entry("slideshow", "slideshow", "logbook-slideshow", Action::Slideshow);
        if (print)
            entry("morePrint", "print", "logbook-print", Action::Print);
        m_menu = menu;
        // The menu opens at the button's lower left corner. It is tested first, as it is released
        // separately from the button.
        connect(more, &QAbstractButton::clicked, this, [this, more] {
            if (m_menu)
                m_menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        });
        m_actionRow->addSpacing(6);
        m_actionRow->addWidget(more);
        m_actionWidgets.append(more);
    }

    // Reload, the desktop's form of pulling the list down.
    auto *refresh = new ToolbarButton(toolLook(), this);
    refresh->setGlyph(MaterialIcon::refresh);
    refresh->setObjectName(QStringLiteral("logbook-refresh"));
    refresh->setToolTip(UiCopy::t("logbookRefresh") + QStringLiteral(" (F5)"));
    refresh->setAccessibleName(UiCopy::t("logbookRefresh"));
    // Reloading is the state's own work, so it is called directly and not sent out as an action.
    connect(refresh, &QAbstractButton::clicked, this, [this] { m_state.reload(); });
    m_actionRow->addSpacing(6);
    m_actionRow->addWidget(refresh);
    m_actionWidgets.append(refresh);

    // The sort button.
    m_actionRow->addSpacing(6);
    // Compact, the sort button stands in the row by itself. Wide, it carries a text and sits in a
    // glass panel; the panel is then what goes into m_actionWidgets, and the button is deleted
    // along with it.
    if (shape.compact) {
        m_sort = new ToolbarButton(toolLook(), this);
        m_actionRow->addWidget(m_sort);
        m_actionWidgets.append(m_sort);
    } else {
        auto *panel = new GlassPanel(10, this);
        panel->setRadii(CornerRadii::all(12));
        auto *inside = new QHBoxLayout(panel);
        inside->setContentsMargins(0, 0, 0, 0);
        m_sort = new ToolbarButton(
            {.iconSize = 16, .textPixels = 12, .textWeight = 600, .height = 36, .padding = 8, .tonal = false}, panel);
        inside->addWidget(m_sort);
        m_actionRow->addWidget(panel);
        m_actionWidgets.append(panel);
    }
    m_sort->setObjectName(QStringLiteral("logbook-sort"));
    // Shown now, not on the layout's next pass, so what this build shows is there at once.
    for (QWidget *widget : std::as_const(m_actionWidgets))
        widget->show();
    connect(m_sort, &QAbstractButton::clicked, this, [this] { m_state.setNewestFirst(!m_state.newestFirst()); });
}

void LogbookToolbar::rebuildTabs()
{
    // Deleted at once, unlike the action buttons, so this must not run inside a tab button's own
    // click. Choosing a tab changes the index alone, and sync() comes here when the groups setting
    // changes or no shape is recorded.
    qDeleteAll(m_tabButtons);
    m_tabButtons.clear();
    // A widget takes one layout at a time, so the old one has to go before the new one is made. On
    // the first run there is none, and deleting null does nothing.
    delete m_tabStrip->layout();
    auto *row = new QHBoxLayout(m_tabStrip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QList<LogbookState::TabInfo> tabs = m_state.tabs();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        auto *button
            = new ToolbarButton({.textPixels = 13, .textWeight = 600, .height = 32, .padding = 12}, m_tabStrip);
        button->setObjectName(QString::fromLatin1(tabs[i].key));
        button->setText(UiCopy::t(tabs[i].labelKey));
        button->setAccessibleName(button->text());
        // A copy for the lambda, which runs long after the loop variable is gone.
        const int index = int(i);
        connect(button, &QAbstractButton::clicked, this, [this, index] { m_state.setTab(index); });
        row->addWidget(button);
        row->addSpacing(6);
        m_tabButtons.append(button);
    }
    row->addStretch(1);
}

void LogbookToolbar::sync()
{
    const Shape shape = currentShape();
    // Worked out before m_shape is overwritten below; afterwards the two would be equal and the
    // tabs would not be rebuilt. An empty m_shape, at the start or after retranslate(), counts as
    // changed.
    const bool tabsChanged = !m_shape || m_shape->groups != shape.groups;
    if (m_shape != shape) {
        rebuildActionRow(shape);
        m_shape = shape;
    }
    if (tabsChanged)
        rebuildTabs();

    const LogbookState::Tab tab = m_state.currentTab();
    using Tab = LogbookState::Tab;
    const QList<LogbookState::TabInfo> tabs = m_state.tabs();
    for (qsizetype i = 0; i < m_tabButtons.size(); ++i)
        m_tabButtons[i]->setSelected(i == m_state.tab());

    // Setting an equal text would still move the cursor to the end, which would disturb typing in
    // the middle of a word.
    if (m_search->text() != m_state.query())
        m_search->setText(m_state.query());
    for (const LogbookState::TabInfo &spec : tabs) {
        if (spec.tab == tab)
            m_search->setPlaceholderText(UiCopy::t(spec.hintKey));
    }
    m_clear->setVisible(!m_state.query().isEmpty());

    if (m_sort) {
        // One flag serves two kinds of order. With newestFirst() true, Dives and Media read
        // "sortNewest" and the other tabs "sortAZ"; with false they read "sortOldest" and
        // "sortZA".
        const bool byDate = tab == Tab::Dives || tab == Tab::Media;
        const bool forward = m_state.newestFirst();
        const QString label
            = UiCopy::t(byDate ? (forward ? "sortNewest" : "sortOldest") : (forward ? "sortAZ" : "sortZA"));
        m_sort->setGlyph(forward ? MaterialIcon::arrowDownward : MaterialIcon::arrowUpward);
        // Without room for words the label moves to the tooltip; with them the tooltip is emptied.
        // The other form's value is cleared in both branches.
        if (shape.compact) {
            m_sort->setText(QString());
            m_sort->setToolTip(label);
        } else {
            m_sort->setText(label);
            m_sort->setToolTip(QString());
        }
        m_sort->setAccessibleName(label);
        // The new label may be wider or narrower, and the layout has to ask for the button's size
        // again.
        m_sort->updateGeometry();
    }

    // The choice between own and shared dives has a meaning for the Dives tab alone.
    m_source->setVisible(tab == Tab::Dives);
    m_mine->setSelected(!m_state.showShared());
    m_shared->setSelected(m_state.showShared());
    static_cast<SummaryLabel *>(m_summary)->setFullText(m_state.summary());
    scheduleLaidOut();
}

void LogbookToolbar::scheduleLaidOut()
{
    // Several calls to sync() before the event loop runs again end in one pass and one laidOut().
    if (m_laidOutQueued)
        return;
    m_laidOutQueued = true;
    // Once this build is laid out and drawn.
    QPointer<LogbookToolbar> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before the signal, so a receiver that calls sync() can queue the next pass.
        self->m_laidOutQueued = false;
        self->onTabScroll();
        emit self->laidOut();
    });
}

// Places the scroll area and the hint, then decides whether the hint shows. It serves scrolling,
// range changes, resizing and the deferred pass after sync(), so it has to be harmless when called
// repeatedly.
void LogbookToolbar::onTabScroll()
{
    m_tabScroll->setGeometry(m_tabBox->rect());
    m_overflowHint->setGeometry(
        m_tabBox->width() - m_overflowHint->width(), 0, m_overflowHint->width(), m_tabBox->height());
    const QScrollBar *bar = m_tabScroll->horizontalScrollBar();
    // The 8 px are slack, so a sliver of hidden tab raises no hint. With a maximum of 100 the hint
    // shows for values 0 to 91 and goes at 92; with a maximum of 8 or less it does not show.
    const bool overflow = bar->maximum() > 8 && bar->value() < bar->maximum() - 8;
    if (overflow != m_tabsOverflow) {
        m_tabsOverflow = overflow;
    }
    m_overflowHint->setVisible(m_tabsOverflow);
    // The scroll area is its sibling in the box, and the hint must lie on top to be seen.
    if (m_tabsOverflow)
        m_overflowHint->raise();
}

void LogbookToolbar::retranslate()
{
    // The lasting widgets get their words here. The placeholder and the summary depend on the
    // state and come from sync().
    m_search->setAccessibleName(UiCopy::t("search"));
    m_clear->setToolTip(UiCopy::t("clear"));
    m_clear->setAccessibleName(m_clear->toolTip());
    m_mine->setText(UiCopy::t("logbookMyDives"));
    m_mine->setAccessibleName(m_mine->text());
    m_shared->setText(UiCopy::t("logbookFromBuddies"));
    m_shared->setAccessibleName(m_shared->text());
    // The buttons and the menu take their words when they are made.
    m_shape.reset();
    rebuildTabs();
    sync();
}

void LogbookToolbar::applyColors()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_summary, surfaces.mutedInk);
    setTextColor(m_searchIcon, surfaces.mutedInk);
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Text, surfaces.ink);
    // A transparent base lets the glass panel behind the field show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, surfaces.mutedInk);
    m_search->setPalette(palette);
}

void LogbookToolbar::changeEvent(QEvent *event)
{
    // New words need the buttons rebuilt, while new colours need just the labels and the field.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void LogbookToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The resize may have crossed the 720 px limit, in which case sync() builds the other form of
    // the row. The direct call to onTabScroll() follows the new width now and does not wait for
    // the deferred pass.
    sync();
    onTabScroll();
}

void LogbookToolbar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the toolbar was being constructed it may not have stood in its final window, so
    // colours and compactness are read again once it is shown.
    applyColors();
    sync();
}
