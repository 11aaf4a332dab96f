/*
 * Shows a trip as a strip of day chips, a strip of day cards and the chosen day's moments as rows.
 * TripJournal::setJournal is the one way data comes in: it keeps the days, their moments and the
 * clamped choice, then reuses, drops or adds child widgets by position. Taps only emit signals, so
 * the choice moves when the owner calls setJournal again. Cards and rows load their covers in
 * detached coroutines, and a generation counter in each widget discards an answer that a newer
 * cover has overtaken. reveal() is separate: it scrolls the page and both strips to a day once the
 * event loop has had a turn.
 */
#include "features/catalog/trip_journal.h"

#include "api/http_api.h"
#include "data/checked_round.h"
#include "data/run_detached.h"
#include "features/catalog/state/trip_journal_values.h"
#include "l10n/ui_copy.h"
#include "shell/app_window.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/bytes_thumb.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/focus_ring.h"
#include "widgets/icon_button.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/remote_photo.h"
#include "widgets/satellite_chip.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRevealMs = 240;
// The least height of a row with a picture; restyle() goes back to 56 when the picture is gone.
constexpr int kRowPictureHeight = 76;

// Sets no colour, which is left to the caller's restyling. The text stays plain so that a trip's
// own words are never read as markup, and the mouse passes through so that a click on the text
// reaches the button below.
QLabel *journalLabel(const QString &key, int px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setWeight(weight);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void setInk(QLabel *label, const QColor &colour, bool shadow)
{
    setInkStyleSheet(label, colour, InkGround::Transparent);
    // The effect is made once and kept over repeated calls. The label owns it, and setting a null
    // effect further down deletes it.
    if (shadow && !label->graphicsEffect()) {
        auto *effect = new QGraphicsDropShadowEffect(label);
        effect->setBlurRadius(6);
        effect->setOffset(0, 1);
        effect->setColor(QColor(0, 0, 0, 140));
        label->setGraphicsEffect(effect);
    } else if (!shadow && label->graphicsEffect()) {
        label->setGraphicsEffect(nullptr);
    }
}

// Turns an empty token into none, so that testing the optional is enough wherever a fetch is about
// to start.
std::optional<QString> nonEmptyToken(const std::optional<QString> &token)
{
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

// The dark gradient that keeps a card's texts readable over its cover.
class CardShade : public QWidget
{
public:
    explicit CardShade(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Both flags are plain fields written by TripJournalDayCard::restyle(), which has to ask for a
    // repaint itself.
    bool selected = false;
    bool picture = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (picture) {
            QLinearGradient shade(0, 0, 0, height());
            // The chosen card's cover is less darkened at the top, alpha 31 against 71. Both end
            // at 184 at the bottom, where the photo count stands.
            shade.setColorAt(0, QColor(0, 0, 0, selected ? 31 : 71));
            shade.setColorAt(1, QColor(0, 0, 0, 184));
            QPainterPath path;
            path.addRoundedRect(box, 16, 16);
            painter.fillPath(path, shade);
        }
        QPen border = selected ? QPen(kTeal, 2) : QPen(QColor(255, 255, 255, 31), 1);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half its width has to lie inside the widget: 1 for the
        // 2 px border, 0.5 for the 1 px one. Otherwise the outer half would be cut off.
        const qreal inset = selected ? 1 : 0.5;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 16, 16);
    }
};

// Paints the gradient over a row's picture, above the picture and below the texts.
class RowShade : public QWidget
{
public:
    explicit RowShade(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Runs from left to right, from alpha 204 to 102, so it is darkest where the icon and the
        // texts begin.
        QLinearGradient shade(0, 0, width(), 0);
        shade.setColorAt(0, QColor::fromRgba(0xCC071018));
        shade.setColorAt(1, QColor::fromRgba(0x6608141F));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(path, shade);
    }
};

} // namespace

// ---- Day card ----------------------------------------------------------------

