#include "features/site/record_site_map_page.h"

#include "features/site/site_icons.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/bytes_thumb.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/overlay_host.h"
#include "widgets/photo_viewer.h"
#include "widgets/site_map.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr QRgb kPageBackground = 0xFF071018;

MapDiscButton *discButton(char16_t icon, const QString &key, const char *tooltip, QWidget *parent)
{
    auto *button = new MapDiscButton(icon, parent);
    button->setObjectName(key);
    button->setToolTip(UiCopy::t(tooltip));
    button->setAccessibleName(UiCopy::t(tooltip));
    return button;
}

QWidget *photoItem(const RecordMapPhoto &photo, QWidget *parent)
{
    if (!photo.bytes.isEmpty())
        return new BytesThumb(photo.bytes, false, 120, 120, 84, 12, parent);
    QWidget *thumb = mediaThumb(photo.viewerUrl, 120, 84, parent);
    if (auto *media = qobject_cast<MediaThumb *>(thumb))
        media->setCornerRadius(12);
    return thumb;
}

} // namespace

RecordSiteMapPage::RecordSiteMapPage(RecordSiteMapRequest request, QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
{
    m_request.title = m_request.title.trimmed();
    m_request.placeLine = m_request.placeLine.trimmed();
    setObjectName(QStringLiteral("record-site-map-page"));
    setAccessibleName(m_request.title.isEmpty() ? UiCopy::t("diveLocation") : m_request.title);

    const int barHeight = m_request.placeLine.isEmpty() ? 64 : 86;
    m_map = new SiteMapPreview(m_request.latitude, m_request.longitude,
        {.zoom = 12,
            .height = 0,
            .borderRadius = 0.0,
            .controlsTop = barHeight,
            .mapKey = QStringLiteral("record-site-map"),
            .onTap = {},
            .interactive = true},
        this);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("record-site-map-bar"));
    m_bar->setFixedHeight(barHeight);
    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    auto *back = discButton(MaterialIcon::arrowBack, QStringLiteral("record-site-map-back"), "back", m_bar);
    connect(back, &QAbstractButton::clicked, this, [this] { OverlayHost::close(this); });
    barRow->addWidget(back, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(16, 0, 16, 0);
    texts->addStretch(1);
    if (!m_request.title.isEmpty()) {
        auto *title = new QLabel(m_request.title, m_bar);
        title->setObjectName(QStringLiteral("record-site-map-title"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignCenter);
        QFont font = title->font();
        font.setPixelSize(22);
        font.setWeight(QFont::ExtraBold);
        title->setFont(font);
        setTextColor(title, Qt::white);
        texts->addWidget(title);
    }
    if (!m_request.placeLine.isEmpty()) {
        auto *place = new QLabel(m_request.placeLine, m_bar);
        place->setObjectName(QStringLiteral("record-site-map-place"));
        place->setTextFormat(Qt::PlainText);
        place->setAlignment(Qt::AlignCenter);
        setTextColor(place, QColor(255, 255, 255, 230));
        texts->addWidget(place);
    }
    texts->addStretch(1);
    barRow->addLayout(texts, 1);
    auto *directions
        = discButton(SiteIcon::directions, QStringLiteral("record-site-map-directions"), "directions", m_bar);
    connect(
        directions, &QAbstractButton::clicked, this, [this] { [[maybe_unused]] auto directions = openDirections(); });
    barRow->addWidget(directions, 0, Qt::AlignVCenter);

    if (!m_request.photos.isEmpty()) {
        auto *scroll = clearScrollArea(Qt::Horizontal, this);
        scroll->setObjectName(QStringLiteral("record-site-map-photos"));
        auto *row = new QWidget(scroll);
        auto *items = new QHBoxLayout(row);
        items->setContentsMargins(12, 0, 12, 12);
        items->setSpacing(8);
        for (const RecordMapPhoto &photo : std::as_const(m_request.photos)) {
            QWidget *item = photoItem(photo, row);
            item->setFixedSize(120, 84);
            items->addWidget(item);
        }
        items->addStretch(1);
        scroll->setWidget(row);
        m_strip = scroll;
    }
}

void RecordSiteMapPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_map->setGeometry(rect());
    m_bar->setGeometry(0, 0, width(), m_bar->height());
    if (m_strip)
        m_strip->setGeometry(0, height() - 96, width(), 96);
}

void RecordSiteMapPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kPageBackground));
}

QCoro::Task<void> RecordSiteMapPage::openDirections()
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    const QString title = m_request.title;
    const double latitude = m_request.latitude, longitude = m_request.longitude;
    if (destinations)
        co_await destinations->openSiteDirections(this, title, latitude, longitude);
    else
        co_await openSiteDirectionsFrom(this, title, latitude, longitude);
}

QCoro::Task<void> showRecordSiteMap(QWidget *context, RecordSiteMapRequest request)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return;
    auto *page = new RecordSiteMapPage(std::move(request));
    OverlayOptions options = OverlayOptions::page();
    options.scrim = QColor::fromRgba(kPageBackground);
    co_await host->open(page, options);
}
