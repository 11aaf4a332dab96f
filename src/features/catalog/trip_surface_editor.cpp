/*
 * Shows a page for one trip moment with a title, a time, a text and photos, and hands the saved
 * moment back through the overlay. showTripSurfaceEditor pushes the page; a SurfaceEditorState
 * holds the data, typing is written to it at once, and its changed signal runs refresh, which
 * redraws labels, error, time and photo tiles. Picking a time, picking photos and saving are
 * coroutines that check after each wait that the page still exists. A successful save closes the
 * page with the moment; one without a result leaves it open.
 */
#include "features/catalog/trip_surface_editor.h"

#include "api/http_api.h"
#include "data/format.h"
#include "data/run_detached.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_save_button.h"
#include "widgets/bytes_thumb.h"
#include "widgets/date_time_picker.h"
#include "widgets/editor_sheet.h"
#include "widgets/floating_field.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/library_media_thumb.h"
#include "widgets/overlay_host.h"
#include "widgets/satellite_chip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSurfaceThumb = 72;
constexpr int kCorner = 10;

// A 72 px picture with a small remove button over its top right corner.
QWidget *removableTile(QWidget *picture, const QString &removeKey, bool enabled, std::function<void()> onRemove)
{
    auto *tile = new QWidget;
    tile->setFixedSize(kSurfaceThumb, kSurfaceThumb);
    // The picture has to join the tile before the button is created: later siblings are stacked on
    // top, and the button would otherwise lie hidden under the picture.
    picture->setParent(tile);
    picture->setGeometry(0, 0, kSurfaceThumb, kSurfaceThumb);
    auto *remove = new IconButton(MaterialIcon::cancel, 0, tile);
    remove->setObjectName(removeKey);
    remove->setInk(Qt::white);
    remove->setFixedSize(22, 22);
    // With a 72 px tile and a 22 px button this is x = 50, flush with the right edge.
    remove->move(kSurfaceThumb - 22, 0);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(UiCopy::t("delete"));
    remove->setAccessibleName(UiCopy::t("delete"));
    remove->setEnabled(enabled);
    // With the tile as context, the callback can't fire after the tile is gone.
    QObject::connect(remove, &QAbstractButton::clicked, tile, std::move(onRemove));
    return tile;
}

} // namespace