TripJournalDayCard::TripJournalDayCard(int index, HttpKestrovaneApi &api, std::optional<QString> token, QWidget *parent)
    : QAbstractButton(parent)
    , m_index(index)
    , m_api(api)
    , m_token(nonEmptyToken(token))
{
    setObjectName(QStringLiteral("trip-journal-card-%1").arg(index));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_shade = new CardShade(this);
    installFocusRing(this, 16, kTeal);
    m_title = journalLabel(QStringLiteral("trip-journal-card-title-%1").arg(index), 14, QFont::Bold, this);
    m_date = journalLabel(QStringLiteral("trip-journal-card-date-%1").arg(index), 12, QFont::Normal, this);
    m_photos = journalLabel(QStringLiteral("trip-journal-card-photos-%1").arg(index), 12, QFont::DemiBold, this);
    // Comes last because placeChildren() uses the shade and the three labels without checking
    // them.
    placeChildren();
}

bool TripJournalDayCard::hasPicture() const
{
    // A fetched cover counts as soon as it exists, a remote photo only once it reports a picture.
    // Until then the card keeps the theme's inks.
    return m_cover || (m_remote && m_remote->hasPicture());
}

// Runs on every journal refresh, also for a mere change of selection, so the cover is reloaded
// only when its address differs.
void TripJournalDayCard::setValues(
    const QString &title, const QString &date, qint64 photoCount, std::optional<QString> coverUrl, bool selected)
{
    // One line, ended by an ellipsis.
    m_title->setText(m_title->fontMetrics().elidedText(title, Qt::ElideRight, kWidth - 24));
    // On the card: the title lets the mouse through. Tool tips take markup
    // when they look like it, so the trip's own text is escaped.
    setToolTip(QStringLiteral("<qt>") + title.toHtmlEscaped() + QStringLiteral("</qt>"));
    m_date->setText(date);
    m_photos->setText(UiCopy::t("tripDayPhotos", {{"count", QString::number(photoCount)}}));
    setAccessibleName(title + QStringLiteral(", ") + date);
    // Read aloud in place of the tool tip, whose markup a reader would spell out.
    setAccessibleDescription(m_photos->text());
    // Has to be worked out before coverUrl is moved from on the next line.
    const bool newCover = coverUrl != m_coverUrl;
    m_coverUrl = std::move(coverUrl);
    // Stored before load(), which may call restyle() and so reads the selection.
    m_selected = selected;
    if (newCover)
        load();
    restyle();
}

// Raises the generation first, so a fetch still under way for the former cover is dropped when it
// answers. Both picture widgets are then deleted, which keeps at most one of them alive. The early
// returns do not restyle; setValues() does that right after.
void TripJournalDayCard::load()
{
    ++m_generation;
    delete m_cover;
    m_cover = nullptr;
    delete m_remote;
    m_remote = nullptr;
    const QString url = m_coverUrl.value_or(QString()).trimmed();
    if (url.isEmpty())
        return;
    const std::optional<QString> mediaId = logbookPhotoMediaId(url);
    if (mediaId) {
        // Without a token nothing is requested and the card stays plain.
        if (m_token)
            runDetached(fetch(*mediaId, *m_token, m_generation));
        return;
    }
    // A cover on another host: loaded as it is, without the API's token.
    m_remote = new RemotePhoto(url, kWidth * 2, nullptr, this);
    m_remote->setCornerRadius(16);
    m_remote->setAttribute(Qt::WA_TransparentForMouseEvents);
    // hasPicture() can change with the chain, and the inks and the shade depend on it.
    connect(&m_remote->chain(), &RemotePhotoChain::changed, this, &TripJournalDayCard::restyle);
    // A new child lies on top of its siblings, so the stacking has to be redone to put the photo
    // below the shade and the texts.
    placeChildren();
    m_remote->show();
    restyle();
}

// The arguments are taken by value because they have to live on in the coroutine while it is
// suspended. A failed request leaves bytes empty and ends in the same return as an outdated one.
QCoro::Task<void> TripJournalDayCard::fetch(QString mediaId, QString token, int generation)
{
    // The journal may delete this card during the wait, for example when the trip has fewer days
    // after a reload.
    QPointer<TripJournalDayCard> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await m_api.getMediaBytes(std::move(token), std::move(mediaId), QStringLiteral("card"));
    } catch (...) {
        // A card without its cover.
    }
    // self is tested first, since m_generation belongs to the card. If cover A was asked for at
    // generation 3 and cover B raised it to 4, A's late answer still carries 3 and is discarded.
    if (!self || generation != m_generation || !bytes || bytes->isEmpty())
        co_return;
    m_cover = new BytesThumb(*bytes, false, kWidth, kWidth, kHeight, 16, this);
    m_cover->setObjectName(QStringLiteral("trip-journal-card-cover-%1").arg(m_index));
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeChildren();
    m_cover->show();
    restyle();
}

