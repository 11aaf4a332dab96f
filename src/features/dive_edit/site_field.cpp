/*
 * Draws the dive site part of the editor and writes the user's input back to DiveEditorState,
 * which holds the values. DiveSiteRows has the site search, the info button and the extra panel
 * for a new site; CoordPicker inside that panel shows geocoding hits, typed coordinates and the
 * GPS button. Texts follow the state through EditorText signals, while the rest is copied from the
 * state by refresh(), so a change to a plain field must be followed by notify(). The state is held
 * by reference and has to outlive both widgets.
 */
#include "features/dive_edit/site_field.h"

#include "api/http_api.h"
#include "api/site_detail.h"
#include "editing/altitude_classes.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/choice_chip.h"
#include "widgets/flow_layout.h"
#include "widgets/form_tiles.h"
#include "widgets/plain_button_text.h"
#include "widgets/suggest_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rounds for display only: 52.37028 becomes "52.3703". QString::number ignores the locale, so the
// decimal separator is a point in each language.
QString fourDecimals(double value)
{
    return QString::number(value, 'f', 4);
}

// A missing or unlisted source gives an empty text, which refresh() uses to leave out the
// separator as well.
QString sourceText(const std::optional<QString> &source)
{
    if (source == QStringLiteral("geocode"))
        return UiCopy::t("coordSourceGeocode");
    if (source == QStringLiteral("gps"))
        return UiCopy::t("gps");
    if (source == QStringLiteral("manual"))
        return UiCopy::t("coordSourceManual");
    return {};
}

QLineEdit *coordField(const QString &key, EditorText *text, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(key);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setText(text->text());
    // Carries the state's text into the field. The comparison skips setText when the field already
    // has that text, as it does while the user types; setText would move the cursor to the end in
    // the middle of an edit.
    QObject::connect(text, &EditorText::textChanged, edit, [edit](const QString &value) {
        if (edit->text() != value)
            edit->setText(value);
    });
    return edit;
}

} // namespace

// ---- CoordPicker --------------------------------------------------------------------

CoordPicker::CoordPicker(DiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("dive-coord-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    m_caption = new QLabel(this);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    column->addWidget(m_caption);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("dive-geocoding"));
    // A range from 0 to 0 makes Qt show a moving busy bar, as a lookup has no known length.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);
    m_hitBox = new QWidget(this);
    m_hits = new QVBoxLayout(m_hitBox);
    m_hits->setContentsMargins(0, 0, 0, 0);
    m_hits->setSpacing(2);
    column->addWidget(m_hitBox);
    m_noHits = new QLabel(this);
    m_noHits->setObjectName(QStringLiteral("dive-no-geocode"));
    m_noHits->setWordWrap(true);
    column->addWidget(m_noHits);
    m_coords = new QLabel(this);
    m_coords->setObjectName(QStringLiteral("dive-coords-label"));
    m_coords->setWordWrap(true);
    column->addWidget(m_coords);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    auto *latColumn = new QVBoxLayout;
    auto *lonColumn = new QVBoxLayout;
    m_latCaption = new QLabel(this);
    m_lonCaption = new QLabel(this);
    m_lat = coordField(QStringLiteral("dive-site-lat"), &m_state.siteLatText, this);
    m_lon = coordField(QStringLiteral("dive-site-lon"), &m_state.siteLonText, this);
    // textEdited is used because it stays silent on setText: coordinates filled in from a hit or
    // from GPS are not mistaken for typed ones. The text is stored first, so onManualCoords() runs
    // with the new value in place.
    connect(m_lat, &QLineEdit::textEdited, this, [this](const QString &typed) {
        m_state.siteLatText.setText(typed);
        m_state.onManualCoords();
    });
    connect(m_lon, &QLineEdit::textEdited, this, [this](const QString &typed) {
        m_state.siteLonText.setText(typed);
        m_state.onManualCoords();
    });
    latColumn->addWidget(m_latCaption);
    latColumn->addWidget(m_lat);
    lonColumn->addWidget(m_lonCaption);
    lonColumn->addWidget(m_lon);
    fields->addLayout(latColumn, 1);
    fields->addLayout(lonColumn, 1);
    column->addLayout(fields);

    m_gps = new QPushButton(this);
    m_gps->setObjectName(QStringLiteral("dive-use-gps"));
    m_gps->setCursor(Qt::PointingHandCursor);
    m_gps->setStyleSheet(QStringLiteral("QPushButton { background: rgba(20,184,166,0.22); border: none; "
                                        "border-radius: 18px; padding: 8px 16px; }"
                                        "QPushButton:disabled { background: rgba(128,128,128,0.2); }"));
    // The returned task is dropped on purpose; a QCoro task starts at once and runs on without its
    // handle.
    connect(m_gps, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto gps = m_state.useGps(); });
    column->addWidget(m_gps, 0, Qt::AlignLeft);
    retranslate();
}

