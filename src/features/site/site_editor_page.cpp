/*
 * Builds the site editor as one scrolling form over a SiteEditorState, with a photo header above
 * and a pinned save footer below. Typing and taps go to the state; its changed signal runs
 * refresh(), which reads the state again and brings the widgets in line, so the widgets hold no
 * truth of their own. Texts and icon colours are set apart from the layout, in retranslate() and
 * recolor(), because language and palette can change while the page is open. Picking, saving and
 * opening the map are coroutines; the ones that touch the page after a wait check first that it
 * still exists. showSiteEditorPage() puts the page, or a host that steps through several sites, in
 * a bottom sheet and reports whether something was saved.
 */
#include "features/site/site_editor_page.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "data/countries.h"
#include "data/location_source.h"
#include "editing/altitude_classes.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/choice_chip.h"
#include "widgets/editor_sheet.h"
#include "widgets/floating_field.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/image_decode.h"
#include "widgets/library_media_picker.h"
#include "widgets/photo_viewer.h"
#include "widgets/record_photo_banner.h"
#include "widgets/site_map.h"
#include "widgets/tripadvisor_text_button.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr char16_t kPaste = 0xe14f;
constexpr char16_t kFlag = 0xe16e; // outlined flag
constexpr char16_t kMap = 0xe55b;
constexpr int kFieldIconSize = 20;

// Shows every change of text in edit; what the user types goes to onEdited
// only (the state's own writes never reach it).
void bindText(QLineEdit *edit, EditorText *text, std::function<void(const QString &)> onEdited)
{
    // The two directions cannot chase each other: setText() emits textChanged but not textEdited,
    // so a value written here by the state is not handed back to it as typing.
    edit->setText(text->text());
    QObject::connect(edit, &QLineEdit::textEdited, edit,
        [onEdited = std::move(onEdited)](const QString &typed) { onEdited(typed); });
    QObject::connect(text, &EditorText::textChanged, edit, [edit](const QString &value) {
        // setText() moves the cursor to the end and clears the undo history. When the state echoes
        // what was just typed, say an x put into the middle of ab giving axb, the equal text is
        // skipped and the cursor stays after the x.
        if (edit->text() != value)
            edit->setText(value);
    });
}

FloatingField *editorField(const QString &key, QWidget *parent)
{
    return new FloatingField(key, parent);
}

// A small label for the head of a field group, made without text: retranslate() fills it in, so a
// change of language reaches it too.
QLabel *caption(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    return label;
}

// One dense row of a suggestion list: a leading mark, a title and a second
// line, the whole row a button.
QPushButton *listRow(const QString &key, const QString &lead, const QString &title, const QString &subtitle,
    const QString &accessible, QWidget *parent)
{
    // The button has no text of its own; what it shows are labels laid out inside it. That is why
    // the accessible name must be passed in, and why the height is set by hand at the end.
    auto *row = new QPushButton(parent);
    row->setObjectName(key);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(accessible);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; border: none; }"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(8);
    if (!lead.isEmpty()) {
        auto *mark = new QLabel(lead, row);
        mark->setStyleSheet(QStringLiteral("color: #14B8A6;"));
        // The labels let the mouse through, so a press on the mark or the texts lands on the
        // button beneath them. A new child of the row needs the same attribute.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(mark);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *top = new QLabel(title, row);
    // Left to itself a QLabel guesses the format, and a name that contains tags would be drawn as
    // markup instead of being shown as written.
    top->setTextFormat(Qt::PlainText);
    QFont titleFont = top->font();
    titleFont.setPixelSize(13);
    top->setFont(titleFont);
    top->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(top);
    if (!subtitle.isEmpty()) {
        auto *second = new QLabel(subtitle, row);
        second->setTextFormat(Qt::PlainText);
        QFont small = second->font();
        small.setPixelSize(11);
        second->setFont(small);
        // Disabled for its looks: the label is drawn in the palette's muted disabled ink. The row
        // itself stays clickable.
        second->setEnabled(false);
        second->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(second);
    }
    layout->addLayout(texts, 1);
    // QPushButton works out its size from its own text and icon, both empty here, and ignores the
    // inner layout. Without this minimum a row with two lines would be squeezed to the height of
    // an empty button.
    row->setMinimumHeight(layout->sizeHint().height());
    return row;
}

// Empties a row layout without deleting its widgets on the spot. The lists are rebuilt on the
// state's changed signal, which may come while a row is still handling its own click, so the row
// has to survive until control is back in the event loop. It is hidden at once so that it does not
// show among the new rows meanwhile. The layout item belongs to the caller after takeAt() and does
// not take its widget along when deleted.
void clearRows(QVBoxLayout *rows)
{
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QString coordText(double value)
{
    // Four decimals, with a point in every language since QString::number() ignores the locale:
    // 43.29648 becomes 43.2965.
    return QString::number(value, 'f', 4);
}

} // namespace