// Sets the places and the stacking together: picture at the bottom, shade above it, texts on top.
// It has to run again after a picture widget is added.
void TripJournalDayCard::placeChildren()
{
    if (m_cover) {
        m_cover->setGeometry(rect());
        m_cover->lower();
    }
    if (m_remote) {
        m_remote->setGeometry(rect());
        m_remote->lower();
    }
    m_shade->setGeometry(rect());
    m_shade->raise();
    const int inner = width() - 24;
    m_title->setGeometry(12, 12, inner, 20);
    m_date->setGeometry(12, 32, inner, 18);
    // 30 up from the bottom with a height of 18 leaves the same 12 px margin below as above the
    // title.
    m_photos->setGeometry(12, height() - 30, inner, 18);
    m_title->raise();
    m_date->raise();
    m_photos->raise();
}

void TripJournalDayCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeChildren();
}

// Brings inks, shadows and shade in line with the selection and the picture. It has to follow a
// change to either of them. Over a picture the texts are white with a shadow, otherwise they take
// the theme's colours.
void TripJournalDayCard::restyle()
{
    const bool picture = hasPicture();
    // The cast holds because the constructor makes m_shade a CardShade and nothing here replaces
    // it.
    auto *shade = static_cast<CardShade *>(m_shade);
    shade->selected = m_selected;
    shade->picture = picture;
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setInk(m_title, picture ? Qt::white : surfaces.ink, picture);
    setInk(m_date, picture ? Qt::white : surfaces.mutedInk, picture);
    setInk(m_photos, picture ? Qt::white : surfaces.accent, picture);
    update();
    m_shade->update();
}

void TripJournalDayCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = kTeal;
    // This tint is the whole background of a card without a picture; a cover is a child widget and
    // is drawn over it.
    tint.setAlphaF(m_selected ? 0.22f : 0.10f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

// ---- Moment row --------------------------------------------------------------

TripJournalMomentRow::TripJournalMomentRow(HttpKestrovaneApi &api, std::optional<QString> token, QWidget *parent)
    : QAbstractButton(parent)
    , m_api(api)
    , m_token(nonEmptyToken(token))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    installFocusRing(this, 14, kTeal);
    setMinimumHeight(56);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 8, 8);
    layout->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setFont(materialIconFont(24));
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = journalLabel(QString(), 14, QFont::DemiBold, this);
    m_subtitle = journalLabel(QString(), 12, QFont::Normal, this);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch gives the texts all spare width, so a detach button appended later sits at the
    // right edge.
    layout->addLayout(texts, 1);
}

bool TripJournalMomentRow::hasPicture() const
{
    return m_cover != nullptr;
}