// The session is used twice: the page keeps a copy for the access token that the stored thumbnails
// need, and the state gets the other. The state is handed this page as its parent and the moment
// of opening as its current time.
TripSurfaceEditorPage::TripSurfaceEditorPage(
    HttpKestrovaneApi &api, Session session, CatalogGroup trip, SurfaceEditorOptions options, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(session)
    , m_state(new SurfaceEditorState(
          api, std::move(session), trip.id, std::move(options), QDateTime::currentDateTime(), this))
{
    setObjectName(QStringLiteral("trip-surface-editor"));
    setAttribute(Qt::WA_TranslucentBackground);

    const TripPageColumn column
        = tripPageColumn(QStringLiteral("trip-surface-bar-title"), QStringLiteral("trip-surface-scroll"));
    m_barTitle = column.title;
    QWidget *list = column.list;
    QVBoxLayout *rows = column.rows;

    m_error = new QLabel(list);
    m_error->setObjectName(QStringLiteral("trip-surface-error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    rows->addWidget(m_error);

    m_title = new FloatingField(QStringLiteral("trip-surface-title"), list);
    // Filled before the signal is connected, so the first text isn't written back to the state.
    // refresh sets this field's label but not its text, so a state change can't overwrite what is
    // being typed.
    m_title->edit()->setText(m_state->title);
    connect(m_title->edit(), &QLineEdit::textChanged, this, [this](const QString &text) { m_state->title = text; });
    rows->addWidget(m_title);

    m_when = new QPushButton(list);
    m_when->setObjectName(QStringLiteral("trip-surface-when"));
    m_when->setFlat(true);
    m_when->setCursor(Qt::PointingHandCursor);
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it. This one has no text, so without a minimum height the two lines of labels could
    // be squeezed.
    m_when->setMinimumHeight(52);
    m_when->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; background: transparent; }"));
    auto *whenRow = new QHBoxLayout(m_when);
    whenRow->setContentsMargins(4, 4, 4, 4);
    whenRow->setSpacing(12);
    auto *whenIcon = new QLabel(m_when);
    whenIcon->setFont(materialIconFont(22));
    whenIcon->setText(QString(QChar(MaterialIcon::event)));
    // The labels lie on top of the button and would otherwise be the ones under the mouse; letting
    // events through makes the whole row behave as one button.
    whenIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    whenRow->addWidget(whenIcon);
    auto *whenTexts = new QVBoxLayout;
    whenTexts->setSpacing(2);
    m_whenTitle = new QLabel(m_when);
    m_whenTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_whenValue = new QLabel(m_when);
    m_whenValue->setObjectName(QStringLiteral("trip-surface-when-value"));
    m_whenValue->setAttribute(Qt::WA_TransparentForMouseEvents);
    whenTexts->addWidget(m_whenTitle);
    whenTexts->addWidget(m_whenValue);
    whenRow->addLayout(whenTexts, 1);
    connect(m_when, &QPushButton::clicked, this, [this] { runDetached(pickWhen()); });
    rows->addWidget(m_when);

    m_bodyLabel = new QLabel(list);
    m_bodyLabel->setTextFormat(Qt::PlainText);
    rows->addWidget(m_bodyLabel);
    m_body = new QPlainTextEdit(list);
    m_body->setObjectName(QStringLiteral("trip-surface-body"));
    m_body->setPlainText(m_state->body);
    const int line = m_body->fontMetrics().lineSpacing();
    // Room for four to eight lines plus 16 px: a line spacing of 20 gives 96 to 176. Beyond that
    // the editor scrolls its text. The font is measured once, here.
    m_body->setMinimumHeight(4 * line + 16);
    m_body->setMaximumHeight(8 * line + 16);
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] { m_state->body = m_body->toPlainText(); });
    rows->addWidget(m_body);

    m_photoRow = new QWidget(list);
    m_photoRow->setObjectName(QStringLiteral("trip-surface-photos"));
    auto *flow = new FlowLayout(m_photoRow, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(m_photoRow);

    m_save = new BusySaveButton(QStringLiteral("trip-surface-save"), list);
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(save()); });
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(m_save);
    rows->addLayout(saveRow);
    finishTripPageColumn(this, column, QStringLiteral("trip-surface-column"));

    // Connected before loadExisting starts, so a change it reports isn't missed. The first draw
    // comes in between and shows the page without waiting for the load.
    connect(m_state, &SurfaceEditorState::changed, this, &TripSurfaceEditorPage::refresh);
    changeEvent(nullptr);
    runDetached(m_state->loadExisting());
}

void TripSurfaceEditorPage::changeEvent(QEvent *event)
{
    if (!event || event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        // A list built by rebuildPhotos has at least two entries, so an empty one can't match and
        // the tiles are made again with the new language and colours.
        m_shownPhotos.clear();
        refresh();
    }
    if (event)
        QWidget::changeEvent(event);
}