SiteEditorPage::SiteEditorPage(HttpKestrovaneApi &api, Session session, QList<GlobeMarker> markers,
    std::optional<UserSite> existing, std::optional<EditorStepNav> stepNav, SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_api(&api)
    , m_stepNav(std::move(stepNav))
{
    // Read before the site is moved into the state, so that nothing further down looks at the
    // moved-from parameter.
    const bool isNew = !existing.has_value();
    setObjectName(isNew ? QStringLiteral("new-site-page") : QStringLiteral("edit-site-page"));
    // The state is a child of the page and is made before the fields, since bindText() needs its
    // texts. Whether the page can step is asked of m_stepNav, because the parameter has been moved
    // from by now.
    m_state = new SiteEditorState(
        api, std::move(session), std::move(markers), std::move(existing), m_stepNav.has_value(), clock, this);
    SiteEditorState &s = *m_state;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = new CollapsingRecordHeroScroll(this);
    m_scroll->setObjectName(QStringLiteral("site-editor-scroll"));
    m_scroll->setHeightFactor(isNew ? 0.25 : 0.6);
    m_scroll->setKindIcon(MaterialIcon::place);
    auto *close
        = new VelkoSheetCloseButton(QStringLiteral("site-editor-close"), [this] { OverlayHost::close(this, {}); });
    close->setInk(QColor(Qt::white)); // over the header picture
    // The header's buttons: the map pin first (once the site has a position), then close.
    auto *headerButtons = new QWidget;
    auto *headerRowButtons = new QHBoxLayout(headerButtons);
    headerRowButtons->setContentsMargins(0, 0, 0, 0);
    headerRowButtons->setSpacing(4);
    m_mapPin = new IconButton(MaterialIcon::place, 6, headerButtons);
    m_mapPin->setObjectName(QStringLiteral("site-hero-map"));
    m_mapPin->setFixedSize(36, 36);
    m_mapPin->setInk(QColor(Qt::white));
    m_mapPin->hide();
    // A QCoro task starts at once and runs on after its handle is dropped, so the slot returns at
    // the first wait. The other handlers that store a task in an unused variable work the same
    // way.
    connect(m_mapPin, &QAbstractButton::clicked, this, [this] { [[maybe_unused]] auto map = openSiteMap(); });
    headerRowButtons->addWidget(m_mapPin);
    headerRowButtons->addWidget(close);
    m_scroll->setTrailing(headerButtons);

    auto *form = new QWidget;
    m_form = form;
    form->setObjectName(QStringLiteral("site-editor-form"));
    auto *body = new QVBoxLayout(form);
    body->setContentsMargins(16, 8, 16, 16);
    body->setSpacing(8);

    // The header block: the kind of editor, a spinner and a bar while it loads.
    auto *headerRow = new QHBoxLayout;
    m_header = new QLabel(form);
    m_header->setObjectName(QStringLiteral("site-editor-header"));
    QFont headerFont = m_header->font();
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.5);
    headerFont.setBold(true);
    m_header->setFont(headerFont);
    headerRow->addWidget(m_header);
    m_spinner = new BusySpinner(18, 2, kTeal, form);
    headerRow->addWidget(m_spinner);
    headerRow->addStretch(1);
    body->addLayout(headerRow);
    m_loadBar = new QProgressBar(form);
    // A range from 0 to 0 makes QProgressBar a busy indicator without a value; the geocoding bar
    // further down does the same.
    m_loadBar->setRange(0, 0);
    m_loadBar->setTextVisible(false);
    m_loadBar->setFixedHeight(4);
    body->addWidget(m_loadBar);

    // Copying another site.
    m_copyHeading = new QLabel(form);
    QFont bold = m_copyHeading->font();
    bold.setBold(true);
    m_copyHeading->setFont(bold);
    body->addWidget(m_copyHeading);
    auto *searchRow = new QHBoxLayout;
    m_copySearch = new QLineEdit(form);
    m_copySearch->setObjectName(QStringLiteral("site-editor-copy-search"));
    bindText(m_copySearch, &s.copySearch, [this](const QString &typed) { m_state->onCopySearchEdited(typed); });
    addLeadingIcon(m_copySearch, MaterialIcon::search, 18);
    searchRow->addWidget(m_copySearch, 1);
    m_copyClear = new IconButton(MaterialIcon::close, 4, form);
    m_copyClear->setObjectName(QStringLiteral("site-editor-copy-clear"));
    connect(m_copyClear, &QAbstractButton::clicked, this, [this] { m_state->clearCopySearch(); });
    searchRow->addWidget(m_copyClear);
    body->addLayout(searchRow);
    // An empty layout that holds the place of the hits in the form. refreshCopyRows() fills it, as
    // the matching functions do for the country and geocoding rows.
    m_copyRows = new QVBoxLayout;
    m_copyRows->setSpacing(0);
    body->addLayout(m_copyRows);
    m_copied = new QLabel(form);
    m_copied->setObjectName(QStringLiteral("site-editor-copied"));
    m_copied->setTextFormat(Qt::PlainText);
    m_copied->setWordWrap(true);
    QFont copiedFont = m_copied->font();
    copiedFont.setPixelSize(12);
    copiedFont.setWeight(QFont::DemiBold);
    m_copied->setFont(copiedFont);
    m_copied->setStyleSheet(QStringLiteral("color: #14B8A6;"));
    body->addWidget(m_copied);
    m_copiedCatalog = new QLabel(form);
    m_copiedCatalog->setObjectName(QStringLiteral("site-editor-copied-catalog"));
    m_copiedCatalog->setEnabled(false);
    body->addWidget(m_copiedCatalog);

    // Name.
    m_name = editorField(QStringLiteral("site-editor-name"), form);
    bindText(m_name->edit(), &s.name, [this](const QString &typed) { m_state->onNameEdited(typed); });
    addLeadingIcon(m_name->edit(), MaterialIcon::place, kFieldIconSize);
    body->addWidget(m_name);

    // The photo strip: the site's photos, the library picks and the picked files, then the two add chips.
    m_photoBox = new QWidget(form);
    m_photoBox->setObjectName(QStringLiteral("site-editor-photos"));
    m_photoFlow = new FlowLayout(m_photoBox, 8, 8);
    body->addWidget(m_photoBox);

    // Country with its suggestions and the Tripadvisor link.
    m_country = editorField(QStringLiteral("site-editor-country"), form);
    bindText(m_country->edit(), &s.country, [this](const QString &typed) { m_state->onCountryEdited(typed); });
    addLeadingIcon(m_country->edit(), kFlag, kFieldIconSize);
    body->addWidget(m_country);
    m_countryRows = new QVBoxLayout;
    m_countryRows->setSpacing(0);
    body->addLayout(m_countryRows);
    m_tripadvisor = new TripadvisorTextButton(form);
    m_tripadvisor->setObjectName(QStringLiteral("site-editor-tripadvisor"));
    body->addWidget(m_tripadvisor, 0, Qt::AlignLeft);

    m_region = editorField(QStringLiteral("site-editor-region"), form);
    bindText(m_region->edit(), &s.region, [this](const QString &typed) { m_state->onRegionEdited(typed); });
    addLeadingIcon(m_region->edit(), kMap, kFieldIconSize);
    body->addWidget(m_region);

    // Water type.
    m_waterCaption = caption(form);
    body->addWidget(m_waterCaption);
    auto *waterBox = new QWidget(form);
    auto *waterFlow = new FlowLayout(waterBox, 8, 6);
    for (const SiteWaterType &type : siteWaterTypes()) {
        QPushButton *button = choiceChip(QStringLiteral("site-editor-water-") + type.key, waterBox);
        connect(button, &QPushButton::clicked, this, [this, key = type.key] { m_state->chooseWater(key); });
        waterFlow->addWidget(button);
        // The chip gets no text here. retranslate() and refresh() look it up in this map while
        // walking siteWaterTypes() again, so each type of that list needs its entry.
        m_waterChips[type.key] = button;
    }
    body->addWidget(waterBox);
    m_water = editorField(QStringLiteral("site-editor-water"), form);
    bindText(m_water->edit(), &s.water, [this](const QString &typed) { m_state->onWaterEdited(typed); });
    addLeadingIcon(m_water->edit(), MaterialIcon::water, kFieldIconSize);
    body->addWidget(m_water);

    // Altitude class.
    m_altitudeCaption = caption(form);
    body->addWidget(m_altitudeCaption);
    auto *altitudeBox = new QWidget(form);
    auto *altitudeFlow = new FlowLayout(altitudeBox, 8, 6);
    for (const auto &[code, label] : altitudeClasses()) {
        QPushButton *button = choiceChip(QStringLiteral("site-editor-alt-") + code, altitudeBox);
        button->setText(label);
        button->setAccessibleName(label);
        // A copy of the code for the handler to own, as the click comes long after this loop has
        // ended.
        const QString chosen = code;
        connect(button, &QPushButton::clicked, this, [this, chosen] { m_state->chooseAltitude(chosen); });
        altitudeFlow->addWidget(button);
        m_altitudeChips[code] = button;
    }
    body->addWidget(altitudeBox);

    // Position.
    m_positionCaption = caption(form);
    m_positionCaption->setFont(bold);
    body->addWidget(m_positionCaption);
    m_geocoding = new QProgressBar(form);
    m_geocoding->setObjectName(QStringLiteral("site-editor-geocoding"));
    m_geocoding->setRange(0, 0);
    m_geocoding->setTextVisible(false);
    m_geocoding->setFixedHeight(4);
    body->addWidget(m_geocoding);
    m_geoRows = new QVBoxLayout;
    m_geoRows->setSpacing(0);
    body->addLayout(m_geoRows);
    m_coords = new QLabel(form);
    m_coords->setObjectName(QStringLiteral("site-editor-coords"));
    m_coords->setTextFormat(Qt::PlainText);
    m_coords->setWordWrap(true);
    QFont coordsFont = m_coords->font();
    coordsFont.setPixelSize(12);
    coordsFont.setWeight(QFont::DemiBold);
    m_coords->setFont(coordsFont);
    body->addWidget(m_coords);
    // Keeps the map's place between the coordinates and the nearby list. The map itself is built
    // by refresh() once there is a position; m_nearbySlot serves the nearby list in the same way.
    m_mapSlot = new QVBoxLayout;
    body->addLayout(m_mapSlot);
    m_nearbyTitle = new QLabel(form);
    m_nearbyTitle->setObjectName(QStringLiteral("site-editor-nearby-title"));
    QFont nearbyFont = m_nearbyTitle->font();
    nearbyFont.setPixelSize(13);
    nearbyFont.setWeight(QFont::DemiBold);
    m_nearbyTitle->setFont(nearbyFont);
    body->addWidget(m_nearbyTitle);
    m_nearbySlot = new QVBoxLayout;
    body->addLayout(m_nearbySlot);

    auto *pasteRow = new QHBoxLayout;
    m_paste = editorField(QStringLiteral("site-editor-coord-paste"), form);
    bindText(m_paste->edit(), &s.paste, [this](const QString &typed) { m_state->onPasteEdited(typed); });
    pasteRow->addWidget(m_paste, 1);
    m_clipboard = new IconButton(kPaste, 8, form);
    m_clipboard->setObjectName(QStringLiteral("site-editor-coord-clipboard"));
    connect(m_clipboard, &QAbstractButton::clicked, this, [this] { pasteFromClipboard(); });
    pasteRow->addWidget(m_clipboard, 0, Qt::AlignVCenter);
    body->addLayout(pasteRow);

    auto *coordRow = new QHBoxLayout;
    m_lat = editorField(QStringLiteral("site-editor-lat"), form);
    // Asks an on-screen keyboard for digits, point and minus sign. It is a hint and checks
    // nothing, so other text can still reach onLatEdited().
    m_lat->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    bindText(m_lat->edit(), &s.latText, [this](const QString &typed) { m_state->onLatEdited(typed); });
    m_lon = editorField(QStringLiteral("site-editor-lon"), form);
    m_lon->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    bindText(m_lon->edit(), &s.lonText, [this](const QString &typed) { m_state->onLonEdited(typed); });
    coordRow->addWidget(m_lat, 1);
    coordRow->addWidget(m_lon, 1);
    body->addLayout(coordRow);

    m_gps = new QPushButton(form);
    m_gps->setObjectName(QStringLiteral("site-editor-gps"));
    m_gps->setCursor(Qt::PointingHandCursor);
    m_gps->setStyleSheet(QStringLiteral("QPushButton { background: rgba(20,184,166,0.22); border: none; "
                                        "border-radius: 18px; padding: 8px 16px; }"
                                        "QPushButton:disabled { background: rgba(128,128,128,0.2); }"));
    connect(m_gps, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto gps = m_state->useGps(); });
    body->addWidget(m_gps, 0, Qt::AlignLeft);
    body->addStretch(1);

    m_scroll->setContent(form);
    column->addWidget(m_scroll, 1);

    // The footer goes into the page's own column, beside the scroll area and not inside it, so
    // saving stays in reach however far the form is scrolled.
    m_footer = new EditorPinnedFooter(QStringLiteral("site-editor-save"), this);
    // Without a step nav the footer has no step buttons, and refresh() therefore tests
    // stepButtons() for null.
    if (m_stepNav) {
        auto *stepButtons = new EditorStepButtons(
            *m_stepNav, true, [this](int delta) { stepTo(delta); }, QStringLiteral("site-step-up"),
            QStringLiteral("site-step-down"), QStringLiteral("siteStepNextTip"), QStringLiteral("siteStepPreviousTip"),
            QMargins(16, 8, 16, 0));
        stepButtons->setObjectName(QStringLiteral("site-step-row"));
        m_footer->setStepButtons(stepButtons);
    }
    column->addWidget(m_footer);

    // Connected before start(), so that a change the state reports while starting is already
    // shown. Everything refresh() touches must exist by this line, the footer included.
    connect(m_state, &SiteEditorState::changed, this, &SiteEditorPage::refresh);
    // Both walk over the finished widgets and the list filled by addLeadingIcon(), so they come
    // after the last field. retranslate() ends in a first refresh() of its own.
    retranslate();
    recolor();
    std::shared_ptr<LocationSource> location;
    if (const auto &factory = locationSourceFactory())
        location = factory();
    // Without a location factory the state starts with a null source. The refresh() that follows
    // shows what start() has set, whether or not it reported a change.
    m_state->start(std::move(location));
    refresh();
}