// Rows are matched by position, so the same row may be handed a different moment. Everything that
// depends on the moment is therefore set again, object names included, while an unchanged cover is
// kept without a new request.
void TripJournalMomentRow::setMoment(const TripMoment &moment, char16_t icon, bool unlinkable)
{
    const bool first = !m_hasMoment;
    m_hasMoment = true;
    m_moment = moment;
    setObjectName(QStringLiteral("trip-journal-moment-") + moment.id);
    m_icon->setObjectName(QStringLiteral("trip-journal-icon-") + moment.id);
    m_icon->setText(QString(QChar(icon)));
    m_title->setText(tripMomentTitle(moment));
    m_subtitle->setObjectName(QStringLiteral("trip-journal-moment-subtitle-") + moment.id);
    m_subtitle->setText(tripMomentSubtitle(moment));
    setAccessibleName(m_title->text());
    const QString diveId = tripMomentDiveId(moment);
    // The button exists only while the moment may be unlinked and names a dive; a reused row gains
    // or loses it here.
    if (unlinkable && !diveId.isEmpty()) {
        if (!m_detach) {
            m_detach = new IconButton(MaterialIcon::linkOff, 8, this);
            m_detach->setCursor(Qt::PointingHandCursor);
            static_cast<QHBoxLayout *>(layout())->addWidget(m_detach);
            connect(m_detach, &QAbstractButton::clicked, this, [this] {
                // The id is read at the click and not captured, because the button outlives a
                // change of the row's moment.
                const QString id = tripMomentDiveId(m_moment);
                if (!id.isEmpty())
                    emit detachRequested(id);
            });
        }
        m_detach->setObjectName(QStringLiteral("trip-dossier-detach-") + diveId);
        m_detach->setToolTip(UiCopy::t("tripDetach"));
        m_detach->setAccessibleName(UiCopy::t("tripDetach"));
    } else if (m_detach) {
        // Deleting the widget also takes it out of the row's layout.
        delete m_detach;
        m_detach = nullptr;
    }
    // A blank address counts as no cover, so going from none to spaces is not seen as a change.
    const QString cover = moment.coverUrl.value_or(QString()).trimmed();
    std::optional<QString> coverUrl;
    if (!cover.isEmpty())
        coverUrl = cover;
    if (first || coverUrl != m_coverUrl) {
        m_coverUrl = coverUrl;
        ++m_generation;
        delete m_cover;
        m_cover = nullptr;
        delete m_shade;
        m_shade = nullptr;
        // Only covers held by the API are shown in a row. Another address gives no media id, and
        // the row keeps its panel look.
        const std::optional<QString> mediaId = coverUrl ? logbookPhotoMediaId(*coverUrl) : std::nullopt;
        if (mediaId && m_token)
            runDetached(fetch(*mediaId, *m_token, m_generation));
    }
    restyle();
}

// Only unlinking is blocked; the row itself can still be opened while the page is busy.
void TripJournalMomentRow::setBusy(bool busy)
{
    if (m_detach)
        m_detach->setEnabled(!busy);
}

// Follows the card's fetch(), with the same checks on a deleted row and an outdated generation,
// and then adds a shade of its own.
QCoro::Task<void> TripJournalMomentRow::fetch(QString mediaId, QString token, int generation)
{
    QPointer<TripJournalMomentRow> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await m_api.getMediaBytes(std::move(token), std::move(mediaId), QStringLiteral("thumb"));
    } catch (...) {
        // A row without its picture.
    }
    if (!self || generation != m_generation || !bytes || bytes->isEmpty())
        co_return;
    // A still that fills the row at whatever width it is laid out to: a row
    // whose picture answers before the first layout is still narrow.
    m_cover = new BytesThumb(*bytes, false, 0, std::nullopt, std::nullopt, 14, this);
    m_cover->setObjectName(QStringLiteral("trip-journal-moment-cover-") + m_moment.id);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Cover and shade are not in the layout, so they are sized by hand here and in resizeEvent().
    m_cover->setGeometry(rect());
    m_cover->lower();
    m_cover->show();
    m_shade = new RowShade(this);
    m_shade->setGeometry(rect());
    // The icon was created before the title and subtitle, so a place just under it is below all
    // the texts yet above the lowered cover.
    m_shade->stackUnder(m_icon);
    m_shade->show();
    restyle();
}

void TripJournalMomentRow::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_cover)
        m_cover->setGeometry(rect());
    if (m_shade)
        m_shade->setGeometry(rect());
}

void TripJournalMomentRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) {
        // Before the first setMoment() there is no moment to take texts from, only colours to
        // refresh.
        if (m_hasMoment) {
            m_title->setText(tripMomentTitle(m_moment));
            m_subtitle->setText(tripMomentSubtitle(m_moment));
            if (m_detach) {
                m_detach->setToolTip(UiCopy::t("tripDetach"));
                m_detach->setAccessibleName(UiCopy::t("tripDetach"));
            }
        }
        restyle();
    }
}

void TripJournalMomentRow::restyle()
{
    const bool picture = hasPicture();
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // The layout follows this minimum, so a row grows from at least 56 to at least 76 when its
    // picture arrives.
    setMinimumHeight(picture ? kRowPictureHeight : 56);
    setInk(m_title, picture ? Qt::white : surfaces.ink, false);
    setInk(m_subtitle, picture ? Qt::white : surfaces.mutedInk, false);
    setInkStyleSheet(m_icon, picture ? QColor(Qt::white) : surfaces.accent, InkGround::Transparent);
    if (m_detach)
        m_detach->setInk(picture ? std::optional<QColor>(Qt::white) : std::nullopt);
    update();
}

void TripJournalMomentRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // With a picture nothing is painted here, as the cover and its shade fill the row.
    if (!hasPicture()) {
        // The glass panel's look: the panel fill in its outline.
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        painter.fillPath(path, surfaces.panelFill);
        painter.setPen(QPen(surfaces.panelBorder, 1));
        painter.drawPath(path);
    }
}

// ---- The journal -------------------------------------------------------------

namespace {

// Wraps a row in a sideways scroll area, which takes ownership of it. The scroll bar is hidden but
// still carries the position, and revealNow() moves the strip through it.
QScrollArea *strip(const QString &key, int height, QWidget *row, QWidget *parent)
{
    auto *area = clearScrollArea(Qt::Horizontal, parent);
    area->setObjectName(key);
    area->setFixedHeight(height);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(row);
    return area;
}

// Starts at the parent, so the journal's own strips are never found. Gives null when no scroll
// area encloses the widget.
QScrollArea *enclosingScroll(const QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up))
            return area;
    }
    return nullptr;
}

char16_t momentIcon(const TripMoment &moment, const QList<DiveListItem> &members)
{
    if (moment.isSurface())
        return MaterialIcon::wbSunny;
    const QString diveId = tripMomentDiveId(moment);
    for (const DiveListItem &dive : members) {
        if (dive.id == diveId)
            return dive.hasProfile ? MaterialIcon::showChart : MaterialIcon::scubaDiving;
    }
    // A dive that is not among the members gets the plain dive icon, as does one without a
    // profile.
    return MaterialIcon::scubaDiving;
}

} // namespace

