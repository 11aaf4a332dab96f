/*
 * Turns trips and categories into rows of the logbook list. data() answers the model's roles for a
 * group, paintRow draws the row from those roles, and RowActions is a widget laid over the row
 * that carries its buttons. actionsOf decides what a group allows, and the button count, the room
 * kept free beside the text and the buttons themselves follow from it. A chosen action travels as
 * a string value through the runner, and run() maps such a value to its coroutine. syncActions
 * keeps the row widgets in step with the model and the layout.
 */
#include "features/logbook/logbook_catalog_rows.h"

#include "features/logbook/logbook_buttons.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/state/logbook_catalog.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/logbook_photo_frame.h"

#include <QEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <algorithm>

namespace logbook_catalog_rows {

namespace {

// actionsWidth, which limits the painted text, and RowActions::place, which sets the buttons, both
// work from these sizes. Changing a size in one of them alone would let text run under the
// buttons.
constexpr int kButtonSize = 32;
constexpr int kCardBottomGap = 8;
constexpr int kSideMargin = 8;
constexpr int kActionsPad = 4; // around the buttons, inside the card

// The wide layout's buttons and the compact menu's entries.
const QList<Action> &tripActions()
{
    // An entry holds the object name prefix, the glyph, the label key and the value, which must be
    // one that run() compares against. The entry with glyph 0 gets no button in the wide layout
    // and appears in the compact menu.
    static const QList<Action> actions{
        {"logbook-trip-open-", 0, "trip", "dossier"},
        {"logbook-trip-slideshow-", MaterialIcon::slideshow, "slideshow", "slideshow"},
        {"logbook-trip-edit-", MaterialIcon::edit, "edit", "edit"},
        {"logbook-trip-delete-", MaterialIcon::deleteBin, "delete", "delete"},
    };
    return actions;
}

const QList<Action> &categoryActions()
{
    static const QList<Action> actions{
        {"logbook-category-slideshow-", MaterialIcon::slideshow, "slideshow", "slideshow"},
        {"logbook-category-convert-", MaterialIcon::directionsBoat, "tripConvert", "convert"},
        {"logbook-category-edit-", MaterialIcon::edit, "edit", "edit"},
        {"logbook-category-delete-", MaterialIcon::deleteBin, "delete", "delete"},
    };
    return actions;
}

// The width the actions take at the row's right end, inside the card.
int actionsWidth(int iconButtons, bool hasActions, bool compact)
{
    if (!hasActions)
        return 0;
    // Three icon buttons take 3 * 32 + 2 * 4 = 104 px in the wide layout; the single menu button
    // of the compact one takes 40.
    return (compact ? 1 : iconButtons) * kButtonSize + 2 * kActionsPad;
}

// Up to two lines of text broken at the width, the second elided.
QStringList twoLines(const QString &text, const QFont &font, qreal width)
{
    QStringList lines;
    // paintRow clamps its width at 0, so a row too narrow for text ends here with no lines.
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return lines;
    }
    // The line has no length until it has been given a width, so the break position can be read
    // only after this.
    first.setLineWidth(width);
    const int firstEnd = first.textStart() + first.textLength();
    layout.endLayout();
    lines.append(text.left(firstEnd).trimmed());
    // Trimming drops the space at the break, which would otherwise indent the second line.
    const QString rest = text.mid(firstEnd).trimmed();
    if (!rest.isEmpty())
        lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, int(width)));
    return lines;
}

bool compactFor(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    // The window's width decides and not the list's: 719 is compact and 720 is wide. Without a
    // widget the wide layout is assumed.
    return window && window->width() < 720;
}

} // namespace

QList<Action> actionsOf(const CatalogGroup &group)
{
    // A shared group offers no actions at all, which data() reports as -1 and syncActions answers
    // by removing the row's buttons.
    if (group.shared)
        return {};
    QList<Action> out;
    for (const Action &action : group.isTrip() ? tripActions() : categoryActions()) {
        // A locked group loses its delete action and keeps the others.
        if (group.locked && QLatin1String(action.value) == QLatin1String("delete"))
            continue;
        out.append(action);
    }
    return out;
}

int iconButtonCount(const CatalogGroup &group)
{
    const QList<Action> actions = actionsOf(group);
    // This counts the buttons of the wide layout: 3 for an unlocked trip, whose dossier entry has
    // no glyph, and 4 for an unlocked category; locking takes one off either.
    return int(std::count_if(actions.cbegin(), actions.cend(), [](const Action &a) { return a.icon != 0; }));
}

