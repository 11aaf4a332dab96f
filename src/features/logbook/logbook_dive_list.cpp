/*
 * Flattens the logbook's current tab into one list and paints its rows. sync() copies the tab's
 * rows, dives, runs or groups out of the state; kindAt() tells from a row number what stands
 * there, and the typed getters, data() and the delegate all build on that answer. Row 0 is a
 * spacer, so the content at list index i is at row i + 1. The extra entries set by setEntries()
 * follow the rows of the dives tab. Highlight, totals and adopt offers are read from the state
 * when asked for, so sync() has to run after they change.
 */
#include "features/logbook/logbook_dive_list.h"

#include "data/checked_round.h"
#include "data/format.h"
#include "features/logbook/logbook_adopt_card.h"
#include "features/logbook/logbook_catalog_rows.h"
#include "features/logbook/logbook_dive_row.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/logbook_prefs_scope.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// The context widget is the model's parent and also the place from which the unit settings are
// looked up.
LogbookDiveModel::LogbookDiveModel(LogbookState &state, QWidget *context)
    : QAbstractListModel(context)
    , m_state(state)
    , m_context(context)
{
    sync();
}

// The list is flat, so a valid parent has no children. With 3 content rows and 2 entries there are
// 6 rows: the spacer at 0, content at 1 to 3, entries at 4 and 5. An empty model still has its
// spacer.
int LogbookDiveModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size() + m_groups.size() + m_entries.size()) + 1;
}

// A blank site name counts as none. The number label then stands in, and the final trim removes
// the space that a missing number can leave at its end.
QString LogbookDiveModel::titleOf(const DiveListItem &dive)
{
    if (dive.siteName && !dive.siteName->trimmed().isEmpty())
        return dive.siteName->trimmed();
    return UiCopy::t("diveNumberLabel", {{"number", dive.number ? QString::number(*dive.number) : QString()}})
        .trimmed();
}

// Each part appears only when the dive has its value, so there is never an empty piece between two
// dots. A dive with just a number and a duration gives the number, one dot and the minutes.
QString LogbookDiveModel::detailOf(const DiveListItem &dive, bool imperial)
{
    QStringList parts;
    if (dive.number)
        parts.append(QLatin1Char('#') + QString::number(*dive.number));
    if (dive.startedAt.isValid())
        parts.append(formatDate(dive.startedAt.toLocalTime()));
    if (dive.maxDepthM)
        parts.append(formatDepth(*dive.maxDepthM, imperial));
    // The division is done in double, so the rounding sees the fraction: 2710 s are 45.17 minutes
    // and show as 45.
    if (dive.durationS)
        parts.append(UiCopy::t(
            "logbookMinutes", {{"minutes", QString::number(clampedRound<qint64>(double(*dive.durationS) / 60.0))}}));
    return parts.join(QStringLiteral(" · "));
}

QString LogbookDiveModel::secondLineOf(const DiveListItem &dive, qint64 total, std::optional<int> interval)
{
    QStringList parts;
    if (dive.startedAt.isValid())
        parts.append(formatTime(dive.startedAt.toLocalTime()));
    parts.append(UiCopy::t("totalUpToDive", {{"time", logbook_grouping::logDurationLabel(total)}}));
    // An interval of 0 minutes is shown; only a missing one is left out.
    if (interval)
        parts.append(UiCopy::t("siMinutesShort", {{"minutes", QString::number(*interval)}}));
    return parts.join(QStringLiteral(" · "));
}