// Called by the constructor and by DiveSiteRows::retranslate(), which passes on language and
// palette changes. The colours are read again here for that reason, and refresh() follows because
// the coordinate line and the GPS button mix translated words with state.
void CoordPicker::retranslate()
{
    m_caption->setText(UiCopy::t("position"));
    m_noHits->setText(UiCopy::t("noGeocode"));
    m_latCaption->setText(UiCopy::t("diveLat"));
    m_lonCaption->setText(UiCopy::t("diveLon"));
    m_lat->setAccessibleName(UiCopy::t("diveLat"));
    m_lon->setAccessibleName(UiCopy::t("diveLon"));
    m_progress->setAccessibleName(UiCopy::t("busy"));
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_noHits, surfaces.mutedInk);
    setTextColor(m_coords, surfaces.ink);
    setTextColor(m_caption, surfaces.ink);
    refresh();
}

// Makes the widgets match the state and can be called at any time after construction. The latitude
// and longitude texts are not set here; they arrive through coordField's connection.
void CoordPicker::refresh()
{
    const DiveEditorState &s = m_state;
    m_progress->setVisible(s.geocoding);
    // The hit rows are few (three at most) and change only with an answer.
    while (QLayoutItem *item = m_hits->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_hitBox->setVisible(!s.geocoding && !s.geocodeHits.isEmpty());
    if (!s.geocoding) {
        for (qsizetype i = 0; i < s.geocodeHits.size(); ++i) {
            const GeoHit hit = s.geocodeHits[i];
            // Compares the full values, not the rounded ones on screen. A site at 52.37031 and a
            // hit at 52.37028 both read 52.3703, yet the hit is not marked. Without a chosen
            // position no hit is marked.
            const bool on = s.siteLat == hit.latitude && s.siteLon == hit.longitude;
            auto *row = new QPushButton(m_hitBox);
            row->setObjectName(QStringLiteral("dive-geo-hit-%1").arg(i));
            row->setCheckable(true);
            row->setChecked(on);
            row->setCursor(Qt::PointingHandCursor);
            row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 4px 6px; "
                                              "background: transparent; } QPushButton:hover { background: "
                                              "rgba(20,184,166,0.12); border-radius: 8px; }"));
            const QString text = hit.label + u'\n' + fourDecimals(hit.latitude) + QStringLiteral("° , ")
                + fourDecimals(hit.longitude) + u'°';
            row->setText(
                plainButtonText(QString(on ? TextMark::radioOn : TextMark::radioOff) + QStringLiteral("  ") + text));
            // The spoken name leaves out the drawn radio mark, which is only a character in the
            // visible text.
            row->setAccessibleName(text);
            connect(row, &QPushButton::clicked, this, [this, hit] {
                m_state.applyCoords(
                    QStringLiteral("geocode"), hit.latitude, hit.longitude, hit.label, hit.countryCode, hit.region);
            });
            m_hits->addWidget(row);
        }
    }
    // geocodeDone keeps this message away before the first lookup has finished; an empty hit list
    // alone does not say that a search was made.
    m_noHits->setVisible(!s.geocoding && s.geocodeDone && s.geocodeHits.isEmpty());
    // Tests whether both values are present, not whether they differ from zero, so a site on the
    // equator with latitude 0 still shows its position.
    const bool hasCoords = s.siteLat && s.siteLon;
    m_coords->setVisible(hasCoords);
    if (hasCoords) {
        // Built in up to three parts: the coordinates, then the source after a dot, then the place
        // label on its own line. With a GPS fix and no label, only the first two appear.
        QString text
            = UiCopy::t("chosenCoords", {{"lat", fourDecimals(*s.siteLat)}, {"lon", fourDecimals(*s.siteLon)}});
        const QString source = sourceText(s.coordSource);
        if (!source.isEmpty())
            text += QStringLiteral(" · ") + source;
        if (s.coordLabel && !s.coordLabel->isEmpty())
            text += u'\n' + *s.coordLabel;
        m_coords->setText(text);
    }
    // Hidden where the device offers no position, but only disabled while one is being looked up,
    // so the button can show that it is working.
    m_gps->setVisible(s.gpsAvailable);
    m_gps->setEnabled(!s.locating);
    m_gps->setText(UiCopy::t(s.locating ? "gpsEllipsis" : "diveUseGps"));
    m_gps->setAccessibleName(m_gps->text());
    m_lat->setReadOnly(s.readOnly());
    m_lon->setReadOnly(s.readOnly());
}