void TripSurfaceEditorPage::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_barTitle->setText(UiCopy::t("tripAddSurface"));
    // Like the dossier's bar title, its colour through a style sheet: the
    // page bar's style sheet would win over a palette.
    m_barTitle->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
    const std::optional<QString> &error = m_state->error();
    // The label is hidden without an error, so it leaves no gap above the title.
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    setTextColor(m_error, QColor(0xD3, 0x2F, 0x2F));
    m_title->setLabel(UiCopy::t("tripMomentTitle"));
    m_title->edit()->setAccessibleName(UiCopy::t("tripMomentTitle"));
    m_whenTitle->setText(UiCopy::t("tripMomentWhen"));
    setTextColor(m_whenTitle, surfaces.mutedInk);
    const QDateTime &when = m_state->when();
    m_whenValue->setText(formatDate(when.date()) + QLatin1Char(' ') + formatTime(when.time(), true));
    setTextColor(m_whenValue, surfaces.ink);
    m_when->setAccessibleName(UiCopy::t("tripMomentWhen"));
    m_when->setAccessibleDescription(m_whenValue->text());
    m_bodyLabel->setText(UiCopy::t("tripMomentBody"));
    setTextColor(m_bodyLabel, surfaces.mutedInk);
    m_body->setAccessibleName(UiCopy::t("tripMomentBody"));
    m_save->setTexts(UiCopy::t("save"), UiCopy::t("busy"));
    m_save->setAccessibleName(UiCopy::t("save"));
    m_save->setBusy(m_state->busy());
    rebuildPhotos();
}

void TripSurfaceEditorPage::rebuildPhotos()
{
    const bool busy = m_state->busy();
    // Describes what the tiles show, for example idle, free, s:12, n:3. Busy and picking belong in
    // it because buttons are enabled or disabled only when they are built. The prefixes keep a
    // stored photo with id 3 apart from a new one with key 3.
    QStringList shown{busy ? QStringLiteral("busy") : QStringLiteral("idle"),
        m_picking ? QStringLiteral("picking") : QStringLiteral("free")};
    for (const DiveMediaItem &item : m_state->stored())
        shown.append(QStringLiteral("s:") + item.id);
    for (const SurfacePhoto &photo : m_state->photos())
        shown.append(QStringLiteral("n:") + QString::number(photo.key));
    // refresh runs on each state change; without this return, unrelated changes would rebuild the
    // thumbnails as well.
    if (shown == m_shownPhotos)
        return;
    m_shownPhotos = shown;

    QLayout *flow = m_photoRow->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        // Deleted later, not at once: removing a photo can lead here from the click of a button
        // inside the tile being removed.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const std::optional<QString> token = m_session.accessToken;
    for (const DiveMediaItem &item : m_state->stored()) {
        // The thumbnail widget takes a LogbookMedia, so the stored item is copied into one field
        // by field. The scan status is a fixed word here and isn't read from the item.
        LogbookMedia media;
        media.id = item.id;
        media.contentType = item.contentType;
        media.scanStatus = QStringLiteral("pending");
        media.url = item.url;
        media.bytes = item.bytes;
        auto *thumb = new LibraryMediaThumb(
            media, m_api, token, kSurfaceThumb, kSurfaceThumb, kSurfaceThumb, QStringLiteral("thumb"));
        thumb->setObjectName(QStringLiteral("trip-surface-existing-") + item.id);
        thumb->setAccessibleName(UiCopy::t("photo"));
        const QString id = item.id;
        flow->addWidget(removableTile(thumb, QStringLiteral("trip-surface-existing-remove-") + id, !busy,
            [this, id] { runDetached(m_state->removeStored(id)); }));
    }
    const QList<SurfacePhoto> &photos = m_state->photos();
    for (qsizetype i = 0; i < photos.size(); ++i) {
        auto *thumb = new BytesThumb(photos[i].bytes, false, kSurfaceThumb, kSurfaceThumb, kSurfaceThumb, kCorner);
        thumb->setObjectName(QStringLiteral("trip-surface-thumb-") + QString::number(i));
        thumb->setAccessibleName(UiCopy::t("photo"));
        // Removal goes by position, while the comparison above goes by key. Taking index 0 from
        // keys 1, 2, 3 leaves 2, 3; the list differs, so the next rebuild gives the remaining
        // tiles the indexes 0 and 1.
        const int index = int(i);
        // While a save sends the photos none can be taken out.
        flow->addWidget(removableTile(thumb, QStringLiteral("trip-surface-thumb-remove-") + QString::number(i), !busy,
            [this, index] { m_state->removePhoto(index); }));
    }
    const int count = m_state->photoCount();
    auto *add = new SatelliteChip(
        QString::number(count) + QStringLiteral("/") + QString::number(SurfaceEditorState::maxPhotos));
    add->setObjectName(QStringLiteral("trip-surface-add-photo"));
    add->setIcon(MaterialIcon::addAPhoto);
    add->setSelected(true);
    add->setAccessibleName(UiCopy::t("addPhotos"));
    // The same three conditions that pickPhotos tests at its start, so the chip looks enabled just
    // when a tap would open the picker.
    add->setChipEnabled(count < SurfaceEditorState::maxPhotos && !m_picking && !busy);
    add->setOnTap([this] { runDetached(pickPhotos()); });
    flow->addWidget(add);
}