// Groups take precedence: once there are any, the other lists are not looked at and each row
// outside 1 to the group count is a spacer. Otherwise content comes first and entries after it. A
// negative row, as an invalid index has, is a spacer too.
LogbookDiveModel::Kind LogbookDiveModel::kindAt(int row) const
{
    if (!m_groups.isEmpty())
        return row > 0 && row <= m_groups.size() ? Kind::Group : Kind::Spacer;
    // With 3 content rows and 2 entries, rows 4 and 5 pass this test. It comes before the range
    // check below, which would make spacers of them.
    if (row > m_rows.size() && row <= m_rows.size() + m_entries.size())
        return Kind::Entry;
    if (row <= 0 || row > m_rows.size())
        return Kind::Spacer;
    switch (m_rows[row - 1].kind) {
    case LogbookDivesContent::Row::Kind::Adopt:
        return Kind::Adopt;
    case LogbookDivesContent::Row::Kind::Header:
        return Kind::Header;
    case LogbookDivesContent::Row::Kind::Dive:
        break;
    }
    return Kind::Dive;
}

// The pointer leads into the model's own copy and is good only until the next sync() that replaces
// it. Rows of another kind give null.
const DiveListItem *LogbookDiveModel::diveAt(int row) const
{
    if (kindAt(row) != Kind::Dive)
        return nullptr;
    const qsizetype index = m_rows[row - 1].index;
    return index >= 0 && index < m_visible.size() ? &m_visible[index] : nullptr;
}

const DiveAdoptInvite *LogbookDiveModel::adoptAt(int row) const
{
    if (kindAt(row) != Kind::Adopt)
        return nullptr;
    // The offers are read from the state, not from a copy, so the index from the last sync() is
    // checked against the list's present size.
    const qsizetype index = m_rows[row - 1].index;
    return index >= 0 && index < m_state.adopts().size() ? &m_state.adopts()[index] : nullptr;
}

const CatalogRun *LogbookDiveModel::runAt(int row) const
{
    if (kindAt(row) != Kind::Header)
        return nullptr;
    const qsizetype index = m_rows[row - 1].index;
    return index >= 0 && index < m_runs.size() ? &m_runs[index] : nullptr;
}

// kindAt() answers Group only for rows 1 to the group count, so the index needs no further check.
const CatalogGroup *LogbookDiveModel::groupAt(int row) const
{
    return kindAt(row) == Kind::Group ? &m_groups[row - 1] : nullptr;
}

// Searches the laid-out rows, not the visible dives: a dive that is in the list but has no row of
// its own gives -1. A match at index 4 is row 5, after the spacer.
int LogbookDiveModel::rowOf(const QString &diveId) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == LogbookDivesContent::Row::Kind::Dive && m_visible[m_rows[i].index].id == diveId)
            return int(i) + 1;
    }
    return -1;
}

// Headers and adopt offers are not counted.
int LogbookDiveModel::diveCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
        [](const LogbookDivesContent::Row &row) { return row.kind == LogbookDivesContent::Row::Kind::Dive; }));
}

