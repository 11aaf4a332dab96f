/*
 * Shows one trip with its header, map, journal and, on the diver's own trips, its actions and
 * sharing section. Data flows one way: a load replaces the trip or the moments, recompute derives
 * m_values from them, and refresh writes everything to the widgets. Loads are numbered, so an
 * answer that belongs to an earlier load is dropped. Actions that change the trip on the server
 * emit tripChanged and then load again, while the share state carries the busy flag that keeps
 * assigning, detaching and adding moments from overlapping.
 */
#include "features/catalog/trip_dossier_page.h"

#include "api/catalog_group_calls.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/trip_journal_calls.h"
#include "data/format.h"
#include "data/run_detached.h"
#include "features/catalog/catalog_group_editor.h"
#include "features/catalog/state/trip_journal_values.h"
#include "features/catalog/state/trip_share_state.h"
#include "features/catalog/trip_dive_picker.h"
#include "features/catalog/trip_journal.h"
#include "features/catalog/trip_moment_page.h"
#include "features/catalog/trip_share_section.h"
#include "features/catalog/trip_surface_editor.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/editor_sheet.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/satellite_chip.h"
#include "widgets/trip_map_preview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The glyph TripBadge draws, as a code point of the icon font that materialIconFont gives.
constexpr char16_t kSailing = 0xe502;
// Height of the trip map in pixels.
constexpr int kDossierMapHeight = 220;

// The square badge beside the trip's name.
class TripBadge : public QWidget
{
public:
    explicit TripBadge(QWidget *parent)
        : QWidget(parent)
    {
        // A fixed square, so the layout beside a long, wrapped name cannot stretch the badge.
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kTeal;
        fill.setAlphaF(0.16f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        painter.setFont(materialIconFont(24));
        painter.setPen(kTeal);
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(kSailing)));
    }
};

// A fully rounded count pill: teal at 12 % behind bold teal text.
class Pill : public QLabel
{
public:
    explicit Pill(QWidget *parent)
        : QLabel(parent)
    {
        setContentsMargins(10, 4, 10, 4);
        setTextFormat(Qt::PlainText);
        QFont bold = font();
        bold.setPixelSize(12);
        bold.setWeight(QFont::Bold);
        setFont(bold);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, kDarkTeal);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter lives in a block of its own: it must have ended before
            // QLabel::paintEvent opens another on the same widget, as a widget takes one active
            // painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor back = kTeal;
            back.setAlphaF(0.12f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(back);
            // A radius of half the height makes both ends half circles at whatever height the font
            // gives the label.
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        QLabel::paintEvent(event);
    }
};

// Makes an empty pill; its text comes from refresh, which runs again when the language changes.
QLabel *dossierPill(const QString &key, QWidget *parent)
{
    auto *label = new Pill(parent);
    label->setObjectName(key);
    return label;
}

} // namespace