SiteEditorPage::~SiteEditorPage()
{
    // Called while the page's members still exist. The state is deleted later, with the other
    // children, when the page's own part is already gone.
    m_state->dispose();
}

void SiteEditorPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts and icons are stored in the widgets as finished strings and pictures, so neither
    // follows a new language or palette unless it is set again.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        recolor();
}

void SiteEditorPage::addLeadingIcon(QLineEdit *edit, char16_t glyph, int pixelSize)
{
    // The icon stays empty until recolor() draws it in the current ink, so a field added after the
    // constructor's recolor() would show none before the next palette change. The action belongs
    // to the line edit, which keeps the stored pointers valid as long as the field lives.
    m_leadingIcons.push_back({edit, edit->addAction(QIcon(), QLineEdit::LeadingPosition), glyph, pixelSize});
}

void SiteEditorPage::recolor()
{
    // Icons come from the icon font, not the desktop's icon theme, so every
    // desktop shows the same.
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (const LeadingIcon &icon : m_leadingIcons)
        icon.action->setIcon(materialIcon(icon.glyph, surfaces.mutedInk, icon.pixelSize));
    m_gps->setIcon(materialIcon(MaterialIcon::myLocation, surfaces.ink, 18));
}

void SiteEditorPage::retranslate()
{
    m_copyHeading->setText(UiCopy::t("siteCopyHeading"));
    m_copySearch->setPlaceholderText(UiCopy::t("siteCopyHint"));
    m_copySearch->setAccessibleName(UiCopy::t("siteCopyHint"));
    m_copyClear->setAccessibleName(UiCopy::t("close"));
    m_name->setLabel(UiCopy::t("diveName"));
    m_country->setLabel(UiCopy::t("country"));
    m_region->setLabel(UiCopy::t("region"));
    m_waterCaption->setText(UiCopy::t("waterType"));
    for (const SiteWaterType &type : siteWaterTypes()) {
        // The type's key serves as its text key as well, so a new water type needs a text under
        // the same key.
        const QString label = UiCopy::t(type.key.toStdString());
        m_waterChips[type.key]->setText(label);
        m_waterChips[type.key]->setAccessibleName(label);
    }
    m_water->setLabel(UiCopy::t("waterTypeFree"));
    m_altitudeCaption->setText(UiCopy::t("altitudeClass"));
    m_positionCaption->setText(UiCopy::t("position"));
    m_paste->setLabel(UiCopy::t("pasteGps"));
    m_paste->edit()->setPlaceholderText(UiCopy::t("pasteGpsHint"));
    m_clipboard->setToolTip(UiCopy::t("pasteGps"));
    m_clipboard->setAccessibleName(UiCopy::t("pasteGps"));
    m_lat->setLabel(UiCopy::t("diveLat"));
    m_lon->setLabel(UiCopy::t("diveLon"));
    m_footer->setHint(UiCopy::t("onlyYouSeeSite"));
    // Forgetting what the lists showed makes the following refresh() build their rows anew, which
    // matters for the copy rows since they can carry a translated source label. The photo strip is
    // not listed because its signature contains a translated text already.
    m_countryRowsShown.clear();
    m_geoRowsShown.clear();
    m_copyRowsShown.clear();
    refresh();
    // The icons show as small buttons in the fields: they carry the field's name.
    for (const LeadingIcon &icon : m_leadingIcons)
        icon.action->setText(
            icon.edit->accessibleName().isEmpty() ? icon.edit->placeholderText() : icon.edit->accessibleName());
}