// The blocks go from kind to kind and each returns for its own rows, so the switch at the end sees
// dives only. A spacer answers its kind and is empty for the other roles.
QVariant LogbookDiveModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const Kind kind = kindAt(row);
    if (role == KindRole)
        return int(kind);
    if (const CatalogGroup *group = groupAt(row))
        return logbook_catalog_rows::data(m_state, *group, role);
    if (kind == Kind::Entry) {
        // Takes off the spacer and the content rows: with 3 content rows, row 4 is entry 0.
        const auto &entry = m_entries[row - 1 - m_rows.size()];
        if (role == KeyRole)
            return entry.first;
        if (role == EntryHeightRole)
            return entry.second;
        return {};
    }
    if (const DiveAdoptInvite *offer = adoptAt(row)) {
        // The height depends on whether this offer is the one being answered, so it can change
        // while the row stays the same.
        if (role == AdoptHeightRole)
            return LogbookAdoptCard::heightFor(*offer, m_state.adoptBusyId() == offer->id);
        if (role == KeyRole)
            return QStringLiteral("logbook-adopt-") + offer->id;
        return {};
    }
    if (const CatalogRun *run = runAt(row)) {
        // One key serves the row's name and its colour, so a run keeps its colour wherever it
        // stands in the list.
        const QString headerKey = logbook_grouping::headerKey(m_visible, *run);
        switch (role) {
        case KeyRole:
            return QStringLiteral("logbook-group-") + headerKey;
        case Qt::DisplayRole:
        case TitleRole:
            return run->label.value_or(QString());
        case DetailRole:
            return logbook_grouping::categoriesBeside(m_visible, *run, m_state.catalogNames()).value_or(QString());
        case CountRole:
            return qint64(run->count);
        case AccentRole:
            return logbook_grouping::catalogAccent(headerKey);
        case Qt::AccessibleTextRole: {
            // One dive has a text of its own; every other count goes through the plural text.
            const QString count = run->count == 1
                ? UiCopy::t("logbookOneDive")
                : UiCopy::t("logbookNDives", {{"count", QString::number(run->count)}});
            return run->label.value_or(QString()) + QStringLiteral(", ") + count;
        }
        default:
            return {};
        }
    }
    const DiveListItem *dive = diveAt(row);
    if (!dive)
        return {};
    switch (role) {
    case KeyRole:
        return QStringLiteral("logbook-dive-") + dive->id;
    case IdRole:
        return dive->id;
    case Qt::DisplayRole:
    case TitleRole:
        return titleOf(*dive);
    case DetailRole:
        return detailOf(*dive, LogbookPrefsScope::settingsOf(m_context).imperial());
    case SecondLineRole: {
        // Shared dives are someone else's log: no totals or intervals of this diver.
        if (m_state.isShared(*dive))
            return QString();
        const LogbookDivesContent &content = m_state.divesContent();
        // Looked up with find and not value(), so a dive without an interval stays apart from one
        // with an interval of 0. A missing total simply counts as 0.
        const auto interval = content.intervals.constFind(dive->id);
        return secondLineOf(*dive, content.totals.value(dive->id, 0),
            interval == content.intervals.cend() ? std::nullopt : std::optional<int>(*interval));
    }
    case Qt::AccessibleTextRole: {
        QString text = titleOf(*dive) + QStringLiteral(", ")
            + detailOf(*dive, LogbookPrefsScope::settingsOf(m_context).imperial());
        // Asks for the second line through the role, so the rule for shared dives holds here as
        // well and no stray comma follows their text.
        const QString second = data(index, SecondLineRole).toString();
        if (!second.isEmpty())
            text += QStringLiteral(", ") + second;
        return text;
    }
    case ActiveRole:
        return m_state.isActive(*dive);
    case OwnRole:
        return !m_state.isShared(*dive);
    case PhotoUrlRole:
        // A blank address gives an invalid variant, which the painters take as no photo.
        return dive->photoUrl && !dive->photoUrl->trimmed().isEmpty() ? QVariant(*dive->photoUrl) : QVariant();
    case AccentRole:
        // The trip's colour wins over the category's. With neither, the variant is invalid and
        // paintDiveRow() draws no stripe.
        if (dive->tripId && !dive->tripId->isEmpty())
            return logbook_grouping::catalogAccent(*dive->tripId);
        if (dive->categoryId && !dive->categoryId->isEmpty())
            return logbook_grouping::catalogAccent(*dive->categoryId);
        return {};
    default:
        return {};
    }
}

// Replaces the entries after the content rows, each a key with its height. When the keys are the
// same in the same order, only the heights have changed and dataChanged is enough; a reset would
// also drop the widgets laid over the rows.
void LogbookDiveModel::setEntries(const QList<std::pair<QString, int>> &entries)
{
    if (entries == m_entries)
        return;
    const bool sameKeys = entries.size() == m_entries.size()
        && std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(),
            [](const auto &a, const auto &b) { return a.first == b.first; });
    if (sameKeys) {
        m_entries = entries;
        // Two empty lists were equal and have returned above, so there is at least one entry and
        // the range is never reversed. With 3 content rows and 2 entries it is rows 4 to 5.
        const int first = int(m_rows.size()) + 1;
        emit dataChanged(index(first), index(first + int(m_entries.size()) - 1));
        return;
    }
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