QString fillMessage(const LogbookState &state, bool trips)
{
    // Two kinds of empty list are told apart: no group of this kind exists, or the query hides
    // those that do. The check runs on the unfiltered catalog for that reason.
    const bool any = std::any_of(state.catalog().cbegin(), state.catalog().cend(),
        [trips](const CatalogGroup &group) { return group.isTrip() == trips; });
    // While loading, an empty catalog proves nothing yet, so the message stays blank instead of
    // saying there are none.
    if (!any)
        return state.loading() ? QString() : UiCopy::t(trips ? "logbookNoTrips" : "logbookNoCats");
    if (!state.visibleGroups(trips).isEmpty())
        return {};
    return UiCopy::t(trips ? "logbookNoneTripsFor" : "logbookNoneCatsFor", {{"query", state.query().trimmed()}});
}

QVariant data(const LogbookState &state, const CatalogGroup &group, int role)
{
    const bool trip = group.isTrip();
    switch (role) {
    case LogbookDiveModel::KeyRole:
        return (trip ? QStringLiteral("logbook-trip-") : QStringLiteral("logbook-category-")) + group.id;
    case LogbookDiveModel::IdRole:
        return group.id;
    case Qt::DisplayRole:
    case LogbookDiveModel::TitleRole:
        return group.name;
    case LogbookDiveModel::DetailRole: {
        const qint64 count = state.catalogCount(group);
        return trip ? logbook_catalog::tripSubtitle(group, count)
                    : logbook_catalog::categorySubtitle(group, state.catalogDives(group), count);
    }
    case LogbookDiveModel::PhotoUrlRole: {
        // An invalid value tells paintRow that there is no cover, and the row is then drawn
        // without a photo.
        if (!trip)
            return {};
        const std::optional<QString> cover = logbook_catalog::coverUrl(state.catalogDives(group));
        return cover ? QVariant(*cover) : QVariant();
    }
    case LogbookDiveModel::GroupTripRole:
        return trip;
    case LogbookDiveModel::GroupActionsRole:
        // -1 stands for no actions. A count of 0 would still mean that actions exist, and the
        // compact layout would then need room for its menu button.
        return actionsOf(group).isEmpty() ? -1 : iconButtonCount(group);
    case Qt::AccessibleTextRole:
        // Asking data() again for the detail keeps the spoken text equal to the subtitle on
        // screen.
        return group.name + QStringLiteral(", ") + data(state, group, LogbookDiveModel::DetailRole).toString();
    default:
        return {};
    }
}