// Brings the whole page in line with the state. The changed signal does not say what changed, so
// each part is written again: plain setters are simply repeated, while the costly parts (rows,
// photo tiles, banner, nearby list) compare with what they last showed and stop early. It can
// therefore be called at any time, and the coroutines call it directly after setting fields of the
// state.
void SiteEditorPage::refresh()
{
    const SiteEditorState &s = *m_state;
    const bool isNew = !s.existing.has_value();
    const QString kind = UiCopy::t(isNew ? "newDiveSite" : "editSite");
    const QString typed = s.name.text().trimmed();
    // A name of spaces alone counts as empty and falls back to the kind of editor. The title is
    // set before refreshBanner() runs, because that function takes it as the tip of the map pin
    // when no name is typed.
    m_scroll->setTitle(typed.isEmpty() ? kind : typed);
    m_header->setText(kind);
    const bool busy = s.loading || s.saving;
    m_spinner->setVisible(busy);
    m_loadBar->setVisible(busy);
    // One bar serves both phases and changes its object name to tell them apart; saving wins if
    // the site is loading as well.
    m_loadBar->setObjectName(s.saving ? QStringLiteral("site-saving-bar") : QStringLiteral("site-loading-bar"));

    m_copyClear->setVisible(!s.copySearch.text().isEmpty());
    refreshCopyRows();
    m_copied->setVisible(s.copiedFrom.has_value());
    if (s.copiedFrom)
        m_copied->setText(UiCopy::t("copiedFromSite", {{"name", *s.copiedFrom}}));
    const QString catalogLine = s.copiedCatalogText();
    m_copiedCatalog->setVisible(!catalogLine.isEmpty());
    m_copiedCatalog->setText(catalogLine);

    // While the stored header photo is on its way the form waits, so it does not jump.
    m_form->setVisible(!s.heroHold());
    refreshPhotos();
    refreshBanner();
    refreshCountryRows();
    // The typed country goes first. With an empty field and a known country code the name
    // belonging to the code is used, and an unknown code leaves the area empty.
    QString area = s.country.text().trimmed();
    if (area.isEmpty() && s.countryCode) {
        if (const WorldCountry *known = countryByCode(*s.countryCode))
            area = known->name();
    }
    m_tripadvisor->setPlace(s.name.text(), area);

    // setChecked() does not emit clicked, so showing the selection does not call chooseWater() or
    // chooseAltitude() again.
    for (const SiteWaterType &type : siteWaterTypes())
        m_waterChips[type.key]->setChecked(s.waterSelected(type));
    for (auto &[code, button] : m_altitudeChips)
        button->setChecked(s.altitude == code);

    m_geocoding->setVisible(s.geocoding);
    refreshGeocodeRows();
    // Asks whether both values are present, not whether they differ from zero: a site at latitude
    // 0 and longitude 0 has a position, one with a latitude alone has not.
    const bool hasPosition = s.latitude && s.longitude;
    m_coords->setVisible(hasPosition);
    m_coords->setText(s.chosenCoordsText());
    if (hasPosition) {
        // The map is built for the first position and then kept. Later positions move it, and
        // losing the position merely hides it, so a position entered again finds the same widget.
        if (!m_map) {
            SiteMapOptions options;
            options.zoom = 12;
            options.height = 180;
            options.controlsTop = 0;
            options.mapKey = QStringLiteral("site-editor-map");
            QPointer<SiteEditorPage> self(this);
            options.onTap = [self](double lat, double lon) {
                if (self)
                    self->m_state->tapMap(lat, lon);
            };
            m_map = new SiteMapPreview(*s.latitude, *s.longitude, options, this);
            m_mapSlot->addWidget(m_map);
        } else {
            m_map->setPosition(*s.latitude, *s.longitude, 12);
        }
    }
    if (m_map)
        m_map->setVisible(hasPosition);
    refreshNearby();

    m_gps->setVisible(s.gpsAvailable);
    m_gps->setEnabled(!s.locating);
    // While the position is being fetched the label gets an ellipsis and the button is inactive,
    // which keeps a second request from starting; the accessible name stays the same.
    m_gps->setText(s.locating ? UiCopy::t("gps") + QStringLiteral("…") : UiCopy::t("diveUseGps"));
    m_gps->setAccessibleName(UiCopy::t("diveUseGps"));

    m_footer->setError(s.error);
    m_footer->setBusy(s.saving);
    // No save while the site loads or a save runs: the button stays, inactive.
    if (s.saving || s.loading)
        m_footer->setOnSave({});
    else
        m_footer->setOnSave([this] { [[maybe_unused]] auto saving = save(); });
    if (EditorStepButtons *buttons = m_footer->stepButtons())
        buttons->setStepEnabled(!s.saving);
}