QString LogbookDiveModel::entryKeyAt(int row) const
{
    if (kindAt(row) != Kind::Entry)
        return QString();
    return m_entries[row - 1 - m_rows.size()].first;
}

// The reverse of entryKeyAt(): with 3 content rows, entry 1 is at row 5. An unknown key gives -1.
int LogbookDiveModel::rowOfEntry(const QString &key) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key)
            return int(m_rows.size() + i) + 1;
    }
    return -1;
}

// Collects the current tab's content in local lists, compares it with what the model holds and
// resets only on a difference. Each tab fills just its own lists, so groups and dive rows are
// never present together. The entries are not touched here, though their row numbers move with the
// number of content rows.
void LogbookDiveModel::sync()
{
    QList<LogbookDivesContent::Row> rows;
    QList<DiveListItem> visible;
    QList<CatalogRun> runs;
    QList<CatalogGroup> groups;
    const LogbookState::Tab tab = m_state.currentTab();
    if (tab == LogbookState::Tab::Trips || tab == LogbookState::Tab::Categories)
        groups = m_state.visibleGroups(tab == LogbookState::Tab::Trips);
    if (tab == LogbookState::Tab::Dives) {
        const LogbookDivesContent &content = m_state.divesContent();
        // With a fill in place of the rows the lists stay empty, and only the spacer and any
        // entries remain.
        if (content.fill == LogbookDivesContent::Fill::None) {
            rows = content.rows;
            visible = m_state.visible();
            runs = content.runs;
        }
    }
    // Equal lists still announce every row, since the highlight, totals and the busy offer come
    // from the state and may have changed. The spacer makes the range valid even without content.
    if (rows == m_rows && visible == m_visible && runs == m_runs && groups == m_groups) {
        emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    // The view has to hear of the reset before the first list is replaced, or it could ask for
    // rows while the lists do not fit together.
    beginResetModel();
    m_rows = std::move(rows);
    m_visible = std::move(visible);
    m_runs = std::move(runs);
    m_groups = std::move(groups);
    endResetModel();
}

QSize LogbookDiveDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (LogbookDiveModel::Kind(index.data(LogbookDiveModel::KindRole).toInt())) {
    case LogbookDiveModel::Kind::Spacer:
        // The first row also holds the tip strip's room.
        return {option.rect.width(), spacerHeight + (index.row() == 0 ? m_leadRoom : 0)};
    case LogbookDiveModel::Kind::Adopt:
        return {option.rect.width(), index.data(LogbookDiveModel::AdoptHeightRole).toInt()};
    case LogbookDiveModel::Kind::Header:
        return {option.rect.width(), headerHeight};
    case LogbookDiveModel::Kind::Group:
        return {option.rect.width(), logbook_catalog_rows::rowHeight};
    case LogbookDiveModel::Kind::Entry:
        return {option.rect.width(), index.data(LogbookDiveModel::EntryHeightRole).toInt()};
    case LogbookDiveModel::Kind::Dive:
        break;
    }
    // With the row controls present, they know how tall this dive's row has to be. Without them,
    // or without a dive, the fixed heights below apply: one for own dives, which have a second
    // line, and one for shared ones.
    if (m_rows) {
        const auto *model = qobject_cast<const LogbookDiveModel *>(index.model());
        if (const DiveListItem *dive = model ? model->diveAt(index.row()) : nullptr)
            return {option.rect.width(), m_rows->heightOf(*dive)};
    }
    const bool own = index.data(LogbookDiveModel::OwnRole).toBool();
    return {option.rect.width(), own ? ownRowHeight : rowHeight};
}