TripJournal::TripJournal(HttpKestrovaneApi &api, std::optional<QString> token, bool sharedTrip, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_token(nonEmptyToken(token))
    , m_sharedTrip(sharedTrip)
{
    setObjectName(QStringLiteral("trip-journal"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_chipRow = new QWidget;
    auto *chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // Chips are later inserted at their day's index, in front of this stretch, which keeps them
    // packed to the left. The card row works the same way.
    chips->addStretch(1);
    m_chipStrip = strip(QStringLiteral("trip-journal-scrubber"), 40, m_chipRow, this);
    column->addWidget(m_chipStrip);
    column->addSpacing(10);

    m_cardRow = new QWidget;
    auto *cards = new QHBoxLayout(m_cardRow);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    cards->addStretch(1);
    m_cardStrip = strip(QStringLiteral("trip-journal-tiles"), TripJournalDayCard::kHeight, m_cardRow, this);
    column->addWidget(m_cardStrip);
    column->addSpacing(12);

    m_rowBox = new QWidget(this);
    m_rowBox->setObjectName(QStringLiteral("trip-journal-moments"));
    m_rowLayout = new QVBoxLayout(m_rowBox);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(8);
    m_emptyDay = journalLabel(QStringLiteral("trip-journal-empty-day"), 13, QFont::Normal, m_rowBox);
    m_emptyDay->setWordWrap(true);
    // The message stays last in the column, since rows are inserted at their own index before it.
    m_rowLayout->addWidget(m_emptyDay);
    column->addWidget(m_rowBox);
    setVisible(false);
}

// Matches the widgets to the new data by index: surplus ones go from the end, missing ones are
// added, the rest are refilled. Covers that did not change thus survive a reload or a new choice
// of day.
void TripJournal::setJournal(const TripDossierValues &values, const QList<TripMoment> &moments,
    const QList<DiveListItem> &members, int selectedDay)
{
    m_days = values.journalDays;
    m_dayMoments.clear();
    // m_dayMoments runs parallel to m_days; the code below and changeEvent() read both with the
    // same index.
    for (int i = 0; i < m_days.size(); ++i)
        m_dayMoments.append(tripMomentsOnDay(values, moments, i));
    // With 3 days a choice of 5 becomes 2. No days are handled apart, because std::clamp must not
    // get an upper bound of -1 below its lower bound of 0.
    m_selected = m_days.isEmpty() ? 0 : std::clamp(selectedDay, 0, int(m_days.size()) - 1);
    // Nothing at all without days, not even a message.
    setVisible(!m_days.isEmpty());

    auto *chipLayout = static_cast<QHBoxLayout *>(m_chipRow->layout());
    auto *cardLayout = static_cast<QHBoxLayout *>(m_cardRow->layout());
    // Removing from the end leaves the others at their index, so the index captured in their tap
    // handlers stays right.
    while (m_chips.size() > m_days.size())
        delete m_chips.takeLast();
    while (m_cards.size() > m_days.size())
        delete m_cards.takeLast();
    for (int i = 0; i < m_days.size(); ++i) {
        if (i == m_chips.size()) {
            auto *chip = new SatelliteChip(QString(), m_chipRow);
            chip->setObjectName(QStringLiteral("trip-journal-day-%1").arg(i));
            // Only reports the tap. The highlight moves when setJournal() is called with the new
            // day.
            chip->setOnTap([this, i] { emit dayChosen(i); });
            chipLayout->insertWidget(i, chip);
            m_chips.append(chip);
        }
        if (i == m_cards.size()) {
            auto *card = new TripJournalDayCard(i, m_api, m_token, m_cardRow);
            connect(card, &QAbstractButton::clicked, this, [this, i] { emit dayChosen(i); });
            cardLayout->insertWidget(i, card);
            m_cards.append(card);
        }
        m_chips[i]->setSelected(i == m_selected);
    }
    for (int i = 0; i < m_days.size(); ++i) {
        const TripJournalDayValues day = tripJournalDayValues(m_days[i], m_dayMoments[i]);
        m_cards[i]->setValues(day.title, day.date, day.photoCount, day.coverUrl, i == m_selected);
    }

    // The chosen day's rows, matched by position.
    const QList<TripMoment> shown = m_days.isEmpty() ? QList<TripMoment>() : m_dayMoments[m_selected];
    while (m_rows.size() > shown.size())
        delete m_rows.takeLast();
    for (int i = 0; i < shown.size(); ++i) {
        if (i == m_rows.size()) {
            auto *row = new TripJournalMomentRow(m_api, m_token, m_rowBox);
            // Asks the row for its moment at the click, because a later setJournal() may have
            // given it another one.
            connect(row, &QAbstractButton::clicked, this, [this, row] { emit momentOpened(row->moment().id); });
            connect(row, &TripJournalMomentRow::detachRequested, this, &TripJournal::detachRequested);
            m_rowLayout->insertWidget(i, row);
            m_rows.append(row);
        }
        m_rows[i]->setMoment(shown[i], momentIcon(shown[i], members), tripMomentUnlinkable(shown[i], m_sharedTrip));
        // Has to follow setMoment(), which may just have made a detach button that is enabled.
        m_rows[i]->setBusy(m_busy);
    }
    m_emptyDay->setVisible(shown.isEmpty());
    // Chips are created with an empty label and get their text here, so this comes after the
    // loops.
    refreshTexts();
}

void TripJournal::setBusy(bool busy)
{
    // Kept so that rows made by a later setJournal() start in the same state.
    m_busy = busy;
    for (TripJournalMomentRow *row : std::as_const(m_rows))
        row->setBusy(busy);
}

void TripJournal::refreshTexts()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (int i = 0; i < m_chips.size(); ++i) {
        // Days are counted from 1 for the reader: the chip at index 0 shows 1.
        const QString label = UiCopy::t("tripJournalDay", {{"n", QString::number(i + 1)}});
        m_chips[i]->setLabel(label);
        m_chips[i]->setAccessibleName(label);
    }
    m_emptyDay->setText(UiCopy::t("tripJournalEmptyDay"));
    setInkStyleSheet(m_emptyDay, surfaces.mutedInk, InkGround::Transparent);
}

void TripJournal::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        refreshTexts();
        // Cards get new texts and colours through setValues(). Their cover addresses are the same,
        // so nothing is loaded again. Rows see to themselves in their own changeEvent().
        for (int i = 0; i < m_cards.size() && i < m_days.size(); ++i) {
            const auto values = tripJournalDayValues(m_days[i], m_dayMoments[i]);
            m_cards[i]->setValues(values.title, values.date, values.photoCount, values.coverUrl, i == m_selected);
        }
    }
}

// Puts the scrolling off until control is back in the event loop, so it can be called right after
// setJournal(). The index is checked only then, as the days may have changed in between.
void TripJournal::reveal(int index)
{
    QPointer<TripJournal> self(this);
    QTimer::singleShot(0, this, [self, index] {
        if (self)
            self->revealNow(index);
    });
}