void SiteEditorPage::refreshNearby()
{
    const SiteEditorState &s = *m_state;
    // The list needs both the session's operatorsDirectory switch and a full position. When either
    // is missing an existing list is hidden but kept, and comes back if the same position returns.
    const bool shows = s.session().operatorsDirectory && s.latitude && s.longitude;
    m_nearbyTitle->setVisible(shows);
    m_nearbyTitle->setText(UiCopy::t("schoolsNearby"));
    if (!shows) {
        if (m_nearby)
            m_nearby->hide();
        return;
    }
    // Every new position starts a fresh list.
    const QString key
        = QStringLiteral("site-editor-nearby-") + QString::number(*s.latitude) + u'-' + QString::number(*s.longitude);
    // The widget's object name records the position it was built for, so no separate field is
    // needed. QString::number() writes six significant digits here: 43.296482 enters the key as
    // 43.2965, and positions that round alike share one list.
    if (m_nearby && m_nearby->objectName() == key) {
        m_nearby->show();
        return;
    }
    if (m_nearby) {
        m_nearby->hide();
        m_nearby->deleteLater();
    }
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!destinations)
        return;
    SiteSelection selection;
    // A site that is not stored yet has no id and goes in with an empty one.
    selection.siteId = s.existing ? s.existing->id : QString();
    selection.layer = QStringLiteral("own");
    selection.position = {*s.latitude, *s.longitude};
    const QString typed = s.name.text().trimmed();
    selection.name = typed.isEmpty() ? UiCopy::t("diveLocation") : typed;
    QWidget *list
        = destinations->createNearbyOperators(*m_api, s.session(), selection, QStringLiteral("site-editor-"), key);
    if (!list)
        return;
    // The comparison at the top of this function relies on this name. If it were changed, each
    // refresh() would throw the list away and build it again.
    list->setObjectName(key);
    m_nearby = list;
    m_nearbySlot->addWidget(list);
}

void SiteEditorPage::refreshCountryRows()
{
    QStringList shown;
    for (const NamedEntity &row : m_state->countrySuggestions)
        shown.append(row.id + u':' + row.name);
    const QString signature = shown.join(u'|');
    // The count is compared too because an empty signature is ambiguous. After retranslate() has
    // cleared m_countryRowsShown, an empty suggestion list also joins to an empty text, and the
    // count alone tells that old rows still stand in the layout. The other two row lists use the
    // same test.
    if (signature == m_countryRowsShown && m_countryRows->count() == m_state->countrySuggestions.size())
        return;
    m_countryRowsShown = signature;
    clearRows(m_countryRows);
    for (const NamedEntity &row : m_state->countrySuggestions) {
        QPushButton *button
            = listRow(QStringLiteral("site-editor-country-") + row.id, QString(), row.name, row.id, row.name, this);
        // The handler keeps its own copy of the row, since the suggestions in the state may be
        // replaced before the click.
        connect(button, &QPushButton::clicked, this, [this, row] { m_state->pickCountry(row); });
        m_countryRows->addWidget(button);
    }
}

void SiteEditorPage::refreshGeocodeRows()
{
    const SiteEditorState &s = *m_state;
    // While a lookup runs the previous hits are treated as gone, so an outdated one cannot be
    // chosen.
    const QList<GeoHit> hits = s.geocoding ? QList<GeoHit>() : s.geocodeHits;
    QStringList shown;
    for (const GeoHit &hit : hits) {
        // An exact comparison: a hit is marked as chosen while the position equals it to the last
        // digit. The star puts the mark into the signature, so moving from the second of two hits
        // to the first turns A|B* into A*|B and redraws the rows although the labels are the same.
        const bool at = s.latitude == hit.latitude && s.longitude == hit.longitude;
        shown.append(hit.label + (at ? QStringLiteral("*") : QString()));
    }
    const QString signature = shown.join(u'|');
    if (signature == m_geoRowsShown && m_geoRows->count() == hits.size())
        return;
    m_geoRowsShown = signature;
    clearRows(m_geoRows);
    for (int i = 0; i < hits.size(); ++i) {
        const GeoHit &hit = hits.at(i);
        const bool at = s.latitude == hit.latitude && s.longitude == hit.longitude;
        const QString second
            = coordText(hit.latitude) + QStringLiteral("° , ") + coordText(hit.longitude) + QStringLiteral("°");
        QPushButton *button = listRow(QStringLiteral("site-editor-geo-") + QString::number(i),
            QString(QChar(at ? TextMark::radioOn : TextMark::radioOff)), hit.label, second, hit.label, this);
        button->setProperty("selectedHit", at);
        connect(button, &QPushButton::clicked, this, [this, i] { m_state->chooseGeocodeHit(i); });
        m_geoRows->addWidget(button);
    }
}