// A widget laid over a row gets the row's whole rectangle, the same one that sizeHint() asked for.
void LogbookDiveDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void LogbookDiveDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (LogbookDiveModel::Kind(index.data(LogbookDiveModel::KindRole).toInt())) {
    case LogbookDiveModel::Kind::Spacer:
    case LogbookDiveModel::Kind::Adopt:
    case LogbookDiveModel::Kind::Entry:
        return;
    case LogbookDiveModel::Kind::Header:
        paintRunHeader(painter, option, index);
        return;
    case LogbookDiveModel::Kind::Dive:
        // With row controls the card keeps room for them; without them the plain row uses the full
        // width for text.
        if (m_rows)
            paintDiveCard(painter, option, index);
        else
            paintDiveRow(painter, option, index, m_photos);
        return;
    case LogbookDiveModel::Kind::Group:
        logbook_catalog_rows::paintRow(painter, option, index, m_photos);
        return;
    }
}

// Paints a run's header on one line. The count at the right end is measured and drawn first, as
// the label and the text beside it share what is left.
void LogbookDiveDelegate::paintRunHeader(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(option.widget);
    const QColor accent = QColor::fromRgba(index.data(LogbookDiveModel::AccentRole).toUInt());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // In a row 400 px wide starting at 0, the box runs from 8 to 392 and the inner area from 20 to
    // 380. The label starts at 20 + 18 + 8 = 46, and with a count 50 px wide it ends at 380 - 50 -
    // 8 = 322.
    const QRectF box = QRectF(option.rect).adjusted(8, 6, -8, -4);
    QColor fill = accent;
    fill.setAlphaF(0.14f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(box, 10, 10);
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = surfaces.ink;
        hover.setAlphaF(0.05f);
        painter->setBrush(hover);
        painter->drawRoundedRect(box, 10, 10);
    }

    const QRectF inner = box.adjusted(12, 0, -12, 0);
    painter->setPen(accent);
    painter->setFont(materialIconFont(18));
    painter->drawText(
        QRectF(inner.left(), inner.top(), 18, inner.height()), Qt::AlignCenter, QString(QChar(MaterialIcon::label)));

    const qint64 count = index.data(LogbookDiveModel::CountRole).toLongLong();
    const QString countText
        = count == 1 ? UiCopy::t("logbookOneDive") : UiCopy::t("logbookNDives", {{"count", QString::number(count)}});
    QFont countFont = option.font;
    countFont.setPixelSize(12);
    countFont.setWeight(QFont::DemiBold);
    const QFontMetrics countMetrics(countFont);
    const int countWidth = countMetrics.horizontalAdvance(countText);
    painter->setFont(countFont);
    painter->setPen(surfaces.mutedInk);
    painter->drawText(QRectF(inner.right() - countWidth, inner.top(), countWidth, inner.height()),
        Qt::AlignRight | Qt::AlignVCenter, countText);

    // The label, then " · " and the text beside it, on one line.
    qreal x = inner.left() + 18 + 8;
    const qreal right = inner.right() - countWidth - 8;
    QFont labelFont = option.font;
    labelFont.setPixelSize(13);
    labelFont.setWeight(QFont::Bold);
    const QFontMetrics labelMetrics(labelFont);
    // In a very narrow row the right limit can lie left of the start; the width is then held at 0,
    // not negative.
    const QString label = labelMetrics.elidedText(
        index.data(LogbookDiveModel::TitleRole).toString(), Qt::ElideRight, int(std::max<qreal>(0, right - x)));
    painter->setFont(labelFont);
    painter->setPen(surfaces.ink);
    painter->drawText(QRectF(x, inner.top(), right - x, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    // Moves on by the width of the shortened label, so the text beside it follows directly.
    x += labelMetrics.horizontalAdvance(label);
    const QString beside = index.data(LogbookDiveModel::DetailRole).toString();
    if (!beside.isEmpty() && x < right) {
        QFont dotFont = option.font;
        dotFont.setPixelSize(13);
        dotFont.setWeight(QFont::DemiBold);
        QFont besideFont = option.font;
        besideFont.setPixelSize(12);
        besideFont.setWeight(QFont::DemiBold);
        painter->setPen(surfaces.mutedInk);
        painter->setFont(dotFont);
        const QString dot = QStringLiteral(" · ");
        painter->drawText(QRectF(x, inner.top(), right - x, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, dot);
        x += QFontMetrics(dotFont).horizontalAdvance(dot);
        painter->setFont(besideFont);
        painter->drawText(QRectF(x, inner.top(), std::max<qreal>(0, right - x), inner.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(besideFont).elidedText(beside, Qt::ElideRight, int(std::max<qreal>(0, right - x))));
    }
    painter->restore();
}

// The row without controls: title, detail and, for an own dive, the second line, from top to
// bottom. Nothing is read from the delegate itself; the photos come in as an argument.
void LogbookDiveDelegate::paintDiveRow(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, LogbookPhotoBook *photos)
{
    const VelkoSurfaces theme = VelkoSurfaces::of(option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(8, 4, -8, -4);
    const bool active = index.data(LogbookDiveModel::ActiveRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The photo under its shade with white text once it is there, else the glass card.
    const QVariant photoUrl = index.data(LogbookDiveModel::PhotoUrlRole);
    LogbookPhotoSource *photo = photos && photoUrl.isValid() ? photos->source(photoUrl.toString()) : nullptr;
    // The text below takes its colours from the returned surfaces, not from the theme, because a
    // card under a photo needs light ink.
    const VelkoSurfaces surfaces = paintLogbookFramedCard(*painter, card, photo, active, std::nullopt, theme);
    QPainterPath path;
    path.addRoundedRect(card, kLogbookFrameRadius, kLogbookFrameRadius);
    if (hovered)
        painter->fillPath(path, QColor(255, 255, 255, 20));
    const QVariant accent = index.data(LogbookDiveModel::AccentRole);
    if (accent.isValid()) {
        // The trip's or category's colour along the left edge.
        painter->save();
        // Clipped to the card's shape, the 4 px stripe follows the round corners. The inner save
        // and restore take the clip away again before the text is drawn.
        painter->setClipPath(path);
        painter->fillRect(QRectF(card.left(), card.top(), 4, card.height()), QColor::fromRgba(accent.toUInt()));
        painter->restore();
    }
    if (option.state & QStyle::State_HasFocus) {
        QPen focus(surfaces.accent, 1, Qt::DashLine);
        painter->setPen(focus);
        // Two pixels further in, with a radius smaller by the same two, the focus line runs
        // parallel to the card's corners.
        painter->drawRoundedRect(card.adjusted(2, 2, -2, -2), kLogbookFrameRadius - 2, kLogbookFrameRadius - 2);
    }

    const QRectF text = card.adjusted(14, 8, -14, -8);
    QFont title = option.font;
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    painter->setFont(title);
    painter->setPen(surfaces.ink);
    const QFontMetrics titleMetrics(title);
    painter->drawText(QRectF(text.left(), text.top(), text.width(), titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(LogbookDiveModel::TitleRole).toString(), Qt::ElideRight, int(text.width())));
    QFont detail = option.font;
    detail.setPixelSize(13);
    painter->setFont(detail);
    painter->setPen(surfaces.mutedInk);
    const QFontMetrics detailMetrics(detail);
    const QString second = index.data(LogbookDiveModel::SecondLineRole).toString();
    // Each line's top follows from the font heights above it, so a larger font moves the lines
    // down without an overlap.
    const qreal detailTop = text.top() + titleMetrics.height() + 2;
    painter->drawText(QRectF(text.left(), detailTop, text.width(), detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        detailMetrics.elidedText(
            index.data(LogbookDiveModel::DetailRole).toString(), Qt::ElideRight, int(text.width())));
    if (!second.isEmpty()) {
        QFont small = option.font;
        small.setPixelSize(12);
        painter->setFont(small);
        const QFontMetrics smallMetrics(small);
        painter->drawText(
            QRectF(text.left(), detailTop + detailMetrics.height() + 2, text.width(), smallMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(second, Qt::ElideRight, int(text.width())));
    }
    painter->restore();
}

// The row with controls. m_rows supplies the texts and the width its controls take, and the
// geometry leaves that space free. paint() calls this only when m_rows is set, so it is used here
// without a check.
void LogbookDiveDelegate::paintDiveCard(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LogbookDiveModel *>(index.model());
    const DiveListItem *dive = model ? model->diveAt(index.row()) : nullptr;
    if (!dive)
        return;
    const DiveRowContent content = m_rows->contentOf(*dive);
    const DiveRowGeometry geometry
        = DiveRowGeometry::of(option.rect, content.badge.has_value(), m_rows->trailingWidth(dive->id));
    const VelkoSurfaces theme = VelkoSurfaces::of(option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card(geometry.card);
    const bool active = index.data(LogbookDiveModel::ActiveRole).toBool();
    const QVariant photoUrl = index.data(LogbookDiveModel::PhotoUrlRole);
    LogbookPhotoSource *photo = m_photos && photoUrl.isValid() ? m_photos->source(photoUrl.toString()) : nullptr;
    const std::optional<QColor> accent
        = content.accent ? std::optional<QColor>(QColor::fromRgba(*content.accent)) : std::nullopt;
    const VelkoSurfaces surfaces = paintLogbookFramedCard(*painter, card, photo, active, accent, theme);
    // Reports the inks this card really used, which depend on its photo and can differ from the
    // theme's.
    m_rows->notePainted(dive->id, surfaces.ink, surfaces.mutedInk);
    QPainterPath path;
    path.addRoundedRect(card, kLogbookFrameRadius, kLogbookFrameRadius);
    // Selection and hover are alternatives: a selected card keeps its tint and gets no second one
    // under the mouse.
    if (active) {
        // The selected tile: the teal at 10 %.
        painter->fillPath(path, QColor(0x14, 0xB8, 0xA6, 26));
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillPath(path, QColor(255, 255, 255, 20));
    }
    if (accent) {
        // The trip's or category's colour along the left edge.
        painter->save();
        painter->setClipPath(path);
        painter->fillRect(QRectF(card.left(), card.top(), 4, card.height()), *accent);
        painter->restore();
    }
    if (option.state & QStyle::State_HasFocus) {
        QPen focus(surfaces.accent, 1, Qt::DashLine);
        painter->setPen(focus);
        painter->drawRoundedRect(card.adjusted(2, 2, -2, -2), kLogbookFrameRadius - 2, kLogbookFrameRadius - 2);
    }

    // Title and subtitle, centred in the tile beside the profile circle.
    const QRect text = geometry.text;
    QFont title = option.font;
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    const QFontMetrics titleMetrics(title);
    QFont small = option.font;
    small.setPixelSize(12);
    const QFontMetrics smallMetrics(small);
    // An empty subtitle still gives one empty line, so the title sits as high as it would above a
    // subtitle of one line.
    const QStringList lines = content.subtitle.split(QLatin1Char('\n'));
    // With a title 18 px high and two lines of 14 px, the block is 18 + 2 + 2 * 15 = 50 px. In a
    // text area of 64 px it starts 7 px down; a block taller than the area starts at its top and
    // not above it.
    const int blockHeight = titleMetrics.height() + 2 + int(lines.size()) * (smallMetrics.height() + 1);
    qreal y = text.top() + std::max(0, (text.height() - blockHeight) / 2);
    painter->setFont(title);
    painter->setPen(surfaces.ink);
    painter->drawText(QRectF(text.left(), y, text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(content.title, Qt::ElideRight, text.width()));
    y += titleMetrics.height() + 2;
    painter->setPen(surfaces.mutedInk);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QFont lineFont = small;
        // The shared-by label of the compact layout stands out.
        if (content.sharedBy && i > 0 && lines[i] == *content.sharedBy)
            lineFont.setWeight(QFont::DemiBold);
        painter->setFont(lineFont);
        // Shortened with the metrics of the line's own font, as the heavier label is wider than
        // the regular text.
        painter->drawText(QRectF(text.left(), y, text.width(), smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(lineFont).elidedText(lines[i], Qt::ElideRight, text.width()));
        y += smallMetrics.height() + 1;
    }
    painter->restore();
}