bool TripJournal::revealing() const
{
    return std::any_of(m_scrolls.cbegin(), m_scrolls.cend(), [](const QPointer<QVariantAnimation> &animation) {
        // The state is checked too, because a stopped animation is deleted a little later and its
        // pointer is not null yet. A reveal still waiting for its timer does not count.
        return animation && animation->state() == QAbstractAnimation::Running;
    });
}

bool TripJournal::animates() const
{
    // The desktop's setting to turn animations off, which the window follows.
    const auto *app = qobject_cast<const AppWindow *>(window());
    // In a window that is not an AppWindow only the journal's own flag decides.
    return m_animations && (!app || app->animationsEnabled());
}

void TripJournal::scrollTo(QScrollBar *bar, int value)
{
    // Callers may aim past either end. The first card, at x 0, gives a target below 0 and ends at
    // the bar's minimum.
    value = std::clamp(value, bar->minimum(), bar->maximum());
    if (!animates()) {
        bar->setValue(value);
        return;
    }
    // The bar is the parent, so the animation goes away with it.
    auto *animation = new QVariantAnimation(bar);
    animation->setStartValue(bar->value());
    animation->setEndValue(value);
    animation->setDuration(kRevealMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QScrollBar> target(bar);
    connect(animation, &QVariantAnimation::valueChanged, bar, [target](const QVariant &v) {
        if (target)
            target->setValue(v.toInt());
    });
    // Finished animations have deleted themselves and left null pointers, which are cleared out
    // here.
    m_scrolls.removeIf([](const QPointer<QVariantAnimation> &a) { return !a; });
    m_scrolls.append(animation);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TripJournal::revealNow(int index)
{
    if (index < 0 || index >= m_cards.size())
        return;
    // Stop what an earlier reveal still scrolls.
    for (const QPointer<QVariantAnimation> &animation : std::as_const(m_scrolls)) {
        // Otherwise an old and a new animation would both set the same bar and pull it to
        // different places.
        if (animation)
            animation->stop();
    }
    m_scrolls.clear();
    // Cards and chips added just before may not have been laid out yet, and the positions read
    // below depend on it.
    m_cardRow->layout()->activate();
    m_chipRow->layout()->activate();

    TripJournalDayCard *card = m_cards[index];
    QScrollBar *cards = m_cardStrip->horizontalScrollBar();
    const int viewWidth = m_cardStrip->viewport()->width();
    // For example, a card 200 wide at x 420 in a view 400 wide: 0.12 of the 200 left over is 24,
    // so the strip scrolls to 396 and the card shows 24 px from the left edge.
    if (card->width() > 0 && card->x() + card->width() > 0) {
        // The card at 0.12 of the room the strip has beside it.
        scrollTo(cards, card->x() - clampedRound<int>(0.12 * (viewWidth - card->width())));
    } else {
        // Without a laid-out card there is no position to read, so the target comes from the index
        // and the bar's range.
        scrollTo(cards, tripJournalStripJump(index, cards->maximum()));
    }
    // The strip itself at 0.12 of the page's room beside it.
    if (QScrollArea *page = enclosingScroll(this)) {
        const QWidget *content = page->widget();
        // Measured in the page's content, so it does not depend on how far the page is scrolled.
        // With the strip at 900, 150 high, in a view of 700, the room is 550 and the page scrolls
        // to 900 - 66 = 834.
        const int top = m_cardStrip->mapTo(content, QPoint(0, 0)).y();
        const int room = page->viewport()->height() - m_cardStrip->height();
        scrollTo(page->verticalScrollBar(), top - clampedRound<int>(0.12 * room));
    }
    // The chip centred in its strip.
    SatelliteChip *chip = index < m_chips.size() ? m_chips[index] : nullptr;
    if (chip && chip->width() > 0) {
        // A chip 80 wide at x 500 in a view of 400 leaves a room of 320, so the target is 500 -
        // 160 = 340. Chips near either end stay off centre, as scrollTo() clamps the value.
        const int room = m_chipStrip->viewport()->width() - chip->width();
        scrollTo(m_chipStrip->horizontalScrollBar(), chip->x() - room / 2);
    }
}