void SiteEditorPage::refreshCopyRows()
{
    QStringList shown;
    for (const NamedEntity &hit : m_state->copyHits)
        shown.append(hit.id + u':' + hit.name + u':' + hit.source);
    const QString signature = shown.join(u'|');
    if (signature == m_copyRowsShown && m_copyRows->count() == m_state->copyHits.size())
        return;
    m_copyRowsShown = signature;
    clearRows(m_copyRows);
    for (const NamedEntity &hit : m_state->copyHits) {
        // Catalogue and external hits get the storage icon, shared and buddy hits the people icon,
        // and every other source keeps the place pin.
        char16_t icon = MaterialIcon::place;
        if (hit.source == QLatin1String("catalog") || hit.source == QLatin1String("external"))
            icon = MaterialIcon::storage;
        else if (hit.source == QLatin1String("shared") || hit.source == QLatin1String("buddy"))
            icon = MaterialIcon::people;
        // The hit's own second line is preferred; without one the row names its source.
        const QString second = hit.secondary.value_or(SiteEditorState::sourceLabel(hit.source));
        QPushButton *button = listRow(
            QStringLiteral("site-editor-copy-") + hit.id, QString(QChar(icon)), hit.name, second, hit.name, this);
        connect(
            button, &QPushButton::clicked, this, [this, hit] { [[maybe_unused]] auto copy = m_state->copyFrom(hit); });
        m_copyRows->addWidget(button);
    }
}

void SiteEditorPage::pasteFromClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // An empty clipboard is passed on as empty text, which leaves the response to the state.
    m_state->pasteFromClipboard(clipboard ? clipboard->text() : QString());
}

// ---- photos --------------------------------------------------------------------------------

namespace {

// One 120 x 88 photo of the strip: a tap opens the viewer; onDelete, when
// given, puts a remove button in its corner.
QWidget *photoTile(const QString &key, const QString &address, std::function<void()> onOpen,
    std::function<void()> onDelete, QWidget *parent)
{
    auto *tile = new QPushButton(parent);
    tile->setObjectName(key);
    tile->setFixedSize(120, 88);
    tile->setFlat(true);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setAccessibleName(UiCopy::t("photo"));
    tile->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    QWidget *thumb = mediaThumb(address, 120, 88, tile);
    // mediaThumb() is declared to return a plain widget, so the corners are rounded only when it
    // really is a MediaThumb.
    if (auto *cornered = qobject_cast<MediaThumb *>(thumb))
        cornered->setCornerRadius(12);
    thumb->setGeometry(0, 0, 120, 88);
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    QObject::connect(tile, &QPushButton::clicked, tile, std::move(onOpen));
    if (onDelete) {
        auto *remove = new IconButton(MaterialIcon::cancel, 2, tile);
        remove->setObjectName(key + QStringLiteral("-delete"));
        remove->setInk(QColor(Qt::white));
        remove->setToolTip(UiCopy::t("delete"));
        remove->setAccessibleName(UiCopy::t("delete"));
        // The button needs its final size before it is placed, as its x is the tile's width less
        // its own: a button 28 wide goes to 92. Being created after the thumb it also lies on top
        // of it, and it takes its own clicks, so removing a photo does not open the viewer.
        remove->adjustSize();
        remove->move(120 - remove->width(), 0);
        QObject::connect(remove, &QAbstractButton::clicked, tile, std::move(onDelete));
    }
    return tile;
}

// An outlined button with an icon and no text. refreshPhotos() sets the text on every run because
// one of the two chips may show a count.
QPushButton *photoChip(const QString &key, char16_t glyph, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(materialIcon(glyph, kTeal, 18));
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(20,184,166,0.6); border-radius: 14px; "
                                         "padding: 4px 12px; background: transparent; }"
                                         "QPushButton:disabled { color: rgba(128,128,128,0.8); }"));
    return button;
}

} // namespace

void SiteEditorPage::refreshPhotos()
{
    const SiteEditorState &s = *m_state;
    // Busy covers saving and picking, but saving alone enters the signature below. Picking merely
    // disables the two chips, which happens on every run without a rebuild.
    const bool busy = s.saving || s.pickingPhotos;
    QStringList shown;
    for (const DiveMediaItem &item : s.attached)
        shown << item.id + u'@' + item.url.value_or(QString()) + u'@'
                + SiteEditorState::bytesKey(item.bytes.value_or(QByteArray()));
    for (const LogbookMedia &media : s.libraryPicks)
        shown << QStringLiteral("l:") + media.id;
    for (const PickedSitePhoto &file : s.pickedFiles)
        shown << QStringLiteral("p:") + SiteEditorState::bytesKey(file.bytes);
    // Saving is part of the signature because tiles lose their remove buttons during a save and
    // get them back afterwards. The translated label is in it so that a change of language
    // rebuilds the tiles with their texts.
    shown << (s.saving ? QStringLiteral("saving") : QString()) << UiCopy::t("addPhotos");
    const QString signature = shown.join(u'|');
    // The signature ends with two fixed entries and so contains at least one separator. It can
    // never equal an empty m_photosShown, which means the first run builds the chips that the
    // lines after this block use.
    if (signature != m_photosShown) {
        m_photosShown = signature;
        while (QLayoutItem *item = m_photoFlow->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        QPointer<SiteEditorPage> self(this);
        // One index runs through the three lists: attached photos, library picks, picked files.
        // With two attached photos and one library pick the first picked file gets 3. openPhotos()
        // puts its items in the same order, and changing one without the other would open the
        // wrong photo.
        int index = 0;
        for (const DiveMediaItem &item : s.attached) {
            std::function<void()> onDelete;
            // An empty handler makes photoTile() leave out the remove button, so no photo can be
            // taken away in the middle of a save.
            if (!s.saving) {
                onDelete = [self, id = item.id] {
                    if (self) [[maybe_unused]]
                        auto detach = self->m_state->detachPhoto(id);
                };
            }
            m_photoFlow->addWidget(photoTile(
                QStringLiteral("site-editor-media-") + item.id, SiteEditorState::attachedPreview(item),
                [this, index] { openPhotos(index); }, onDelete, m_photoBox));
            ++index;
        }
        for (qsizetype i = 0; i < s.libraryPicks.size(); ++i) {
            const LogbookMedia &media = s.libraryPicks.at(i);
            std::function<void()> onDelete;
            // Pending photos are removed by position, whereas attached ones go by id. The position
            // stays right because adding or removing a photo changes the signature and the next
            // refresh() builds the tiles with new positions.
            if (!s.saving)
                onDelete = [this, i] { m_state->removeLibraryPick(i); };
            m_photoFlow->addWidget(photoTile(
                QStringLiteral("site-editor-library-pending-") + media.id, SiteEditorState::libraryPreview(media),
                [this, index] { openPhotos(index); }, onDelete, m_photoBox));
            ++index;
        }
        for (qsizetype i = 0; i < s.pickedFiles.size(); ++i) {
            const PickedSitePhoto &file = s.pickedFiles.at(i);
            std::function<void()> onDelete;
            if (!s.saving)
                onDelete = [this, i] { m_state->removePickedFile(i); };
            m_photoFlow->addWidget(photoTile(
                QStringLiteral("site-editor-photo-pending-") + QString::number(i),
                SiteEditorState::dataUri(file.bytes, file.contentType), [this, index] { openPhotos(index); }, onDelete,
                m_photoBox));
            ++index;
        }
        m_photoPick = photoChip(QStringLiteral("site-editor-photo-pick"), MaterialIcon::addAPhoto, m_photoBox);
        connect(m_photoPick, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto pick = pickPhotos(); });
        m_photoFlow->addWidget(m_photoPick);
        m_libraryPick = photoChip(QStringLiteral("site-editor-library-media"), MaterialIcon::photoLibrary, m_photoBox);
        connect(
            m_libraryPick, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto pick = pickLibraryPhotos(); });
        m_photoFlow->addWidget(m_libraryPick);
    }
    const int tiles = s.photoTileCount();
    // As soon as there are tiles the chip shows their number instead of its label; the accessible
    // name goes on saying what the chip does.
    m_photoPick->setText(tiles > 0 ? QString::number(tiles) : UiCopy::t("addPhotos"));
    m_photoPick->setAccessibleName(UiCopy::t("addPhotos"));
    m_photoPick->setEnabled(!busy);
    m_libraryPick->setText(UiCopy::t("fromLogbook"));
    m_libraryPick->setAccessibleName(UiCopy::t("fromLogbook"));
    m_libraryPick->setEnabled(!busy);
}

