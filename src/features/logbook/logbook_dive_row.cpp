/*
 * Puts real widgets over the dive rows of the logbook's list, and works out the boxes and heights
 * they stand in. One pass, refresh, walks the dive rows in view, turns each dive into its content,
 * builds or reuses the widgets by a signature, places them and deletes those of rows that have
 * left the view. Scrolling runs the pass at once, while model signals, viewport changes and a new
 * hidden edge queue it. A click leaves as actionRequested with an action name and the dive's id.
 * Changed data or a crossed compact width lays the list out before placing, since both can change
 * row heights.
 */
#include "features/logbook/logbook_dive_row.h"

#include "api/logbook_records.h"
#include "features/logbook/logbook_buttons.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_toolbar.h"
#include "features/logbook/state/logbook_grouping.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/person_avatar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <functional>

namespace {

using InkFn = std::function<QColor()>;

// A round flat button with one glyph: the heart and the wide layout's actions.
class RowGlyphButton : public QAbstractButton
{
public:
    // The ink is a function rather than a colour and is called at each paint, so a glyph can
    // follow its row's ink with no rebuild, only an update().
    RowGlyphButton(char16_t glyph, int pixels, InkFn ink, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_glyph(glyph)
        , m_pixels(pixels)
        , m_ink(std::move(ink))
    {
        setCursor(Qt::PointingHandCursor);
        // Tab focus only: a click on the button does not take the keyboard focus from where it
        // was.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint on entering and leaving, which paintEvent needs because it reads
        // underMouse() for the hover layer.
        setAttribute(Qt::WA_Hover);
    }

    // Six pixels of room on each side of the glyph: a 20 pixel glyph asks for a 32 by 32 button.
    QSize sizeHint() const override { return {m_pixels + 12, m_pixels + 12}; }
    void setInk(InkFn ink)
    {
        m_ink = std::move(ink);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = m_ink();
        // The round layer is the ink itself at 8 %, or 16 % while pressed. Keyboard focus shows
        // the same layer as hovering, and a disabled button shows none.
        if ((underMouse() || hasFocus()) && isEnabled()) {
            QColor layer = ink;
            layer.setAlphaF(isDown() ? 0.16f : 0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer);
            painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
        }
        painter.setPen(ink);
        painter.setFont(materialIconFont(m_pixels));
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
    }

private:
    char16_t m_glyph;
    int m_pixels;
    InkFn m_ink;
};

// A glyph with a tooltip: the pending mark, the sign-off seal, the padlock.
class RowGlyphMark : public QWidget
{
public:
    RowGlyphMark(char16_t glyph, int pixels, InkFn ink, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_pixels(pixels)
        , m_ink(std::move(ink))
    {
        // Smaller than a button, since there is no hover layer to make room for: an 18 pixel glyph
        // gets 22 by 22. As a plain QWidget it ignores mouse presses, so they pass on to its
        // parent.
        setFixedSize(pixels + 4, pixels + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_ink());
        painter.setFont(materialIconFont(m_pixels));
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
    }

private:
    char16_t m_glyph;
    int m_pixels;
    InkFn m_ink;
};

// The circle at the row's start: a chart with a profile, else a diver.
class ProfileCircle : public QAbstractButton
{
public:
    // Both flags are fixed for the widget's life. A dive that becomes active or gains a profile
    // therefore needs a new circle, which it gets because signatureOf includes both.
    ProfileCircle(bool profile, bool active, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_profile(profile)
        , m_active(active)
    {
        // Has to stay equal to the 40 by 40 box that DiveRowGeometry::of reserves; the text's left
        // edge is counted from that box.
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kTeal;
        fill.setAlphaF(m_active ? 0.28f : 0.16f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        if (hasFocus()) {
            painter.setPen(QPen(kTeal, 1.5));
            painter.setBrush(Qt::NoBrush);
            // Drawn one pixel inside the edge so that the 1.5 wide pen is not cut off by the
            // widget's bounds.
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        painter.setPen(kTeal);
        painter.setFont(materialIconFont(20));
        painter.drawText(
            rect(), Qt::AlignCenter, QString(QChar(m_profile ? MaterialIcon::showChart : MaterialIcon::scubaDiving)));
    }

private:
    bool m_profile;
    bool m_active;
};

// The catalogue badge: a label glyph and the names (and count) in the colour.
class CatalogBadge : public QAbstractButton
{
public:
    CatalogBadge(const DiveRowBadge &badge, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_colour(QColor::fromRgba(badge.colour))
    {
        setText(badge.text());
        setAccessibleName(text());
        // The full text stays reachable here when paintEvent has to shorten it.
        setToolTip(text());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override
    {
        // Measured with the font that paintEvent draws with; a different font here would elide
        // texts that fit or leave a gap.
        const int textWidth = QFontMetrics(textFont()).horizontalAdvance(text());
        // Left room 6, glyph 12, gap 4, the text, right room 6. A text of 100 pixels gives a badge
        // 128 wide; from 212 on the cap of 240 holds and the text is elided.
        return {std::min(240, 6 + 12 + 4 + textWidth + 6), 20};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixel inset centres the one pixel border on whole pixels, which keeps its
        // straight edges sharp and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = m_colour;
        fill.setAlphaF(0.16f);
        QColor border = m_colour;
        border.setAlphaF(0.55f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 8, 8);
        painter.setPen(m_colour);
        painter.setFont(materialIconFont(12));
        painter.drawText(QRectF(6, 0, 12, height()), Qt::AlignCenter, QString(QChar(MaterialIcon::label)));
        painter.setFont(textFont());
        // Starts after 6 + 12 + 4 = 22 and leaves 6 at the right, hence the 28. These numbers go
        // with those of sizeHint. Refresh may make the badge narrower than its hint, so the width
        // is kept from going below zero.
        const QRectF textBox(22, 0, std::max(0, width() - 28), height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(textFont()).elidedText(text(), Qt::ElideRight, int(textBox.width())));
    }

private:
    // Starts from the widget's own font, so the family is inherited, and fixes only the size and
    // the weight.
    QFont textFont() const
    {
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        return font;
    }

    QColor m_colour;
};

// The value is also the action name that a click sends on, so a new action of the wide layout
// needs an entry here; one without an entry shows the padlock.
char16_t glyphOf(const QString &value)
{
    if (value == QLatin1String("route"))
        return MaterialIcon::directions;
    if (value == QLatin1String("share"))
        return MaterialIcon::share;
    if (value == QLatin1String("send"))
        return MaterialIcon::personAdd;
    if (value == QLatin1String("print"))
        return MaterialIcon::print;
    if (value == QLatin1String("view"))
        return MaterialIcon::visibility;
    if (value == QLatin1String("edit"))
        return MaterialIcon::edit;
    if (value == QLatin1String("delete"))
        return MaterialIcon::deleteBin;
    return MaterialIcon::lock;
}

// Sums up what the controls of a row are built from. Refresh compares it with the one kept from
// the last build and makes new widgets only when it differs, so anything new that build reads from
// the dive or its content has to be added here, or a change to it would leave old widgets
// standing. Inks are left out because they are read at paint time.
QString signatureOf(const DiveListItem &dive, const DiveRowContent &content, bool active)
{
    // An unset flag still adds an empty part, so the fixed parts keep their places. The title is
    // included because it is the circle's accessible name on a dive without a profile.
    QStringList parts{dive.hasProfile ? QStringLiteral("p") : QString(), active ? QStringLiteral("a") : QString(),
        content.heartFilled ? QStringLiteral("f") : QString(), content.heartEnabled ? QStringLiteral("e") : QString(),
        content.heartTooltip, content.pending ? QStringLiteral("u") : QString(),
        content.sealTooltip.value_or(QString()), content.locked ? QStringLiteral("l") : QString(), content.title};
    if (content.badge)
        parts << content.badge->key << content.badge->text() << QString::number(content.badge->colour);
    for (const DiveRowBuddy &buddy : content.buddies)
        parts << buddy.name << QString::number(qHash(buddy.bytes));
    for (const DiveRowAction &action : content.actions)
        parts << action.key;
    // A control character as separator keeps neighbouring texts apart: "ab" and "c" do not join to
    // the same string as "a" and "bc".
    return parts.join(QLatin1Char('\x1f'));
}

} // namespace

// ---- Geometry ----

DiveRowGeometry DiveRowGeometry::of(const QRect &row, bool badge, int trailingWidth)
{
    // Cuts a row into its boxes from the outside in: card, badge line, tile, then circle and
    // trailing controls at the tile's ends, with the text in what is left. For a row at x 0 that
    // is 400 wide with 80 of trailing controls, the card spans 8 to 391 and the tile 20 to 383;
    // the circle takes 20 to 59, the controls 304 to 383, and the text starts at 72 and is 224
    // wide.
    DiveRowGeometry g;
    g.card = row.adjusted(8, 0, -8, -kGapBelow);
    const QRect inner = g.card.adjusted(12, 0, -8, 0);
    int top = inner.top();
    if (badge) {
        g.badge = QRect(inner.left(), top + 6, inner.width(), 20);
        // Moves only the tile down; the card keeps the full height, so the badge lies inside it
        // above the tile.
        top += kBadgeLine;
    }
    // QRect::bottom() is the last pixel inside the rectangle, so the height needs the + 1. The
    // same holds for right() in the trailing box below.
    g.tile = QRect(inner.left(), top, inner.width(), g.card.bottom() - top + 1);
    g.circle = QRect(g.tile.left(), g.tile.center().y() - 20, 40, 40);
    g.trailing = QRect(g.tile.right() - trailingWidth + 1, g.tile.top(), trailingWidth, g.tile.height());
    // right() + 13 leaves 12 free pixels after the circle, and the - 8 leaves 8 before the
    // controls. On a very narrow row the controls can reach past that, and the width then stops at
    // zero.
    g.text = QRect(g.circle.right() + 13, g.tile.top() + 8,
        std::max(0, g.trailing.left() - 8 - (g.circle.right() + 13)), std::max(0, g.tile.height() - 16));
    return g;
}

int DiveRowGeometry::heightOf(const DiveRowContent &content)
{
    // The height that of() expects back as its row, gap included. LogbookDiveRows::heightOf forms
    // the same sum from the dive alone, so a change to one belongs in the other.
    return (content.threeLines ? kTileThreeLines : kTileTwoLines) + (content.badge ? kBadgeLine : 0) + kGapBelow;
}

// ---- The rows ----

LogbookDiveRows::LogbookDiveRows(QListView *list, LogbookDiveModel *model, LogbookState &state)
    : QObject(list)
    , m_list(list)
    , m_model(model)
    , m_state(state)
{
    // Scrolling calls refresh directly, not through schedule: the rows have already moved, and
    // controls placed a turn later would trail behind them.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &LogbookDiveRows::refresh);
    // Model signals are queued, so several in a row cost one pass. It also means that a click
    // whose handler changes the model does not have its own button deleted while the click is
    // still being delivered.
    connect(m_model, &QAbstractItemModel::modelReset, this, &LogbookDiveRows::schedule);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &LogbookDiveRows::schedule);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &LogbookDiveRows::schedule);
    m_viewport = m_list->viewport();
    m_viewport->installEventFilter(this);
}

// Rebuilt in place when the data version moves on, so a reference from an earlier call then shows
// the new index.
const DiveRowIndex &LogbookDiveRows::index() const
{
    // The counts and the buddy cards change with the data only, not per row.
    if (m_indexVersion != m_state.dataVersion()) {
        m_index = DiveRowIndex(m_state.dives(), m_state.buddies());
        m_indexVersion = m_state.dataVersion();
    }
    return m_index;
}

DiveRowContent LogbookDiveRows::contentOf(const DiveListItem &dive) const
{
    DiveRowInputs inputs;
    inputs.shared = m_state.isShared(dive);
    inputs.compact = LogbookToolbar::compactLogbook(m_list);
    inputs.imperial = LogbookPrefsScope::settingsOf(m_list).imperial();
    const LogbookDivesContent &tab = m_state.divesContent();
    // A dive without a running total counts as 0, while one without a surface interval leaves the
    // field untouched, so that "none" stays distinct from an interval of zero.
    inputs.runningSeconds = tab.totals.value(dive.id, 0);
    const auto interval = tab.intervals.constFind(dive.id);
    if (interval != tab.intervals.cend())
        inputs.intervalMinutes = *interval;
    inputs.printLogbook = m_state.session().printLogbook;
    inputs.diveValidation = m_state.session().diveValidation;
    return dive_rows::content(dive, inputs, m_state.catalogNames(), index());
}

int LogbookDiveRows::heightOf(const DiveListItem &dive) const
{
    // The list asks this of every row at each layout: names by hash, nothing built.
    const bool threeLines = !LogbookToolbar::compactLogbook(m_list) || m_state.isShared(dive);
    const CatalogNames &names = m_state.catalogNames();
    const std::optional<QString> category = names.categoryNameFor(dive);
    const std::optional<QString> trip = names.tripNameFor(dive);
    // A name that is found but empty counts as no badge, so either the category or the trip needs
    // a real name to add the line.
    const bool badge = (category && !category->isEmpty()) || (trip && !trip->isEmpty());
    return (threeLines ? DiveRowGeometry::kTileThreeLines : DiveRowGeometry::kTileTwoLines)
        + (badge ? DiveRowGeometry::kBadgeLine : 0) + DiveRowGeometry::kGapBelow;
}

int LogbookDiveRows::trailingWidth(const QString &diveId) const
{
    // Until refresh has measured a row's controls, a guess by layout stands in: 80 for the compact
    // row, 200 for the wide one. The measured width replaces it and the viewport is then
    // repainted.
    return m_trailingWidths.value(diveId, LogbookToolbar::compactLogbook(m_list) ? 80 : 200);
}

// Takes the colours a row was painted with, so that the glyphs over it can use the same ink.
void LogbookDiveRows::notePainted(const QString &diveId, const QColor &ink, const QColor &mutedInk)
{
    const std::pair<QColor, QColor> inks{ink, mutedInk};
    // Equal inks must end here. Updating a see-through child also repaints the row below it, so a
    // call from the row's painting would otherwise set off the next painting without end.
    const auto held = m_inks.constFind(diveId);
    if (held != m_inks.cend() && *held == inks)
        return;
    m_inks.insert(diveId, inks);
    const auto controls = m_controls.constFind(diveId);
    if (controls != m_controls.cend() && controls->trailing) {
        controls->trailing->update();
        // The glyphs are children of the trailing box and read their ink in their own paintEvent,
        // so each is asked to repaint as well.
        for (QWidget *child : controls->trailing->findChildren<QWidget *>())
            child->update();
    }
}

QColor LogbookDiveRows::inkOf(const QString &diveId) const
{
    const auto held = m_inks.constFind(diveId);
    // A row that has not reported its inks yet uses the list's general ink.
    return held != m_inks.cend() ? held->first : VelkoSurfaces::of(m_list).ink;
}

void LogbookDiveRows::setHiddenAbove(int y)
{
    if (m_hiddenAbove == y)
        return;
    m_hiddenAbove = y;
    schedule();
}

void LogbookDiveRows::schedule()
{
    // One pass is enough however many calls arrive before the event loop turns.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QPointer<LogbookDiveRows> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before the pass, so a change signalled during refresh can queue another one.
        self->m_scheduled = false;
        self->refresh();
    });
}

bool LogbookDiveRows::eventFilter(QObject *watched, QEvent *event)
{
    // Only the viewport's own size and showing matter; the list may be going away.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == m_viewport) {
        // Crossing the compact width changes the rows' heights and controls.
        const bool compact = LogbookToolbar::compactLogbook(m_list);
        if (compact != m_laidOutCompact) {
            m_laidOutCompact = compact;
            m_list->doItemsLayout();
        }
        schedule();
    }
    // The base filter lets the event through, so the viewport still handles its own resize and
    // show.
    return QObject::eventFilter(watched, event);
}

// Deletes at once, children of the trailing box included. Resetting the entry also clears its
// signature, so the next pass that needs the row builds it again.
void LogbookDiveRows::drop(Controls &controls)
{
    delete controls.circle.data();
    delete controls.badge.data();
    delete controls.trailing.data();
    controls = {};
}

void LogbookDiveRows::build(Controls &controls, const DiveListItem &dive, const DiveRowContent &content, bool active)
{
    drop(controls);
    QWidget *viewport = m_list->viewport();
    // Copied, because the callbacks below outlive the dive reference they were made from.
    const QString id = dive.id;
    QPointer<LogbookDiveRows> self(this);
    // The connections below end with this object, but the overflow menu gets its callback without
    // a receiver, so the guard covers a choice made after the rows are gone.
    const auto ask = [self, id](const QString &action) {
        if (self)
            emit self->actionRequested(action, id);
    };
    const InkFn ink = [self, id] { return self ? self->inkOf(id) : QColor(Qt::black); };

    // Parented to the viewport because refresh places the controls in visualRect coordinates,
    // which are the viewport's.
    auto *circle = new ProfileCircle(dive.hasProfile, active, viewport);
    circle->setObjectName(QStringLiteral("logbook-profile-") + id);
    circle->setAccessibleName(dive.hasProfile ? UiCopy::t("diveProfile") : content.title);
    if (dive.hasProfile)
        circle->setToolTip(UiCopy::t("diveProfile"));
    connect(circle, &QAbstractButton::clicked, this, [ask] { ask(QStringLiteral("profile")); });
    controls.circle = circle;

    if (content.badge) {
        auto *badge = new CatalogBadge(*content.badge, viewport);
        badge->setObjectName(content.badge->key);
        connect(badge, &QAbstractButton::clicked, this, [ask] { ask(QStringLiteral("badge")); });
        controls.badge = badge;
    }

    auto *trailing = new QWidget(viewport);
    trailing->setObjectName(QStringLiteral("logbook-dive-trailing-") + id);
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // A filled heart keeps its own colour; an empty one takes the row's ink like the other
    // buttons.
    const InkFn heartInk = content.heartFilled ? InkFn([] { return kHeart; }) : ink;
    auto *heart = new RowGlyphButton(
        content.heartFilled ? MaterialIcon::favorite : MaterialIcon::favoriteBorder, 20, heartInk, trailing);
    heart->setObjectName(QStringLiteral("logbook-heart-") + id);
    heart->setToolTip(content.heartTooltip);
    heart->setAccessibleName(content.heartTooltip);
    heart->setEnabled(content.heartEnabled);
    connect(heart, &QAbstractButton::clicked, this, [ask] { ask(QStringLiteral("heart")); });
    row->addWidget(heart);

    if (content.pending) {
        auto *pending = new RowGlyphMark(
            MaterialIcon::cloudUpload, 18, [] { return kTeal; }, trailing);
        pending->setObjectName(QStringLiteral("logbook-pending-") + id);
        pending->setToolTip(UiCopy::t("offlinePending"));
        pending->setAccessibleName(pending->toolTip());
        row->addWidget(pending);
    }
    if (content.sealTooltip) {
        auto *seal = new RowGlyphMark(
            MaterialIcon::verified, 18, [] { return kTeal; }, trailing);
        seal->setObjectName(QStringLiteral("logbook-validated-") + id);
        seal->setToolTip(*content.sealTooltip);
        seal->setAccessibleName(*content.sealTooltip);
        row->addWidget(seal);
    }
    // No stack at all without buddies, so the trailing box does not keep the 4 pixels after it.
    if (!content.buddies.isEmpty()) {
        auto *stack = new PersonAvatarStack(trailing);
        stack->setObjectName(QStringLiteral("logbook-dive-buddy-") + id);
        QList<PersonAvatarStack::Person> people;
        QStringList names;
        for (const DiveRowBuddy &buddy : content.buddies) {
            people.append({buddy.bytes, buddy.name});
            names.append(buddy.name);
        }
        stack->setPeople(people);
        stack->setAccessibleName(names.join(QStringLiteral(", ")));
        stack->setToolTip(stack->accessibleName());
        row->addWidget(stack);
        row->addSpacing(4);
    }

    // The compact row folds its actions into one menu to leave width for the text; the wide row
    // gives each a button. The menu's values go through the same ask, so the receiver cannot tell
    // the layouts apart.
    if (LogbookToolbar::compactLogbook(m_list)) {
        QList<LogbookMenuEntry> entries;
        for (const DiveRowAction &action : content.actions)
            entries.append({action.key, action.labelKey, action.value, action.enabled});
        QAbstractButton *menu = logbookOverflowMenu(
            entries, QStringLiteral("logbook-more-") + id, [ask](const QString &value) { ask(value); }, trailing);
        row->addWidget(menu);
    } else {
        for (const DiveRowAction &action : content.actions) {
            auto *button = new RowGlyphButton(glyphOf(action.value), 20, ink, trailing);
            button->setObjectName(action.key);
            button->setToolTip(UiCopy::t(action.tooltipKey));
            button->setAccessibleName(UiCopy::t(action.labelKey));
            // A copy of its own for the callback, since the content lasts only for the current
            // pass of refresh.
            const QString value = action.value;
            connect(button, &QAbstractButton::clicked, this, [ask, value] { ask(value); });
            row->addWidget(button);
        }
        if (content.locked) {
            auto *lock = new RowGlyphMark(
                MaterialIcon::lock, 20, [self] { return self ? VelkoSurfaces::of(self->m_list).mutedInk : QColor(); },
                trailing);
            lock->setObjectName(QStringLiteral("logbook-locked-") + id);
            lock->setToolTip(UiCopy::t("locked"));
            lock->setAccessibleName(lock->toolTip());
            row->addWidget(lock);
        }
    }
    trailing->adjustSize();
    controls.trailing = trailing;
}

void LogbookDiveRows::refresh()
{
    if (m_laidOutVersion != m_state.dataVersion()) {
        // New names or dives may add or drop badges: the rows' heights change.
        m_laidOutVersion = m_state.dataVersion();
        // The version is stored first because a layout can move the scroll bar, which calls
        // refresh again; the inner call then finds the versions equal and does not lay out a
        // second time.
        m_list->doItemsLayout();
    }
    QSet<QString> seen;
    bool widthsChanged = false;
    const int viewportHeight = m_list->viewport()->height();
    // On another tab or with a viewport of no height nothing is marked as seen, so the sweep at
    // the end removes every control.
    if (m_state.currentTab() == LogbookState::Tab::Dives && viewportHeight > 0) {
        const QModelIndex first = m_list->indexAt(QPoint(m_list->viewport()->width() / 2, 0));
        // Starts at the row under the viewport's top edge, so the cost follows the rows in view
        // and not the length of the log. Without a row there it starts from the first.
        for (int row = first.isValid() ? first.row() : 0; row < m_model->rowCount(); ++row) {
            const QRect rect = m_list->visualRect(m_model->index(row));
            if (rect.top() >= viewportHeight)
                break;
            const DiveListItem *dive = m_model->diveAt(row);
            if (!dive || rect.bottom() < 0)
                continue;
            const DiveRowContent content = contentOf(*dive);
            const bool active = m_state.isActive(*dive);
            Controls &controls = m_controls[dive->id];
            // The layout letter is added because build makes a menu for one width and separate
            // buttons for the other from the same content.
            const QString signature = signatureOf(*dive, content, active)
                + (LogbookToolbar::compactLogbook(m_list) ? QStringLiteral("c") : QStringLiteral("w"));
            if (controls.signature != signature || !controls.trailing) {
                build(controls, *dive, content, active);
                controls.signature = signature;
            }
            seen.insert(dive->id);
            const int width = controls.trailing->sizeHint().width();
            // The width kept here is what trailingWidth answers, so a change means that texts laid
            // out with the old one need painting again.
            if (m_trailingWidths.value(dive->id, -1) != width) {
                m_trailingWidths.insert(dive->id, width);
                widthsChanged = true;
            }
            const DiveRowGeometry geometry = DiveRowGeometry::of(rect, content.badge.has_value(), width);
            const auto place = [this](QWidget *widget, const QRect &box) {
                if (!widget)
                    return;
                widget->setGeometry(box);
                // A control whose top lies above the hidden edge disappears whole: with the edge
                // at 60, a box starting at 59 is hidden and one at 60 is shown. Being widgets,
                // they would otherwise stand over whatever is painted there.
                widget->setVisible(box.top() >= m_hiddenAbove);
            };
            const QSize trailingSize = controls.trailing->sizeHint();
            place(controls.circle, geometry.circle);
            if (controls.badge) {
                const QSize badgeSize = controls.badge->sizeHint();
                place(controls.badge,
                    QRect(geometry.badge.topLeft(), QSize(std::min(badgeSize.width(), geometry.badge.width()), 20)));
            }
            // Flush with the right end and centred on the tile, not on the card, so a badge line
            // above does not pull the controls up.
            place(controls.trailing,
                QRect(geometry.trailing.right() - trailingSize.width() + 1,
                    geometry.tile.center().y() - trailingSize.height() / 2, trailingSize.width(),
                    trailingSize.height()));
        }
    }
    // Rows that were not seen lose their widgets, which keeps their number near that of the rows
    // in view. The measured widths stay, so a row scrolled back in starts with its real width.
    for (auto it = m_controls.begin(); it != m_controls.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        drop(*it);
        it = m_controls.erase(it);
    }
    // One repaint for the whole pass, and none when the widths held, as in plain scrolling over
    // rows already measured.
    if (widthsChanged)
        m_list->viewport()->update();
}