// Members are initialised in the order the class declares them. m_openedWith and m_readOnly read
// trip, so they must be declared before m_trip, which moves it away, and m_dives before
// m_diveIndex, which is built from it.
TripDossierPage::TripDossierPage(HttpKestrovaneApi &api, Session session, CatalogGroup trip, QList<DiveListItem> dives,
    ShellDestinations *destinations, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_destinations(destinations)
    , m_openedWith(trip)
    , m_readOnly(trip.shared)
    , m_trip(std::move(trip))
    , m_dives(std::move(dives))
    , m_diveIndex(tripDiveIndex(m_dives))
{
    setObjectName(QStringLiteral("trip-dossier-page"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Gives the first refresh values to show from the trip and the dives alone, as no moments have
    // been read yet.
    recompute();
    if (!m_readOnly) {
        // A shared trip has no share state, so m_share stays null there and the rest of the page
        // checks for it or for m_readOnly.
        m_share = new TripShareState(m_api, m_session, m_trip.id, this);
        // A viewer added or removed in the share state thereby reloads the whole page, not just
        // the viewers.
        m_share->setReload([this]() { return load(); });
        connect(m_share, &TripShareState::changed, this, [this] {
            // changed() also comes for a new link or new viewers; this handler takes only the busy
            // flag from it and leaves the rest of the page as it is.
            const bool busy = m_share->busy();
            if (m_assign)
                m_assign->setChipEnabled(!busy);
            if (m_addSurface)
                m_addSurface->setChipEnabled(!busy);
            if (m_journal)
                m_journal->setBusy(busy);
        });
    }

    QList<QWidget *> actions;
    // A shared trip is another diver's: it is never offered for editing.
    if (!m_readOnly) {
        m_edit = new IconButton(MaterialIcon::edit, 8);
        m_edit->setObjectName(QStringLiteral("trip-dossier-edit"));
        m_edit->setCursor(Qt::PointingHandCursor);
        connect(m_edit, &QAbstractButton::clicked, this, [this] { runDetached(edit()); });
        actions.append(m_edit);
    }
    const TripPageColumn column
        = tripPageColumn(QStringLiteral("trip-dossier-title"), QStringLiteral("trip-dossier-scroll"), actions);
    m_barTitle = column.title;
    QWidget *list = column.list;
    QVBoxLayout *rows = column.rows;
    m_errorLabel = new QLabel(list);
    m_errorLabel->setObjectName(QStringLiteral("trip-dossier-error"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    rows->addWidget(m_errorLabel);
    rows->addWidget(buildHeader());
    // Starts without pins or centre; refreshMap hands both over once there are moments.
    m_map = new TripMapPreview({}, kDossierMapHeight, std::nullopt, std::nullopt, &m_api, token(), list);
    m_map->setObjectName(QStringLiteral("trip-dossier-map"));
    rows->addWidget(m_map);
    // The journal's actions and the sharing section of the diver's own trips
    // keep their places here.
    if (!m_readOnly)
        rows->addWidget(buildActions());
    auto *loadingRow = new QWidget(list);
    loadingRow->setObjectName(QStringLiteral("trip-dossier-body-loading"));
    auto *loadingLayout = new QHBoxLayout(loadingRow);
    loadingLayout->setContentsMargins(0, 16, 0, 16);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new BusySpinner(28, 3, kTeal, loadingRow));
    loadingLayout->addStretch(1);
    m_bodyLoading = loadingRow;
    rows->addWidget(loadingRow);
    m_journal = new TripJournal(m_api, token(), m_readOnly, list);
    connect(m_journal, &TripJournal::dayChosen, this, &TripDossierPage::selectDay);
    connect(m_journal, &TripJournal::momentOpened, this, [this](const QString &momentId) {
        // The journal names a moment by its id, which is looked up in the moments held now; an id
        // that a reload has removed opens nothing.
        for (const TripMoment &moment : std::as_const(m_moments)) {
            if (moment.id == momentId) {
                runDetached(openMoment(moment));
                return;
            }
        }
    });
    connect(
        m_journal, &TripJournal::detachRequested, this, [this](const QString &diveId) { runDetached(detach(diveId)); });
    rows->addWidget(m_journal);
    if (!m_readOnly) {
        rows->addSpacing(4); // 16 before the sharing section
        // Works on the same share state as the page, so the section and the page's chips go by one
        // busy flag.
        m_shareSection = new TripShareSection(m_api, m_session, m_share, m_destinations, list);
        rows->addWidget(m_shareSection);
    }
    finishTripPageColumn(this, column, QStringLiteral("trip-dossier-column"));

    // A null event stands for the first fill. It has to come after the widgets are built, since
    // refresh writes to them without checking most of them.
    changeEvent(nullptr);
    // Runs on its own after the constructor returns; up to its first await it has already put the
    // page into its loading state.
    runDetached(load());
}

// Builds the header without texts, except for the style and names that never change; refresh fills
// it in and hides what has nothing to show. The returned panel has no parent until the caller adds
// it to a layout.
QWidget *TripDossierPage::buildHeader()
{
    auto *hero = new GlassPanel(12);
    hero->setObjectName(QStringLiteral("trip-dossier-hero"));
    hero->setRadii(CornerRadii::all(18));
    hero->setPadding(QMargins(16, 14, 16, 14));
    auto *column = new QVBoxLayout(hero);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new TripBadge(hero), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = new QLabel(hero);
    m_name->setObjectName(QStringLiteral("trip-dossier-name"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    QFont nameFont = m_name->font();
    nameFont.setPixelSize(18);
    nameFont.setWeight(QFont::ExtraBold);
    m_name->setFont(nameFont);
    names->addWidget(m_name);
    m_range = new QLabel(hero);
    m_range->setObjectName(QStringLiteral("trip-dossier-range"));
    m_range->setTextFormat(Qt::PlainText);
    QFont rangeFont = m_range->font();
    rangeFont.setPixelSize(13);
    m_range->setFont(rangeFont);
    names->addWidget(m_range);
    top->addLayout(names, 1);
    column->addLayout(top);

    auto *pills = new QWidget(hero);
    auto *flow = new FlowLayout(pills, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_divesPill = dossierPill(QStringLiteral("trip-dossier-dives"), pills);
    m_sitesPill = dossierPill(QStringLiteral("trip-dossier-sites"), pills);
    m_daysPill = dossierPill(QStringLiteral("trip-dossier-days"), pills);
    flow->addWidget(m_divesPill);
    flow->addWidget(m_sitesPill);
    flow->addWidget(m_daysPill);
    column->addWidget(pills);

    // Exists on shared trips only, so refresh checks the pointer before it writes the text.
    if (m_readOnly) {
        m_readOnlyNote = new QLabel(hero);
        m_readOnlyNote->setObjectName(QStringLiteral("trip-dossier-read-only"));
        m_readOnlyNote->setWordWrap(true);
        column->addWidget(m_readOnlyNote);
    }

    m_slideshow = new QPushButton(hero);
    m_slideshow->setObjectName(QStringLiteral("trip-dossier-slideshow"));
    m_slideshow->setCursor(Qt::PointingHandCursor);
    m_slideshow->setMinimumHeight(36);
    m_slideshow->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; "
                                              "border-radius: 18px; padding: 0 16px; font-weight: 600; }"
                                              "QPushButton:disabled { color: rgba(127, 127, 127, 160); "
                                              "border-color: rgba(127, 127, 127, 120); }")
                                   .arg(kTeal.name()));
    connect(m_slideshow, &QPushButton::clicked, this, [this] { runDetached(openSlideshow()); });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_slideshow);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    return hero;
}

// Called for the diver's own trips only. The chips and hints made here exist together or not at
// all, which lets refresh test one of them for the whole group.
QWidget *TripDossierPage::buildActions()
{
    // Talking about the trip, assigning dives and adding a moment above water,
    // with a hint under them for a trip without dives or such moments.
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("trip-journal-actions"));
    auto *column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *chips = new QWidget(actions);
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto chip = [chips, flow](const char *key, char16_t icon) {
        auto *made = new SatelliteChip(QString(), chips);
        made->setObjectName(QString::fromLatin1(key));
        made->setIcon(icon);
        made->setSelected(true);
        flow->addWidget(made);
        return made;
    };
    m_talk = chip("trip-talk", MaterialIcon::chatBubbleOutline);
    m_talk->setOnTap([this] {
        // The sharing section is built after the chips, so it is looked up at the tap and not when
        // the chip is made.
        if (m_shareSection)
            runDetached(m_shareSection->talk());
    });
    m_assign = chip("trip-dossier-assign", MaterialIcon::link);
    m_assign->setOnTap([this] { runDetached(assign()); });
    m_addSurface = chip("trip-journal-add-surface", MaterialIcon::wbSunny);
    m_addSurface->setOnTap([this] { runDetached(addSurface()); });
    column->addWidget(chips);
    // Both hints are made without text and in the order of the calls below; refresh sets their
    // words and decides which are seen.
    const auto hint = [actions, column](const char *key) {
        auto *label = new QLabel(actions);
        label->setObjectName(QString::fromLatin1(key));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setContentsMargins(0, 10, 0, 0);
        QFont font = label->font();
        font.setPixelSize(13);
        label->setFont(font);
        column->addWidget(label);
        return label;
    };
    m_emptyAssign = hint("trip-dossier-empty");
    m_emptySurface = hint("trip-journal-empty-surface");
    return actions;
}

const std::optional<TripJournalLink> &TripDossierPage::journalLink() const
{
    // The function returns a reference, so the answer for a shared trip must be an object that
    // lasts; a temporary would be gone before the caller could read it.
    static const std::optional<TripJournalLink> none;
    return m_share ? m_share->link() : none;
}

const QList<TripViewer> &TripDossierPage::viewers() const
{
    // A lasting empty list, needed for the same reason as in journalLink.
    static const QList<TripViewer> none;
    return m_share ? m_share->viewers() : none;
}

std::optional<QString> TripDossierPage::token() const
{
    // An empty token counts as not signed in, just as in TripShareState.
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        return std::nullopt;
    return m_session.accessToken;
}

// Has to run after every change of m_trip, m_dives, m_diveIndex or m_moments and before the next
// refresh: momentDay is read by position in m_moments, so values from an older list would put
// moments on wrong days.
void TripDossierPage::recompute()
{
    m_values = tripDossierValues(m_trip, m_dives, m_diveIndex, m_moments);
}

// Without a share state, as on a shared trip, the page is never busy.
bool TripDossierPage::busy() const
{
    return m_share && m_share->busy();
}

void TripDossierPage::setBusy(bool busy)
{
    // Goes through the share state, whose changed() then greys or frees the chips and the journal;
    // on a shared trip it does nothing.
    if (m_share)
        m_share->setBusy(busy);
}

void TripDossierPage::snack(const QString &text)
{
    // A text is dropped when the page has no overlay host to show it.
    if (OverlayHost *host = OverlayHost::of(this))
        host->showToast({.text = text, .key = QStringLiteral("trip-dossier-snack")});
}

void TripDossierPage::selectDay(int index)
{
    // The index comes from the journal and is checked against the days held now; one outside them
    // leaves the selection alone.
    if (index < 0 || index >= m_values.journalDays.size())
        return;
    if (index != m_selectedDay) {
        m_selectedDay = index;
        // Only the map and the journal depend on the chosen day, so the rest of the page is not
        // refreshed.
        refreshMap();
        m_journal->setJournal(m_values, m_moments, m_values.members, m_selectedDay);
    }
    // Also runs for the day already selected, so choosing it again brings it back into view.
    m_journal->reveal(index);
}

QString TripDossierPage::rangeLabel() const
{
    const auto &[earliest, latest] = m_values.span;
    if (!earliest)
        return {};
    const QString from = formatDate(earliest->toLocalTime().date());
    // Counts calendar days, not hours: 23:00 on 9 October to 01:00 on 10 October, local time, is
    // two days and shows as a range, while 08:00 to 20:00 on one day shows a single date.
    if (!latest || tripSpanDays(*earliest, *latest) == 1)
        return from;
    return UiCopy::t("slideshowTitleRange", {{"from", from}, {"to", formatDate(latest->toLocalTime().date())}});
}

void TripDossierPage::changeEvent(QEvent *event)
{
    // Texts and colours are set by hand in refresh, so a new language or palette needs it to run
    // again.
    if (!event || event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
    // The constructor's call passes null, which must not reach QWidget.
    if (event)
        QWidget::changeEvent(event);
}

// Writes the present state to every part of the page and can be called after any change. It
// computes no trip values itself, so recompute has to come first when the data has changed.
void TripDossierPage::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const QString ink = QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb));
    const QString muted = QStringLiteral("color: %1;").arg(surfaces.mutedInk.name(QColor::HexArgb));
    m_barTitle->setText(m_trip.name);
    m_barTitle->setStyleSheet(ink);
    if (m_edit) {
        m_edit->setToolTip(UiCopy::t("editTrip"));
        m_edit->setAccessibleName(UiCopy::t("editTrip"));
    }
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setStyleSheet(muted);
    m_errorLabel->setVisible(m_error.has_value());
    m_name->setText(m_trip.name);
    m_name->setStyleSheet(ink);
    const QString range = rangeLabel();
    m_range->setText(range);
    m_range->setStyleSheet(muted);
    m_range->setVisible(!range.isEmpty());
    m_divesPill->setText(diveCountText(m_values.diveCount));
    // Exactly 1 takes the singular text; 0 and 4 both take the plural one with the number filled
    // in.
    const auto counted = [](qint64 count, const char *one, const char *many) {
        return count == 1 ? UiCopy::t(one) : UiCopy::t(many, {{"count", QString::number(count)}});
    };
    m_sitesPill->setText(counted(m_values.siteCount, "tripSitesCountOne", "tripSitesCount"));
    m_daysPill->setText(counted(m_values.dayCount, "tripDaysCountOne", "tripDaysCount"));
    // Stated dates alone can give a day count, but the pill shows only when the trip has member
    // dives, even if its record counts some.
    m_daysPill->setVisible(!m_values.members.isEmpty());
    if (m_readOnlyNote) {
        m_readOnlyNote->setText(UiCopy::t("tripReadOnly"));
        m_readOnlyNote->setStyleSheet(muted);
    }
    // Stands for all the chips and hints of buildActions. They are made under the same condition
    // as m_share, which is why m_share is used here unchecked.
    if (m_addSurface) {
        const auto label = [](SatelliteChip *chip, const char *key) {
            chip->setLabel(UiCopy::t(key));
            chip->setAccessibleName(UiCopy::t(key));
        };
        label(m_talk, "tripTalk");
        label(m_assign, "tripAssignDives");
        label(m_addSurface, "tripAddSurface");
        // Set here as well because the handler of changed() runs only when something changes, not
        // on an ordinary refresh.
        m_assign->setChipEnabled(!m_share->busy());
        m_addSurface->setChipEnabled(!m_share->busy());
        m_emptyAssign->setText(UiCopy::t("tripEmptyAssign"));
        m_emptyAssign->setStyleSheet(muted);
        m_emptyAssign->setVisible(m_values.members.isEmpty());
        // The dives hint looks at the members and this one at the moments, so both can be seen at
        // once on a new trip.
        const bool anySurface = std::any_of(
            m_moments.cbegin(), m_moments.cend(), [](const TripMoment &moment) { return moment.isSurface(); });
        m_emptySurface->setText(UiCopy::t("tripEmptySurface"));
        m_emptySurface->setStyleSheet(muted);
        m_emptySurface->setVisible(!anySurface);
    }
    m_slideshow->setText(UiCopy::t("tripOpenDiashow"));
    m_slideshow->setIcon(materialIcon(MaterialIcon::slideshow, kTeal, 18));
    m_slideshow->setAccessibleName(UiCopy::t("tripOpenDiashow"));
    // The same two conditions are checked again in openSlideshow.
    m_slideshow->setEnabled(m_values.diveCount != 0 && !m_readOnly);
    // The spinner shows only while there are no moments to see; a reload of a filled journal
    // leaves the old rows standing until the new ones arrive.
    const bool bodyLoading = m_loading && m_moments.isEmpty();
    m_bodyLoading->setVisible(bodyLoading);
    m_journal->setJournal(m_values, m_moments, m_values.members, m_selectedDay);
    m_journal->setBusy(busy());
    // Comes after setJournal so that hiding has the last word and the spinner stands alone.
    if (bodyLoading)
        m_journal->setVisible(false);
    refreshMap();
}

// Hands the map a pin for each moment with a position, marks those of the selected day and centres
// on the first of them.
void TripDossierPage::refreshMap()
{
    const bool haveDays = !m_values.journalDays.isEmpty();
    // Keeps the day within the list: a selected day 4 with only 3 days left reads as 2. Without
    // days it is -1 and no pin counts as selected.
    const int day = haveDays ? std::min<int>(m_selectedDay, int(m_values.journalDays.size()) - 1) : -1;
    QList<TripMapPin> pins;
    std::optional<double> centreLatitude;
    std::optional<double> centreLongitude;
    for (qsizetype i = 0; i < m_moments.size(); ++i) {
        const TripMoment &moment = m_moments[i];
        // Half a position is no position; such a moment gets no pin but stays in the journal.
        if (!moment.latitude || !moment.longitude)
            continue;
        TripMapPin pin;
        pin.latitude = *moment.latitude;
        pin.longitude = *moment.longitude;
        pin.kind = moment.kind;
        // momentDay is read by the moment's own position, so moments skipped above do not shift
        // the later ones.
        pin.onSelectedDay = haveDays && m_values.momentDay.value(i, -1) == day;
        pin.coverUrl = moment.coverUrl;
        // Only the first pin of the selected day sets the centre. If that day has no position, the
        // centre stays empty and the map gets the pins alone.
        if (pin.onSelectedDay && !centreLatitude) {
            centreLatitude = pin.latitude;
            centreLongitude = pin.longitude;
        }
        pins.append(pin);
    }
    m_map->setInputs(std::move(pins), centreLatitude, centreLongitude);
}

// Reads the trip record, the sharing data and the moments side by side. Whoever awaits it waits
// for the moments only; the record and the sharing data may arrive later.
QCoro::Task<void> TripDossierPage::load()
{
    // Each load takes the next number. If load 5 starts while load 4 still waits, load 4 finds
    // m_generation at 5 when its answer comes and leaves the page alone.
    const quint64 generation = ++m_generation;
    const std::optional<QString> access = token();
    // Without a token nothing is requested: the page keeps the trip it was opened with and says
    // why.
    if (!access) {
        m_loading = false;
        m_error = UiCopy::t("notSignedIn");
        refresh();
        co_return;
    }
    m_loading = true;
    m_error.reset();
    // Shows the loading state and clears an old error before the first request is awaited.
    refresh();
    // A copy, because refreshTrip may replace m_trip while the requests here are still running.
    const QString tripId = m_trip.id;
    QPointer<TripDossierPage> self(this);
    try {
        // Detached, so a slow trip list holds up neither the moments nor the callers of load. It
        // gets this load's number to check its own answer by.
        runDetached(refreshTrip(generation, *access, tripId));
        if (!m_readOnly)
            runDetached(loadShare(generation, *access, tripId));
        QList<TripMoment> moments;
        // A failed read is caught here and goes on with no moments, so it does not set the page's
        // error text.
        try {
            moments = (co_await listTripMoments(m_api, *access, tripId)).items;
        } catch (...) {
            // An unreadable journal shows as an empty one.
        }
        // The pointer is tested first, since m_generation may only be read while the page still
        // exists.
        if (!self || generation != m_generation)
            co_return;
        m_moments = std::move(moments);
        recompute();
        // Checked against the new days, so it has to follow recompute. A selected day 3 with 3
        // days left (0 to 2) goes back to 0; with no days at all the test holds too, and the
        // reveal below is skipped.
        const bool dayGone = m_selectedDay >= m_values.journalDays.size();
        if (dayGone)
            m_selectedDay = 0;
        m_loading = false;
        refresh();
        // The strips still stand where the day that went was: the first day,
        // now selected, comes into view.
        if (dayGone && !m_values.journalDays.isEmpty())
            m_journal->reveal(0);
    } catch (const std::exception &failure) {
        if (!self || generation != m_generation)
            co_return;
        m_error = humanizeApiError(failure);
        m_loading = false;
        refresh();
    }
}

// Fetches the catalog groups anew and takes over the record of this trip, so that a changed name
// or changed dates reach the header.
QCoro::Task<void> TripDossierPage::refreshTrip(quint64 generation, QString token, QString tripId)
{
    QPointer<TripDossierPage> self(this);
    try {
        const QList<CatalogGroup> groups = co_await m_api.listCatalogGroups(std::move(token));
        if (!self || generation != m_generation)
            co_return;
        // Begins with the record held now, so a trip that the list does not contain keeps what the
        // page already shows.
        CatalogGroup found = m_trip;
        for (const CatalogGroup &group : groups) {
            if (group.id == tripId && group.isTrip()) {
                found = group;
                break;
            }
        }
        // The shared flag stays the one the page was opened with: m_readOnly and the widgets built
        // from it are fixed in the constructor and must agree with the record.
        m_trip = found.withShared(m_openedWith.shared);
        // The span and the counts depend on the trip's stated days and its own dive count.
        recompute();
        refresh();
    } catch (...) {
        // The header keeps the record it has.
    }
}

// Has no try of its own because TripShareState::load turns failed reads into empty values.
QCoro::Task<void> TripDossierPage::loadShare(quint64 generation, QString token, QString tripId)
{
    QPointer<TripDossierPage> self(this);
    auto loaded = co_await TripShareState::load(m_api, std::move(token), std::move(tripId));
    if (!self || generation != m_generation || !m_share)
        co_return;
    // Emits changed(), through which the new link and viewers are announced.
    m_share->apply(std::move(loaded.first), std::move(loaded.second));
}

// Opens the trip editor and reloads when something was saved. The read-only check repeats what the
// missing edit button already ensures.
QCoro::Task<void> TripDossierPage::edit()
{
    if (m_readOnly)
        co_return;
    QPointer<TripDossierPage> self(this);
    const bool saved = co_await showTripEditorPage(this, m_api, m_session, m_trip);
    if (!self || !saved)
        co_return;
    // Sent before the reload, so the change is known even if the page is closed while the load
    // still runs.
    emit tripChanged();
    co_await load();
}

QCoro::Task<void> TripDossierPage::openSlideshow()
{
    if (m_readOnly || m_values.diveCount == 0)
        co_return;
    // Destinations handed to the page go first; otherwise they are looked up from the widget, and
    // without any the button does nothing.
    ShellDestinations *destinations = m_destinations ? m_destinations : ShellDestinations::of(this);
    if (!destinations)
        co_return;
    SlideshowSelection selection;
    selection.tripId = m_trip.id;
    selection.title = m_trip.name;
    selection.skipToShots = true;
    co_await destinations->openSlideshowWizard(this, m_api, m_session, selection);
}

// Opens the editor for a moment above water, prefilled from the selected day. On a trip without
// journal days the options keep their defaults.
QCoro::Task<void> TripDossierPage::addSurface()
{
    if (m_readOnly || busy())
        co_return;
    SurfaceEditorOptions options;
    const QList<QDate> &days = m_values.journalDays;
    if (!days.isEmpty()) {
        // Keeps the index inside the list before it is used to read days.
        const int day = std::clamp(m_selectedDay, 0, int(days.size()) - 1);
        // Local midnight of the selected day, matching the journal's days, which are local
        // calendar days.
        options.initialWhen = QDateTime(days[day], QTime(0, 0));
        // The day's first moment with a position lends it to the new one.
        for (qsizetype i = 0; i < m_moments.size(); ++i) {
            const TripMoment &moment = m_moments[i];
            if (m_values.momentDay.value(i, -1) == day && moment.latitude && moment.longitude) {
                options.latitude = moment.latitude;
                options.longitude = moment.longitude;
                break;
            }
        }
    }
    QPointer<TripDossierPage> self(this);
    const std::optional<TripMoment> saved = co_await showTripSurfaceEditor(this, m_api, m_session, m_trip, options);
    if (!self || !saved)
        co_return;
    emit tripChanged();
    co_await load();
}

// Offers the dives that are not in this trip and files the picked ones into it. The page counts as
// busy only from the moment the request starts, not while the picker is open.
QCoro::Task<void> TripDossierPage::assign()
{
    const std::optional<QString> access = token();
    if (m_readOnly || busy() || !access)
        co_return;
    QPointer<TripDossierPage> self(this);
    QList<DiveListItem> candidates = tripAssignCandidates(m_dives, m_trip.id);
    if (candidates.isEmpty()) {
        // The page was given no dives, or only this trip's: the diver's newest 200.
        try {
            DiveListResult fetched = co_await m_api.listDives(*access, 200, 0);
            if (!self)
                co_return;
            m_dives = std::move(fetched.items);
            // The index holds positions in m_dives, so it must be rebuilt with the list; recompute
            // then looks the moments' dives up in the new one.
            m_diveIndex = tripDiveIndex(m_dives);
            recompute();
            refresh();
        } catch (const std::exception &failure) {
            if (self)
                snack(humanizeApiError(failure));
            co_return;
        }
        candidates = tripAssignCandidates(m_dives, m_trip.id);
    }
    // Reached with an empty list only after the fetch above, when it too brought no dive from
    // outside this trip.
    if (candidates.isEmpty()) {
        snack(UiCopy::t("tripNoDivesToAssign"));
        co_return;
    }
    const QString title = UiCopy::t("tripPickDives");
    const std::optional<QStringList> picked = co_await pickTripDives(this, title, candidates);
    if (!self || !picked || picked->isEmpty())
        co_return;
    // Set only after the checks on self and the picked ids, so no early return leaves the page
    // busy.
    setBusy(true);
    const QString tripId = m_trip.id;
    try {
        co_await assignDivesToTrip(m_api, *access, *picked, tripId);
        if (self) {
            emit tripChanged();
            // Awaited before the flag is cleared, so the chips stay disabled until the moments
            // have been read again.
            co_await load();
        }
    } catch (const std::exception &failure) {
        if (self)
            snack(humanizeApiError(failure));
    }
    // After the try, so success and failure both free the page, provided it still exists.
    if (self)
        setBusy(false);
}

// Takes one dive out of the trip, in the same order as assign: busy, request, tripChanged, reload,
// free. An empty id sends nothing.
QCoro::Task<void> TripDossierPage::detach(QString diveId)
{
    const std::optional<QString> access = token();
    if (diveId.isEmpty() || m_readOnly || busy() || !access)
        co_return;
    QPointer<TripDossierPage> self(this);
    setBusy(true);
    const QStringList ids{diveId};
    const QString tripId = m_trip.id;
    try {
        co_await detachDivesFromTrip(m_api, *access, ids, tripId);
        if (self) {
            emit tripChanged();
            co_await load();
        }
    } catch (const std::exception &failure) {
        if (self)
            snack(humanizeApiError(failure));
    }
    if (self)
        setBusy(false);
}

// Takes the moment by value, as a reload may replace m_moments while its page is open.
QCoro::Task<void> TripDossierPage::openMoment(TripMoment moment)
{
    QPointer<TripDossierPage> self(this);
    // Hearts and comments change no moment, so they reload nothing: the row
    // takes the counts the moment page shows.
    const std::function<void(const TripMoment &)> onSocial = [self](const TripMoment &shown) {
        if (self)
            self->applySocial(shown);
    };
    ShellDestinations *destinations = m_destinations ? m_destinations : ShellDestinations::of(this);
    const bool changed
        = co_await showTripMomentPage(this, m_api, std::move(moment), m_session, m_trip, onSocial, destinations);
    if (!self || !changed)
        co_return;
    // Reached only when the moment page reports a change; the counts that came through onSocial
    // are already in the row by then.
    emit tripChanged();
    co_await load();
}

// Copies the social counts and the viewer's own reaction into the held moment. Time, place and day
// stay as they are, so m_values remains valid without recompute.
void TripDossierPage::applySocial(const TripMoment &shown)
{
    for (TripMoment &moment : m_moments) {
        // Id and kind must both match, so a dive and a surface moment that share an id are not
        // mixed up.
        if (moment.id != shown.id || moment.kind != shown.kind)
            continue;
        moment.heartCount = shown.heartCount;
        moment.thumbCount = shown.thumbCount;
        moment.commentCount = shown.commentCount;
        moment.viewerReaction = shown.viewerReaction;
        // Only the journal gets the new counts; the header and the map show none of them.
        m_journal->setJournal(m_values, m_moments, m_values.members, m_selectedDay);
        return;
    }
}

// Opens the page and completes when it is left, answering whether the trip was changed meanwhile.
// Without an overlay host it answers false at once.
QCoro::Task<bool> showTripDossierPage(QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip,
    QList<DiveListItem> dives, ShellDestinations *destinations)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return false;
    auto *page = new TripDossierPage(api, std::move(session), std::move(trip), std::move(dives), destinations);
    // The page is left by its back button or Escape, which answer nothing:
    // what changed is heard while it is open. The flag is shared with the
    // connection, which may still hear a late answer after this has returned.
    const auto changed = std::make_shared<bool>(false);
    // The page is also the connection's context, so the connection ends when the page is deleted.
    QObject::connect(page, &TripDossierPage::tripChanged, page, [changed] { *changed = true; });
    co_await host->open(page, overlayGlassOptions());
    co_return *changed;
}