void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, LogbookPhotoBook *photos)
{
    const VelkoSurfaces theme = VelkoSurfaces::of(option.widget);
    const bool trip = index.data(LogbookDiveModel::GroupTripRole).toBool();
    const int iconButtons = index.data(LogbookDiveModel::GroupActionsRole).toInt();
    // The painter is handed in by the caller, so font, pen and brush are put back by the restore
    // at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(kSideMargin, 0, -kSideMargin, -kCardBottomGap);
    // A trip over the cover of its first dive photo once it is there; a
    // category (and a trip without a cover) on the glass card.
    const QVariant cover = index.data(LogbookDiveModel::PhotoUrlRole);
    LogbookPhotoSource *photo = photos && cover.isValid() ? photos->source(cover.toString()) : nullptr;
    // The texts below take their colours from the surfaces returned here and not from the theme,
    // so they go with the card that was actually painted.
    const VelkoSurfaces surfaces = paintLogbookFramedCard(*painter, card, photo, false, std::nullopt, theme);
    QPainterPath path;
    path.addRoundedRect(card, kLogbookFrameRadius, kLogbookFrameRadius);
    if (option.state & QStyle::State_MouseOver)
        painter->fillPath(path, QColor(255, 255, 255, 20));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(surfaces.accent, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(card.adjusted(2, 2, -2, -2), kLogbookFrameRadius - 2, kLogbookFrameRadius - 2);
    }

    const QRectF inner = card.adjusted(14, 8, -14, -8);
    painter->setPen(trip ? surfaces.accent : kTeal);
    painter->setFont(materialIconFont(22));
    painter->drawText(QRectF(inner.left(), inner.top(), 24, inner.height()), Qt::AlignCenter,
        QString(QChar(trip ? MaterialIcon::directionsBoat : MaterialIcon::label)));

    const int actions = actionsWidth(iconButtons, iconButtons >= 0, compactFor(option.widget));
    const qreal left = inner.left() + 24 + 14;
    // For a row from 0 to 400 the card ends at 392 and the text starts at 8 + 14 + 24 + 14 = 60.
    // With three buttons that leaves 392 - 104 - 6 - 60 = 222 px.
    const qreal width = std::max<qreal>(0, card.right() - actions - 6 - left);
    QFont title = option.font;
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    QFont subtitle = option.font;
    subtitle.setPixelSize(12);
    const QFontMetrics titleMetrics(title);
    const QFontMetrics subtitleMetrics(subtitle);
    // Long names take two lines and leave the subtitle one.
    const QStringList titleLines = twoLines(index.data(LogbookDiveModel::TitleRole).toString(), title, width);
    QStringList subLines = twoLines(index.data(LogbookDiveModel::DetailRole).toString(), subtitle, width);
    // The subtitle is elided again from its full text, because the first of its two lines would
    // end without a sign that more follows.
    if (titleLines.size() > 1 && subLines.size() > 1)
        subLines = {subtitleMetrics.elidedText(
            index.data(LogbookDiveModel::DetailRole).toString(), Qt::ElideRight, int(width))};
    const qreal blockHeight
        = titleLines.size() * titleMetrics.height() + 2 + subLines.size() * subtitleMetrics.height();
    // The 2 px in the block height is the gap added between title and subtitle below. A block
    // taller than the card's inside starts at the top instead of above it.
    qreal y = inner.top() + std::max<qreal>(0, (inner.height() - blockHeight) / 2);
    painter->setFont(title);
    painter->setPen(surfaces.ink);
    for (const QString &line : titleLines) {
        painter->drawText(QRectF(left, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.height();
    }
    y += 2;
    painter->setFont(subtitle);
    painter->setPen(surfaces.mutedInk);
    for (const QString &line : subLines) {
        painter->drawText(QRectF(left, y, width, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += subtitleMetrics.height();
    }
    painter->restore();
}

// Context and group are taken by value because the coroutine outlives the click that started it. A
// value that matches none of the branches does nothing.
QCoro::Task<void> run(logbook_catalog_actions::Context context, CatalogGroup group, QString value)
{
    if (value == QLatin1String("dossier"))
        co_await logbook_catalog_actions::openDossier(context, group);
    else if (value == QLatin1String("slideshow")) {
        logbook_catalog_actions::SlideshowArgs args;
        args.group = group;
        co_await logbook_catalog_actions::openSlideshow(context, args);
    } else if (value == QLatin1String("edit"))
        co_await logbook_catalog_actions::editGroup(context, group);
    else if (value == QLatin1String("delete"))
        co_await logbook_catalog_actions::confirmDelete(context, group);
    else if (value == QLatin1String("convert"))
        co_await logbook_catalog_actions::convertCategory(context, group);
}

void open(const logbook_catalog_actions::Context &context, const CatalogGroup &group)
{
    if (group.isTrip()) {
        // The task is not awaited: open() returns while the dossier is still showing, and the
        // coroutine finishes by itself.
        [[maybe_unused]] QCoro::Task<void> running = logbook_catalog_actions::openDossier(context, group);
        return;
    }
    // The query first: the step between is the small categories list filtered,
    // not the whole dives tab built for the old text.
    context.state->setQuery(group.name);
    context.state->setTab(0);
}

// ---- The buttons of a row ----

RowActions::RowActions(CatalogGroup group, bool compact, Runner runner, QWidget *parent)
    : QWidget(parent)
    , m_group(std::move(group))
    , m_compact(compact)
{
    setObjectName(
        (m_group.isTrip() ? QStringLiteral("logbook-trip-actions-") : QStringLiteral("logbook-category-actions-"))
        + m_group.id);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // The actions are taken from the member, since the parameter was moved from above. The buttons
    // act on this copy of the group, which is why syncActions replaces the widget when the model's
    // group differs.
    const QList<Action> actions = actionsOf(m_group);
    if (m_compact) {
        QList<LogbookMenuEntry> entries;
        // The menu takes the entries without a glyph as well, so a compact trip row offers its
        // dossier here.
        for (const Action &action : actions)
            entries.append({.key = QLatin1String(action.keyPrefix) + m_group.id,
                .labelKey = action.labelKey,
                .value = QLatin1String(action.value)});
        const QString key
            = (m_group.isTrip() ? QStringLiteral("logbook-trip-more-") : QStringLiteral("logbook-category-more-"))
            + m_group.id;
        QAbstractButton *more = logbookOverflowMenu(
            entries, key, [this, runner](const QString &value) { runner(m_group, value); }, this);
        // The menu button asks for 36 px by itself; place() and actionsWidth count on 32.
        more->setFixedSize(kButtonSize, kButtonSize);
        m_buttons.append(more);
    } else {
        for (const Action &action : actions) {
            if (!action.icon)
                continue;
            auto *button = new ToolbarButton(
                {.icon = action.icon, .iconSize = 20, .height = kButtonSize, .padding = 6, .tonal = false}, this);
            button->setObjectName(QLatin1String(action.keyPrefix) + m_group.id);
            // The label key stays on the button so that retranslate() can look the text up again
            // in another language.
            button->setProperty("labelKey", QByteArray(action.labelKey));
            const QString value = QLatin1String(action.value);
            connect(button, &QAbstractButton::clicked, this, [this, runner, value] { runner(m_group, value); });
            m_buttons.append(button);
        }
    }
    retranslate();
}

void RowActions::retranslate()
{
    for (QAbstractButton *button : m_buttons) {
        const QByteArray key = button->property("labelKey").toByteArray();
        if (key.isEmpty())
            continue; // the menu button names itself
        button->setToolTip(UiCopy::t(key.constData()));
        // The group's name is added so that a screen reader can tell the same button on different
        // rows apart.
        button->setAccessibleName(button->toolTip() + QStringLiteral(": ") + m_group.name);
    }
}

void RowActions::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void RowActions::paintEvent(QPaintEvent *)
{
    // A glass pill under the buttons keeps their glyphs readable over a cover photo.
    if (m_buttons.isEmpty())
        return;
    // The union starts from a real button and not from an empty rectangle. Three buttons side by
    // side give a 96 by 32 pill with a radius of 16.
    QRect box = m_buttons.first()->geometry();
    for (const QAbstractButton *button : m_buttons)
        box = box.united(button->geometry());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(denserPanel(VelkoSurfaces::of(this).panelFill, 0.5));
    painter.drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
}

void RowActions::resizeEvent(QResizeEvent *event)
{
    // The button positions depend on this widget's size and no layout manages them, so each resize
    // has to place them again.
    QWidget::resizeEvent(event);
    place();
}

void RowActions::place()
{
    // Right-aligned in the card, centred on its height.
    const int cardHeight = height() - kCardBottomGap;
    // In a row 400 px wide three buttons start at 400 - 8 - 4 - 96 = 292 and end at 388, 4 px
    // inside the card. The text of such a row stops at 282.
    int x = width() - kSideMargin - kActionsPad - int(m_buttons.size()) * kButtonSize;
    // A row 64 px high has a 56 px card, which puts the buttons at y = 12; a card lower than a
    // button puts them at 0.
    const int y = std::max(0, (cardHeight - kButtonSize) / 2);
    // Qt treats an empty mask as no mask, which would let this widget take the presses of the
    // whole row. Without buttons a single pixel is used instead.
    QRegion region;
    for (QAbstractButton *button : m_buttons) {
        button->setGeometry(x, y, kButtonSize, kButtonSize);
        region += button->geometry();
        x += kButtonSize;
    }
    // Only the buttons take presses; the rest of the row stays the row's.
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

// Brings the row widgets in line with the model and can be called repeatedly, since rows that
// already match are left alone. The runner is not part of that comparison, so a kept widget goes
// on using the one it was built with.
void syncActions(QListView &list, const LogbookDiveModel &model, bool compact, const RowActions::Runner &runner)
{
    for (int row = 1; row < model.rowCount(); ++row) {
        const CatalogGroup *group = model.groupAt(row);
        if (!group)
            continue;
        const QModelIndex index = model.index(row);
        auto *current = qobject_cast<RowActions *>(list.indexWidget(index));
        // A group can lose its actions between calls; setting a null widget makes the list drop
        // the buttons it had.
        if (actionsOf(*group).isEmpty()) {
            if (current)
                list.setIndexWidget(index, nullptr);
            continue;
        }
        // Keeping a matching widget also keeps its open menu, which is a child of the menu button
        // and would go away with it.
        if (current && current->compact() == compact && current->group() == *group)
            continue;
        // The list takes ownership of the new widget and deletes the one it replaces.
        list.setIndexWidget(index, new RowActions(*group, compact, runner));
    }
}

} // namespace logbook_catalog_rows