// ---- DiveSiteRows -------------------------------------------------------------------

DiveSiteRows::DiveSiteRows(DiveEditorState &state, HttpKestrovaneApi &api, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_api(api)
{
    setObjectName(QStringLiteral("dive-site-rows"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_site = new SuggestField(QStringLiteral("dive-location"), MaterialIcon::publicGlobe, QString(), this);
    m_site->setObjectName(QStringLiteral("suggest-site"));
    m_site->lineEdit()->setText(m_state.siteQuery.text());
    // Brings names set by the state, such as the one openSiteInfo() loads, into the field; the
    // comparison leaves the cursor alone while the user types.
    connect(&m_state.siteQuery, &EditorText::textChanged, m_site, [this](const QString &value) {
        if (m_site->lineEdit()->text() != value)
            m_site->lineEdit()->setText(value);
    });
    // Stores the text before onSiteText() runs, so the state's query and the argument agree.
    connect(m_site, &SuggestField::textEdited, this, [this](const QString &typed) {
        m_state.siteQuery.setText(typed);
        m_state.onSiteText(typed);
    });
    connect(m_site, &SuggestField::picked, this, [this](const NamedEntity &entity) { m_state.chooseSite(entity); });
    connect(m_site, &SuggestField::createRequested, this, [this] { m_state.confirmNewSite(); });
    // Leaving the field with a typed name counts as naming a new site: typing "North Wall" and
    // tabbing away without a pick opens the extra panel. Nothing happens when a site is already
    // chosen, the text is blank or a new site was confirmed before.
    connect(m_site, &SuggestField::focusLost, this, [this] {
        if (!m_state.siteId && !m_state.siteQuery.text().trimmed().isEmpty() && !m_state.newSite)
            m_state.confirmNewSite();
    });
    m_info = new QToolButton(this);
    m_info->setObjectName(QStringLiteral("dive-location-info"));
    m_info->setFont(materialIconFont(22));
    m_info->setAutoRaise(true);
    m_info->setCursor(Qt::PointingHandCursor);
    m_info->setStyleSheet(QStringLiteral("QToolButton { color: #14B8A6; border: none; }"));
    connect(m_info, &QToolButton::clicked, this, [this] { [[maybe_unused]] auto open = openSiteInfo(); });
    m_site->setTrailingWidget(m_info);
    column->addWidget(m_site);

    m_panel = new ExtraDetailsPanel(QStringLiteral("extra-site-fields"), QString(), QString(), this);
    // The tile gets the state's own EditorText, so no connection for keeping the two texts equal
    // is written here, unlike for the search fields.
    m_name = new FieldTile(QStringLiteral("dive-site-name-tile"), std::nullopt, QString(), &m_state.siteName,
        {.fieldKey = QStringLiteral("dive-site-name"),
            .keyboard = Qt::ImhNone,
            .onChanged = [this](const QString &typed) { m_state.onExtraSiteName(typed); }});
    m_panel->addRow(m_name);
    m_country = new SuggestField(QStringLiteral("dive-site-country"), 0xe153, QString(), m_panel);
    m_country->setObjectName(QStringLiteral("suggest-site-country"));
    connect(&m_state.siteCountry, &EditorText::textChanged, m_country, [this](const QString &value) {
        if (m_country->lineEdit()->text() != value)
            m_country->lineEdit()->setText(value);
    });
    connect(m_country, &SuggestField::textEdited, this, [this](const QString &typed) {
        m_state.siteCountry.setText(typed);
        m_state.onSiteCountryText(typed);
    });
    // The cursor is set by hand because the connection above skips setText when the field already
    // holds the picked name, and then nothing else would move it to the end.
    connect(m_country, &SuggestField::picked, this, [this](const NamedEntity &row) {
        m_state.pickSiteCountry(row);
        m_country->lineEdit()->setCursorPosition(int(m_country->lineEdit()->text().size()));
    });
    m_panel->addRow(m_country);
    // The region is part of what a lookup depends on, so each change schedules a new one.
    m_region = new FieldTile(QStringLiteral("dive-site-region-tile"), std::nullopt, QString(), &m_state.siteRegion,
        {.fieldKey = QStringLiteral("dive-site-region"), .keyboard = Qt::ImhNone, .onChanged = [this](const QString &) {
             m_state.scheduleGeocode();
         }});
    m_panel->addRow(m_region);
    m_water = new FieldTile(QStringLiteral("dive-site-water-tile"), std::nullopt, QString(), &m_state.siteWater,
        {.fieldKey = QStringLiteral("dive-site-water"), .keyboard = Qt::ImhNone});
    m_panel->addRow(m_water);
    m_altitudeCaption = new QLabel(m_panel);
    m_panel->addRow(m_altitudeCaption);
    auto *chips = new QWidget(m_panel);
    // The chips wrap onto more lines in a narrow window.
    auto *chipRow = new FlowLayout(chips, 6, 6);
    chipRow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[key, label] : altitudeClasses()) {
        auto *chip = new QPushButton(label, chips);
        chip->setObjectName(QStringLiteral("dive-altitude-") + key);
        chip->setAccessibleName(label);
        styleChoiceChip(chip);
        // The handler needs its own copy: key refers into the table of this loop, while a click
        // comes much later.
        const QString value = key;
        connect(chip, &QPushButton::clicked, this, [this, value] {
            // altitude is a plain field without a signal, so notify() has to announce the change;
            // refresh() then checks the one chip whose key matches.
            m_state.altitude = value;
            m_state.notify();
        });
        chipRow->addWidget(chip);
        m_altitudes[key] = chip;
    }
    m_panel->addRow(chips);
    m_coords = new CoordPicker(m_state, m_panel);
    m_panel->addRow(m_coords);
    column->addWidget(m_panel);
    // Last, because it writes to the rows and reaches into m_coords as well.
    retranslate();
}

// Palette changes take the same path as language changes because retranslate() also sets text
// colours.
void DiveSiteRows::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

void DiveSiteRows::retranslate()
{
    m_site->setLabel(UiCopy::t("diveLocation"));
    m_site->lineEdit()->setAccessibleName(UiCopy::t("diveLocation"));
    m_site->setCreateLabel(UiCopy::t("diveNewLocation"));
    m_panel->setTexts(UiCopy::t("newSiteExtra"), UiCopy::t("extraBecauseSite"));
    m_name->setLabel(UiCopy::t("diveLocationName"));
    m_country->setLabel(UiCopy::t("country"));
    m_country->lineEdit()->setAccessibleName(UiCopy::t("country"));
    m_region->setLabel(UiCopy::t("region"));
    m_water->setLabel(UiCopy::t("diveWaterType"));
    m_altitudeCaption->setText(UiCopy::t("diveAltitude"));
    setTextColor(m_altitudeCaption, VelkoSurfaces::target(this).mutedInk);
    m_coords->retranslate();
    // The info button's tooltip depends on both the language and the kind of site, so it is set in
    // refresh() and has to be renewed after a language change.
    refresh();
}

// Copies state to widgets and changes no state. The texts of the fields are left out, since they
// come through the EditorText connections.
void DiveSiteRows::refresh()
{
    const DiveEditorState &s = m_state;
    m_site->setSuggestions(s.siteHits);
    m_site->lineEdit()->setReadOnly(s.readOnly());
    // Only a site with an id has details to open; free text has none.
    m_info->setVisible(s.siteId.has_value());
    // Decides icon and tooltip together: the info sign for a site that opens as a catalogue card,
    // the pencil for one that opens in the site editor.
    const bool card = s.siteOpensCatalogCard();
    m_info->setText(QString(card ? MaterialIcon::info : MaterialIcon::edit));
    m_info->setToolTip(UiCopy::t(card ? "diveMoreAboutSite" : "editSite"));
    m_info->setAccessibleName(m_info->toolTip());
    m_info->setEnabled(!s.openingSiteInfo);
    // The extra fields, with the coordinate picker among them, are there only while a new site is
    // being described.
    m_panel->setVisible(s.newSite);
    m_country->setSuggestions(s.siteCountryChoices);
    for (const auto &[key, chip] : m_altitudes)
        chip->setChecked(s.altitude == key);
    m_coords->refresh();
}

// Loads the site's details to fill gaps, then opens the catalogue card or the site editor,
// depending on the source. openingSiteInfo is true for the whole run, so a second click does
// nothing. Any wait can outlive this widget, so self is tested before members are used again.
QCoro::Task<void> DiveSiteRows::openSiteInfo()
{
    DiveEditorState &s = m_state;
    const Session session = s.session();
    if (s.openingSiteInfo || !s.siteId || !session.accessToken)
        co_return;
    QPointer<DiveSiteRows> self(this);
    const QString id = *s.siteId;
    // Set and announced before the first wait, so that the button is already disabled while the
    // request runs.
    s.openingSiteInfo = true;
    s.notify();
    // Local copies from the moment of the click. If the user picks another site during the load,
    // the sheet still opens with the values that belong to id.
    std::optional<double> lat = s.siteLat;
    std::optional<double> lon = s.siteLon;
    std::optional<QString> source = s.siteSource;
    QString name = s.siteQuery.text().trimmed();
    try {
        const SiteDetail site = co_await m_api.getSite(*session.accessToken, id);
        if (!self)
            co_return;
        // The editor's own values win; the loaded site only fills what is missing. With a latitude
        // but no longitude in the state, just the longitude is taken over.
        if (!lat)
            lat = site.latitude;
        if (!lon)
            lon = site.longitude;
        if (!source)
            source = site.source;
        // Another site chosen meanwhile keeps its own label and source.
        if (s.siteId == id) {
            s.siteSource = source;
            s.siteLabel = site.name;
            // A name in the query field is kept as typed; only a blank one is replaced, in the
            // field and in the title used below.
            if (name.isEmpty()) {
                s.siteQuery.setText(site.name);
                name = site.name;
            }
        }
    } catch (...) {
        // A failed load does not end the action: the sheet still opens with the values known at
        // the click.
        if (!self)
            co_return;
    }
    ShellDestinations *destinations = ShellDestinations::of(this);
    // This return skips the reset at the end, so the flag is cleared here; otherwise the button
    // would stay disabled.
    if (!destinations || !s.mounted()) {
        s.openingSiteInfo = false;
        s.notify();
        co_return;
    }
    const QString shownName = name.isEmpty() ? UiCopy::t("diveLocation") : name;
    // A copy of the list, which stays valid through the waits below.
    const QList<GlobeMarker> markers = s.args().sites;
    static const QStringList catalogKinds
        = {QStringLiteral("catalog"), QStringLiteral("external"), QStringLiteral("public"), QStringLiteral("shared")};
    // The source picks the road: "public" opens the card, while a source outside the list, or none
    // at all, opens the editor.
    const bool card = catalogKinds.contains(source.value_or(QString()));
    try {
        if (!card) {
            UserSite existing;
            existing.id = id;
            existing.name = shownName;
            existing.latitude = lat;
            existing.longitude = lon;
            existing.diveCount = 0;
            SiteEditorRequest request{.existing = existing};
            const bool saved = co_await destinations->openSiteEditor(this, m_api, session, markers, std::move(request));
            // Reloads the names only after a save, and only while both the widget and the editor
            // are still there.
            if (self && saved && s.mounted())
                co_await s.reloadRelatedNames();
        } else {
            SiteSelection selection;
            selection.siteId = id;
            // Only "shared" goes to the "other" layer; the remaining card sources, such as
            // "catalog", use "external".
            selection.layer = source == QStringLiteral("shared") ? QStringLiteral("other") : QStringLiteral("external");
            selection.position = LatLng{lat.value_or(0), lon.value_or(0)};
            selection.name = shownName;
            selection.diveCount = 0;
            const bool saved = co_await destinations->openSiteCard(this, m_api, session, selection, markers);
            if (self && saved && s.mounted())
                co_await s.reloadRelatedNames();
        }
    } catch (...) {
        // Nothing opened: the button is free again below.
    }
    // Reached after a save, a cancel or an error alike, so the button works again in each case.
    // When the widget is gone, nothing is touched.
    if (self && s.mounted()) {
        s.openingSiteInfo = false;
        s.notify();
    }
}