QCoro::Task<void> TripSurfaceEditorPage::pickWhen()
{
    QPointer<TripSurfaceEditorPage> self(this);
    const QDateTime current = m_state->when();
    const QDate first(1990, 1, 1);
    // 14 days are 1,209,600 seconds, added to the time of the tap: on 20 March the last day
    // offered is 3 April.
    const QDate last = QDateTime::currentDateTime().addSecs(14 * 24 * 3600).date();
    const std::optional<QDate> day = co_await pickDate(this, current.date(), first, last);
    if (!self || !day)
        co_return;
    // Seconds are dropped for the picker: 14:35:48 is offered as 14:35.
    const QTime shown(current.time().hour(), current.time().minute());
    // Leaving the time picker without a choice doesn't undo the day: the empty time goes to the
    // state along with it. Leaving the date picker ends everything.
    const std::optional<QTime> time = co_await pickTime(this, shown);
    if (!self)
        co_return;
    m_state->pickWhen(*day, time);
}

QCoro::Task<void> TripSurfaceEditorPage::pickPhotos()
{
    if (m_picking || m_state->busy() || m_state->photoCount() >= SurfaceEditorState::maxPhotos)
        co_return;
    QPointer<TripSurfaceEditorPage> self(this);
    // Set before the wait, so a second tap returns at the check above instead of opening another
    // picker. The flag belongs to the page and not to the state, so no signal follows and the
    // tiles are rebuilt by hand.
    m_picking = true;
    rebuildPhotos();
    QList<PickedImageFile> picked;
    // An exception must not leave this coroutine here, or m_picking would stay true and the add
    // chip would remain disabled.
    try {
        picked = co_await pickImages(this, false, true);
    } catch (...) {
        // A picker that fails adds nothing and says nothing.
    }
    if (!self)
        co_return;
    QList<SurfacePhoto> photos;
    for (PickedImageFile &file : picked)
        photos.append({.bytes = std::move(file.bytes), .filename = file.filename, .contentType = file.contentType});
    // Cleared before the photos are added, because a rebuild started by the state would otherwise
    // still draw the chip as disabled.
    m_picking = false;
    m_state->addPhotos(std::move(photos));
    // Needed when nothing was picked, since the chip has to come back even then. If the state has
    // already caused a rebuild, the comparison makes this call return early.
    rebuildPhotos();
}

QCoro::Task<void> TripSurfaceEditorPage::save()
{
    QPointer<TripSurfaceEditorPage> self(this);
    // Without a moment the page stays open with its contents, and refresh shows any error the
    // state holds.
    const std::optional<TripMoment> saved = co_await m_state->save();
    if (!self || !saved)
        co_return;
    // The result is wrapped as a TripMoment, the type that showTripSurfaceEditor waits for.
    OverlayHost::close(this, QVariant::fromValue(*saved));
}

QCoro::Task<std::optional<TripMoment>> showTripSurfaceEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip, SurfaceEditorOptions options)
{
    // The context serves only to find the host. Without one no page is created, and the caller
    // gets the same empty result as when nothing was saved.
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return std::nullopt;
    auto *page = new TripSurfaceEditorPage(api, std::move(session), std::move(trip), std::move(options));
    co_return co_await host->push<TripMoment>(page, overlayGlassOptions());
}