void SiteEditorPage::refreshBanner()
{
    const SiteEditorState &s = *m_state;
    const int count = s.bannerPhotoCount();
    // Stepping needs at least two photos. The actions are handed to the header again only when
    // this condition flips, not on each refresh().
    const bool steps = count >= 2;
    if (steps != m_bannerSteps) {
        m_bannerSteps = steps;
        if (steps)
            m_scroll->setPhotoActions([this] { m_state->stepBanner(-1); }, [this] { m_state->stepBanner(1); });
        else
            m_scroll->setPhotoActions(nullptr, nullptr);
    }
    // Compared by what it shows, and built only when that changes: every
    // keystroke passes here, and a picked file's address is all its bytes.
    const bool early = s.slideShowsEarlyHero();
    const int slide = s.bannerSlide();
    // The early photo is tested before the count, so it can be shown even while no photo is
    // counted. Then no photo at all gives an empty key, and otherwise the slide's own key is used.
    // The address below is chosen in the same order, and the two must stay in step or the picture
    // would not match its key.
    const QString key = early ? QStringLiteral("early:") + SiteEditorState::bytesKey(*s.earlyHeroBytes())
        : count == 0          ? QString()
                              : s.bannerPhotoKey(slide);
    if (key != m_bannerShown) {
        m_bannerShown = key;
        // The stored header photo fetched early stands for its own slide, so the picture does not change as the media load.
        const QString address = early ? SiteEditorState::dataUri(*s.earlyHeroBytes(), QString())
            : count == 0              ? QString()
                                      : s.bannerPhoto(slide);
        m_scroll->setPhoto(address.isEmpty() ? nullptr : mediaThumb(address));
    }
    // The pin shows under the same condition that openSiteMap() checks, so a visible pin has a
    // position to open.
    const bool pin = s.latitude && s.longitude;
    m_mapPin->setVisible(pin);
    const QString typed = s.name.text().trimmed();
    const QString tip = typed.isEmpty() ? m_scroll->title() : typed;
    m_mapPin->setToolTip(tip);
    m_mapPin->setAccessibleName(tip);
}

QCoro::Task<void> SiteEditorPage::pickPhotos()
{
    // The flag is tested and set before the first wait, so a second click while the picker is open
    // ends here. Each way out that finds the page alive clears the flag again; otherwise both
    // chips would stay inactive.
    if (m_state->pickingPhotos || m_state->saving)
        co_return;
    // The page can be closed and deleted while the coroutine waits. The guarded pointer turns null
    // in that case and is checked before a member is used again.
    QPointer<SiteEditorPage> self(this);
    m_state->pickingPhotos = true;
    refresh();
    QList<PickedImageFile> files;
    try {
        files = co_await pickImages(this, false, true);
    } catch (...) {
        files.clear(); // a picker that failed changes nothing
    }
    if (!self)
        co_return;
    QList<PickedSitePhoto> readable;
    bool refused = false;
    for (const PickedImageFile &file : std::as_const(files)) {
        // Only what decodes (within the decoder's limits) becomes a photo of the site.
        if (decodePicture(file.bytes, DecodeSize{.width = 64}).isNull()) {
            // One unreadable file does not spoil the rest: of three files with one unreadable, two
            // are added and the error is set as well.
            refused = true;
            continue;
        }
        readable.append({file.bytes, file.contentType, file.filename, std::nullopt});
    }
    m_state->pickingPhotos = false;
    if (refused)
        m_state->error = UiCopy::t("errPhotoUnreadable");
    m_state->addPickedFiles(readable);
    refresh();
}

QCoro::Task<void> SiteEditorPage::pickLibraryPhotos()
{
    SiteEditorState &s = *m_state;
    // The library belongs to the account, so without an access token there is nothing to ask for
    // and the function ends without a message.
    if (s.pickingPhotos || s.saving || !s.session().accessToken)
        co_return;
    QPointer<SiteEditorPage> self(this);
    // A copy of the token, used for both the list and the picker, so the two calls agree even if
    // the session changes in between.
    const QString token = *s.session().accessToken;
    s.pickingPhotos = true;
    refresh();
    QList<LogbookMedia> images;
    try {
        const LogbookMediaList library = co_await m_api->listLibraryMedia(token, LibraryMediaPicker::itemLimit);
        for (const LogbookMedia &media : library.items) {
            if (media.isImage())
                images.append(media);
        }
    } catch (...) {
        if (!self)
            co_return;
        // The exception can be fetched only inside the handler, so the message is made here. It
        // goes to the footer through the state's error and also into a toast if an overlay host is
        // found.
        const QString message = humanizeApiError(std::current_exception());
        m_state->error = message;
        m_state->pickingPhotos = false;
        if (OverlayHost *host = OverlayHost::of(this))
            host->showToast({.text = message, .key = QStringLiteral("site-library-media-error")});
        refresh();
        co_return;
    }
    if (!self)
        co_return;
    const std::optional<QList<LogbookMedia>> chosen
        = co_await showLibraryMediaPicker(this, *m_api, token, std::move(images));
    if (!self)
        co_return;
    m_state->pickingPhotos = false;
    // Closing the picker without a choice gives no value and leaves the picks as they were.
    if (chosen)
        m_state->addLibraryPicks(*chosen);
    refresh();
}

