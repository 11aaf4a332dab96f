/*
 * Shows the process-wide upload status as a small rounded tile with a bar and two text lines. The
 * constructor builds the children once; after that refresh sets size, visibility, bar and texts
 * from the shared status. It runs at construction, on each change signal and on a language change,
 * so the tile keeps no copy of the status.
 */
#include "widgets/video_compress_tile.h"

#include "api/upload_status.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

const QColor tileColour(0x0E, 0x1E, 0x2B);
const QColor amber(0xFB, 0xBF, 0x24);
constexpr int cornerRadius = 12;

QLabel *tileLabel(int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    // At most two lines: the text is short, and a narrow tile cuts the rest.
    label->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2);
    // Only this label's copy of the palette is changed, so the colour does not spread to its
    // siblings.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

VideoCompressTile::VideoCompressTile(int width, int height, QWidget *parent)
    : QWidget(parent)
    , m_width(width)
    , m_height(height)
{
    setObjectName(QStringLiteral("video-compress-progress"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the bar and the
    // texts in the middle.
    column->addStretch(1);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    QPalette barPalette = m_bar->palette();
    barPalette.setColor(QPalette::Highlight, kTeal);
    m_bar->setPalette(barPalette);
    column->addWidget(m_bar);
    column->addSpacing(6);
    QColor ink = Qt::white;
    ink.setAlphaF(0.7f);
    m_text = tileLabel(12, ink, this);
    column->addWidget(m_text);
    m_slow = tileLabel(11, amber, this);
    m_slow->setObjectName(QStringLiteral("media-upload-slow"));
    column->addWidget(m_slow);
    column->addStretch(1);
    // With the tile as receiver, Qt drops the connection when the tile is destroyed, although the
    // notifier is shared by the process.
    connect(&mediaUploadStatus(), &MediaUploadStatusNotifier::changed, this, &VideoCompressTile::refresh);
    // An upload may already be running when the tile is built, and no signal would tell of it.
    refresh();
}

void VideoCompressTile::refresh()
{
    const std::optional<MediaUploadStatus> &status = mediaUploadStatus().value();
    if (!status) {
        // The children stay as they are; the next status overwrites their values before the tile
        // is shown again.
        setFixedSize(0, 0);
        hide();
        return;
    }
    if (m_width > 0) {
        setFixedSize(m_width, m_height);
    } else {
        // Minimum and maximum are both set because an earlier pass without a status may have fixed
        // the size at 0 by 0, which would still hold the width at nothing.
        setMinimumSize(0, m_height);
        setMaximumSize(QWIDGETSIZE_MAX, m_height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    if (status->percent) {
        // The range is set again each time, since a pass without a percentage leaves it at 0 to 0,
        // where a value such as 40 could not be shown.
        m_bar->setRange(0, 100);
        m_bar->setValue(*status->percent);
    } else {
        m_bar->setRange(0, 0); // runs without a known end
    }
    QString text = UiCopy::t("mediaUploading");
    // The number is added only when known: at 40 the uploading text is followed by " 40%".
    if (status->percent)
        text += QLatin1Char(' ') + QString::number(*status->percent) + QLatin1Char('%');
    m_text->setText(text);
    m_text->setAccessibleName(text);
    m_slow->setText(UiCopy::t("serverBusy"));
    m_slow->setAccessibleName(m_slow->text());
    m_slow->setVisible(status->slow);
    setAccessibleName(text);
    show();
}

void VideoCompressTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, tileColour);
}

void VideoCompressTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}
