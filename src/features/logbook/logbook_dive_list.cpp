#include "features/logbook/logbook_dive_list.h"

#include "data/format.h"
#include "data/logbook_state.h"
#include "l10n/ui_copy.h"
#include "theme/velko_surfaces.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/logbook_prefs_scope.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

LogbookDiveModel::LogbookDiveModel(LogbookState &state, QWidget *context)
    : QAbstractListModel(context)
    , m_state(state)
    , m_context(context)
{
    m_rows = m_state.visible();
}

int LogbookDiveModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString LogbookDiveModel::titleOf(const DiveListItem &dive)
{
    if (dive.siteName && !dive.siteName->trimmed().isEmpty())
        return dive.siteName->trimmed();
    return UiCopy::t("diveNumberLabel", {{"number", dive.number ? QString::number(*dive.number) : QString()}})
        .trimmed();
}

QString LogbookDiveModel::detailOf(const DiveListItem &dive, bool imperial)
{
    QStringList parts;
    if (dive.number)
        parts.append(QLatin1Char('#') + QString::number(*dive.number));
    if (dive.startedAt.isValid())
        parts.append(formatDate(dive.startedAt.toLocalTime()));
    if (dive.maxDepthM)
        parts.append(formatDepth(*dive.maxDepthM, imperial));
    if (dive.durationS)
        parts.append(
            UiCopy::t("logbookMinutes", {{"minutes", QString::number(std::llround(double(*dive.durationS) / 60.0))}}));
    return parts.join(QStringLiteral(" · "));
}

QVariant LogbookDiveModel::data(const QModelIndex &index, int role) const
{
    const DiveListItem *dive = diveAt(index.row());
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
    case Qt::AccessibleTextRole:
        return titleOf(*dive) + QStringLiteral(", ")
            + detailOf(*dive, LogbookPrefsScope::settingsOf(m_context).imperial());
    case ActiveRole:
        return m_state.isActive(*dive);
    case PhotoUrlRole:
        return dive->photoUrl && !dive->photoUrl->trimmed().isEmpty() ? QVariant(*dive->photoUrl) : QVariant();
    default:
        return {};
    }
}

const DiveListItem *LogbookDiveModel::diveAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

int LogbookDiveModel::rowOf(const QString &diveId) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == diveId)
            return int(i);
    }
    return -1;
}

void LogbookDiveModel::sync()
{
    const QList<DiveListItem> &visible = m_state.visible();
    if (visible == m_rows) {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = visible;
    endResetModel();
}

QSize LogbookDiveDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), rowHeight};
}

void LogbookDiveDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const VelkoSurfaces theme = VelkoSurfaces::of(option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(8, 4, -8, -4);
    const bool active = index.data(LogbookDiveModel::ActiveRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The row sits in the logbook's photo frame: its photo under a shade with
    // white text once the photo is there, else the glass card.
    const QVariant photoUrl = index.data(LogbookDiveModel::PhotoUrlRole);
    LogbookPhotoSource *photo = m_photos && photoUrl.isValid() ? m_photos->source(photoUrl.toString()) : nullptr;
    const VelkoSurfaces surfaces = paintLogbookFramedCard(*painter, card, photo, active, std::nullopt, theme);
    if (hovered) {
        QPainterPath path;
        path.addRoundedRect(card, kLogbookFrameRadius, kLogbookFrameRadius);
        painter->fillPath(path, QColor(255, 255, 255, 20));
    }
    if (option.state & QStyle::State_HasFocus) {
        QPen focus(surfaces.accent, 1, Qt::DashLine);
        painter->setPen(focus);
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
    painter->drawText(QRectF(text.left(), text.bottom() - detailMetrics.height(), text.width(), detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        detailMetrics.elidedText(
            index.data(LogbookDiveModel::DetailRole).toString(), Qt::ElideRight, int(text.width())));
    painter->restore();
}