void SiteEditorPage::openPhotos(int index)
{
    const SiteEditorState &s = *m_state;
    // The items follow the order of the tiles, since index counts through attached photos, library
    // picks and picked files together. Picked files have no media id and travel as data addresses
    // built from their bytes.
    QList<MediaViewItem> items;
    for (const DiveMediaItem &item : s.attached) {
        MediaViewItem view;
        view.url = SiteEditorState::attachedPreview(item);
        view.mediaId = item.id;
        view.contentType = item.contentType;
        items.append(view);
    }
    for (const LogbookMedia &media : s.libraryPicks) {
        MediaViewItem view;
        view.url = SiteEditorState::libraryPreview(media);
        view.mediaId = media.id;
        view.contentType = media.contentType;
        items.append(view);
    }
    for (const PickedSitePhoto &file : s.pickedFiles) {
        MediaViewItem view;
        view.url = SiteEditorState::dataUri(file.bytes, file.contentType);
        view.contentType = file.contentType;
        items.append(view);
    }
    openMediaViewer(this, index, items);
}

QCoro::Task<void> SiteEditorPage::openSiteMap()
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    const SiteEditorState &s = *m_state;
    // Checked here again, although the pin is hidden without a position, because both coordinates
    // are dereferenced below.
    if (!destinations || !s.latitude || !s.longitude)
        co_return;
    RecordSiteMapRequest request;
    for (const QString &address : s.bannerPhotos()) {
        RecordMapPhoto photo;
        photo.viewerUrl = address;
        // Photos held as data addresses are also passed as bytes; one that cannot be decoded goes
        // along with empty bytes. Other photos carry just their address.
        if (address.startsWith(QLatin1String("data:")))
            photo.bytes = dataAddressBytes(address).value_or(QByteArray());
        request.photos.append(photo);
    }
    const QString typed = s.name.text().trimmed();
    request.title = typed.isEmpty() ? m_scroll->title() : typed;
    request.placeLine = s.mapPlaceLine().value_or(QString());
    request.latitude = *s.latitude;
    request.longitude = *s.longitude;
    co_await destinations->openRecordSiteMap(this, *m_api, s.session(), std::move(request));
}

QCoro::Task<void> SiteEditorPage::save()
{
    QPointer<SiteEditorPage> self(this);
    const bool saved = co_await m_state->save();
    // A failed save leaves the page open. So does a save that ends while a step is under way, as
    // the step needs this editor. The true given to close() becomes the sheet's result, whereas
    // the close button gives none.
    if (self && saved && !m_state->savingForStep)
        OverlayHost::close(this, true);
}

QCoro::Task<bool> SiteEditorPage::saveForStep()
{
    // The step follows only a save that went through; the editor stays open for it.
    QPointer<SiteEditorPage> self(this);
    m_state->savingForStep = true;
    // Cleared before saving, so that a success left over from an earlier step cannot let this one
    // through when the save fails.
    m_state->savedForStep = false;
    co_await m_state->save();
    if (!self)
        co_return false;
    // Lowered again whatever the outcome, or a later press on the save button would save without
    // closing the page.
    m_state->savingForStep = false;
    co_return m_state->savedForStep;
}

void SiteEditorPage::stepTo(int delta)
{
    // The request carries the text key for unsaved changes and a callback to saveForStep(), whose
    // answer tells whether the save went through.
    EditorStepRequest request{
        QStringLiteral("siteStepUnsavedBody"), QStringLiteral("site"), [this] { return saveForStep(); }};
    [[maybe_unused]] auto step
        = requestEditorStep(this, m_state, m_stepNav, &m_stepRunning, m_state->saving, delta, std::move(request));
}

QCoro::Task<bool> showSiteEditorPage(HttpKestrovaneApi &api, QWidget *context, Session session,
    QList<GlobeMarker> markers, SiteEditorRequest request, SignInClock &clock)
{
    // Stays at -1 for a new site and for one that is not among the steps; either then opens as a
    // single editor without step buttons.
    qsizetype index = -1;
    if (request.existing && !request.steps.isEmpty()) {
        for (qsizetype i = 0; i < request.steps.size(); ++i) {
            if (request.steps.at(i).id == request.existing->id) {
                index = i;
                break;
            }
        }
    }
    // Shared between the host's callback and this coroutine, which reads it after the sheet has
    // closed. Joint ownership keeps the flag alive whichever of the two ends first.
    auto savedWhileStepping = std::make_shared<bool>(false);
    QWidget *content = nullptr;
    if (index >= 0) {
        // The session and the markers are copied in, so every step gets fresh ones. The api and
        // the clock are held by reference and must outlive the sheet.
        const auto builder = [&api, session, markers, &clock](const UserSite &site, const EditorStepNav &nav) {
            // Keyed per site, so every step builds a fresh editor.
            auto *keyed = new QWidget;
            keyed->setObjectName(stepEditorKey(QStringLiteral("site"), site.id));
            auto *layout = new QVBoxLayout(keyed);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new SiteEditorPage(api, session, markers, site, nav, clock));
            return static_cast<QWidget *>(keyed);
        };
        content = new EditorStepHost<UserSite>(
            request.steps, int(index), [savedWhileStepping] { *savedWhileStepping = true; }, request.onStep,
            request.stepUpIsNext, builder);
    } else {
        content = new SiteEditorPage(api, session, markers, request.existing, std::nullopt, clock);
    }
    QWidget *sheet
        = editorSheetChrome(content, QStringLiteral("site-editor-sheet"), QStringLiteral("site-editor-page"));
    const std::optional<bool> closed = co_await showEditorBottomSheet<bool>(context, sheet);
    // A save made on the way counts even if the last editor is left without one. If the flag was
    // set while stepping and the next site is then closed unsaved, the sheet gives no value, that
    // counts as false, and the flag still makes the result true.
    co_return closed.value_or(false) || *savedWhileStepping;
}
