/*
 * Lays out the form of a dive school and keeps it in step with an OperatorEditorState, which holds
 * the texts, choices, suggestions, position and error. Edits go from the widgets into the state,
 * and its changed signal leads to refresh(), which copies the state back into the widgets.
 * retranslate() sets the wording and ends in refresh(), so it can run only once every widget
 * exists. Saving and route look-ups are coroutines started detached from button clicks. The
 * function at the end shows the form in a sheet and reports whether it was saved.
 */
#include "features/catalog/operator_editor_page.h"

#include "api/http_api.h"
#include "data/contact_checks.h"
#include "data/countries.h"
#include "data/run_detached.h"
#include "l10n/ui_copy.h"
#include "location/contact_launch.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_save_button.h"
#include "widgets/editor_sheet.h"
#include "widgets/form_tiles.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/site_map.h"
#include "widgets/suggest_field.h"
#include "widgets/tripadvisor_text_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr char16_t kPhone = 0xe0cd;
constexpr char16_t kEmail = 0xe0be;
constexpr char16_t kShoppingBag = 0xf1cc;
constexpr char16_t kSchool = 0xe80c;
constexpr char16_t kNotes = 0xe26c;

// Takes the address by value so that the coroutine keeps its own copy: launch() does not wait for
// it, and the optional it was read from may be gone by the time it resumes.
QCoro::Task<void> launchUri(QUrl uri)
{
    co_await launchContactUri(uri);
}

// Opens a contact address outside the application; a refused address opens nothing.
void launch(const std::optional<QUrl> &uri)
{
    if (uri)
        runDetached(launchUri(*uri));
}

// The icon of each facility list, in the order of operatorChoiceFields.
constexpr std::array<char16_t, 10> kChoiceIcons{
    0xe878, // event: opening days
    0xe8d1, // store: shop type
    0xe546, // local gas station: tank filling
    0xe412, // camera
    0xebce, // scuba diving: gear
    0xe04b, // videocam
    0xe7ef, // group
    0xe8e2, // translate: the three languages
    0xe8e2,
    0xe8e2,
};

// Puts an entry with an empty value in front of the choices. A choice that is not set is passed to
// the tile as an empty string too, so the tile then shows this entry. The other entries use the
// choice both as value and as text.
std::vector<SelectItem> selectItems(const QStringList &choices)
{
    std::vector<SelectItem> items;
    items.reserve(std::size_t(choices.size()) + 1);
    items.push_back({QString(), UiCopy::t("notSpecified")});
    for (const QString &choice : choices)
        items.push_back({choice, choice});
    return items;
}

// A field's trailing action: it keeps its room while hidden, so the field
// does not grow under the typing hand when the address becomes usable.
IconButton *trailingAction(const QString &key, char16_t icon)
{
    auto *button = new IconButton(icon, 2);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    // refresh() shows the button once the field's text can be turned into an address.
    button->hide();
    return button;
}

} // namespace

// Creates the state first, because the tiles below take pointers to its texts. The widgets are
// made in display order with empty labels, and the retranslate() at the end fills in the labels
// and the current values.
OperatorEditorPage::OperatorEditorPage(
    HttpKestrovaneApi &api, Session session, std::optional<DiveSchool> existing, SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_state(new OperatorEditorState(api, std::move(session), std::move(existing), clock, this))
    , m_title(new QLabel(this))
    , m_save(new BusySaveButton(QStringLiteral("operator-editor-save"), this))
    , m_errorLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("operator-editor-content"));
    OperatorEditorState &s = *m_state;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 16, 0);
    header->setSpacing(8);
    header->addWidget(new VelkoSheetCloseButton(QStringLiteral("operator-editor-close")));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setObjectName(QStringLiteral("operator-editor-title"));
    m_title->setTextFormat(Qt::PlainText);
    header->addWidget(m_title, 1);
    header->addWidget(m_save);
    column->addLayout(header);

    QVBoxLayout *list = addEditorSheetForm(column, m_errorLabel, QStringLiteral("operator-editor"));
    list->setSpacing(8);
    QWidget *body = list->parentWidget();
    // Shared by the address and contact fields. The new text is not passed on, as the tiles are
    // already bound to the state's own texts.
    const auto contactChanged = [this](const QString &) { m_state->onContactChanged(); };

    // ---- identity ----
    m_identityHeading = addHeading(list, QStringLiteral("operator-editor-identity"));
    // The name refreshes the page directly because the Tripadvisor button is given its place from
    // it. The agency number below needs no such callback: nothing else on the page is derived from
    // it.
    m_name = new FieldTile(QStringLiteral("operator-editor-name-tile"), MaterialIcon::storefront, QString(), &s.name,
        {.fieldKey = QStringLiteral("operator-editor-name"),
            .keyboard = Qt::ImhNone,
            .onChanged = [this](const QString &) { refresh(); }},
        body);
    list->addWidget(m_name);
    m_agency = new FieldTile(QStringLiteral("operator-editor-agency-tile"), MaterialIcon::badge, QString(),
        &s.agencyNumber, {.fieldKey = QStringLiteral("operator-editor-agency"), .keyboard = Qt::ImhNone}, body);
    list->addWidget(m_agency);

    auto *ratingRow = new QWidget(body);
    ratingRow->setObjectName(QStringLiteral("operator-editor-rating"));
    auto *ratingLayout = new QHBoxLayout(ratingRow);
    ratingLayout->setContentsMargins(12, 0, 4, 0);
    ratingLayout->setSpacing(4);
    m_ratingIcon = new QLabel(ratingRow);
    m_ratingIcon->setFixedSize(22, 22);
    m_ratingIcon->setAlignment(Qt::AlignCenter);
    ratingLayout->addWidget(m_ratingIcon);
    m_ratingLabel = new QLabel(ratingRow);
    ratingLayout->addWidget(m_ratingLabel);
    ratingLayout->addStretch(1);
    for (int n = 1; n <= 5; ++n) {
        auto *star = new IconButton(MaterialIcon::starBorder, 4, ratingRow);
        star->setObjectName(QStringLiteral("operator-editor-rating-%1").arg(n));
        // The tooltip also serves as the store of the star's number, which retranslate() reads
        // back for the accessible name.
        star->setToolTip(QString::number(n));
        star->setCursor(Qt::PointingHandCursor);
        connect(star, &QAbstractButton::clicked, this, [this, n] { m_state->tapStar(n); });
        ratingLayout->addWidget(star);
        // Star n sits at index n - 1, so star 1 is at 0 and star 5 at 4; refresh() relies on the
        // same shift.
        m_stars[std::size_t(n - 1)] = star;
    }
    list->addWidget(ratingRow);

    // ---- address ----
    m_addressHeading = addHeading(list, QStringLiteral("operator-editor-address-heading"));
    m_address = new FieldTile(QStringLiteral("operator-editor-address-tile"), MaterialIcon::home, QString(), &s.address,
        {.fieldKey = QStringLiteral("operator-editor-address"), .maxLines = 3, .onChanged = contactChanged}, body);
    list->addWidget(m_address);
    m_city = new FieldTile(QStringLiteral("operator-editor-city-tile"), MaterialIcon::locationCity, QString(), &s.city,
        {.fieldKey = QStringLiteral("operator-editor-city"), .keyboard = Qt::ImhNone, .onChanged = contactChanged},
        body);
    list->addWidget(m_city);
    m_country = new SuggestField(QStringLiteral("operator-editor-country"), MaterialIcon::flag, QString(), body);
    m_country->setObjectName(QStringLiteral("operator-editor-country-field"));
    // Filled before the connections are made, so the starting text does not count as typing.
    m_country->lineEdit()->setText(s.country.text());
    // The way back from the state to the field. The comparison ends the round trip: typed text
    // goes into the state, comes back equal and is not set again, which would move the cursor to
    // the end in the middle of a word.
    connect(&s.country, &EditorText::textChanged, m_country, [this](const QString &value) {
        if (m_country->lineEdit()->text() != value)
            m_country->lineEdit()->setText(value);
    });
    connect(m_country, &SuggestField::textEdited, this, [this](const QString &typed) {
        // The text is stored before the state is told of the edit, so the handler finds the new
        // value in place.
        m_state->country.setText(typed);
        m_state->onCountryChanged(typed);
    });
    connect(m_country, &SuggestField::picked, this, [this](const NamedEntity &row) {
        m_state->onCountrySelected(row);
        // Puts the cursor behind the name, also when the pick equals the typed text and the
        // binding above therefore leaves the field untouched.
        m_country->lineEdit()->setCursorPosition(int(m_country->lineEdit()->text().size()));
    });
    list->addWidget(m_country);

    m_mapCard = new QWidget(body);
    m_mapCard->setObjectName(QStringLiteral("operator-editor-map-card"));
    auto *card = new QVBoxLayout(m_mapCard);
    card->setContentsMargins(0, 4, 0, 4);
    card->setSpacing(6);
    m_mapHeading = new QLabel(m_mapCard);
    m_mapHeading->setObjectName(QStringLiteral("operator-editor-map-heading"));
    QFont headingFont = m_mapHeading->font();
    headingFont.setPixelSize(13);
    headingFont.setWeight(QFont::DemiBold);
    m_mapHeading->setFont(headingFont);
    card->addWidget(m_mapHeading);
    m_geocoding = new QProgressBar(m_mapCard);
    m_geocoding->setObjectName(QStringLiteral("operator-editor-geocoding"));
    // An empty range turns the bar into a busy indicator without a percentage.
    m_geocoding->setRange(0, 0);
    m_geocoding->setTextVisible(false);
    m_geocoding->setFixedHeight(4);
    m_geocoding->hide();
    card->addWidget(m_geocoding);
    m_mapBox = new QWidget(m_mapCard);
    m_mapBox->setObjectName(QStringLiteral("operator-editor-map"));
    m_mapSlot = new QVBoxLayout(m_mapBox);
    m_mapSlot->setContentsMargins(0, 0, 0, 0);
    m_mapSlot->setSpacing(4);
    m_mapLabel = new QLabel(m_mapBox);
    m_mapLabel->setObjectName(QStringLiteral("operator-editor-map-label"));
    m_mapLabel->setTextFormat(Qt::PlainText);
    m_mapLabel->setWordWrap(true);
    QFont small = m_mapLabel->font();
    small.setPixelSize(12);
    m_mapLabel->setFont(small);
    // The label is the first item for now; refreshMapCard() later inserts the map at index 0,
    // above it.
    m_mapSlot->addWidget(m_mapLabel);
    m_mapSlot->addSpacing(8);
    m_mapBox->hide();
    card->addWidget(m_mapBox);
    m_route = new QPushButton(m_mapCard);
    m_route->setObjectName(QStringLiteral("operator-editor-route"));
    m_route->setCursor(Qt::PointingHandCursor);
    // The style set in recolor() rounds the corners by 18, half of this height, which gives the
    // button fully round ends.
    m_route->setMinimumHeight(36);
    connect(m_route, &QPushButton::clicked, this, [this] { runDetached(openRoute()); });
    card->addWidget(m_route, 0, Qt::AlignLeft);
    // Stays hidden until refreshMapCard() finds that the state has something to show on it.
    m_mapCard->hide();
    list->addWidget(m_mapCard);

    // ---- contact ----
    m_contactHeading = addHeading(list, QStringLiteral("operator-editor-contact"));
    m_phone = new FieldTile(QStringLiteral("operator-editor-phone-tile"), kPhone, QString(), &s.phone,
        {.fieldKey = QStringLiteral("operator-editor-phone"),
            .keyboard = Qt::ImhDialableCharactersOnly,
            .onChanged = contactChanged},
        body);
    list->addWidget(m_phone);
    m_emailSend = trailingAction(QStringLiteral("operator-editor-email-send"), MaterialIcon::mail);
    // Reads the text at the moment of the click, not when the form is built. The website and shop
    // buttons below work the same way.
    connect(m_emailSend, &QAbstractButton::clicked, this, [this] { launch(emailUriFrom(m_state->email.text())); });
    m_email = new FieldTile(QStringLiteral("operator-editor-email-tile"), kEmail, QString(), &s.email,
        {.fieldKey = QStringLiteral("operator-editor-email"),
            .keyboard = Qt::ImhEmailCharactersOnly,
            .trailing = m_emailSend,
            .onChanged = contactChanged},
        body);
    list->addWidget(m_email);
    m_websiteOpen = trailingAction(QStringLiteral("operator-editor-website-open"), MaterialIcon::openInNew);
    connect(m_websiteOpen, &QAbstractButton::clicked, this, [this] { launch(httpUrlFrom(m_state->website.text())); });
    m_website
        = new FieldTile(QStringLiteral("operator-editor-website-tile"), MaterialIcon::language, QString(), &s.website,
            {.fieldKey = QStringLiteral("operator-editor-website"),
                .keyboard = Qt::ImhUrlCharactersOnly,
                .trailing = m_websiteOpen,
                .onChanged = contactChanged},
            body);
    list->addWidget(m_website);
    m_shopOpen = trailingAction(QStringLiteral("operator-editor-shop-open"), MaterialIcon::openInNew);
    connect(m_shopOpen, &QAbstractButton::clicked, this, [this] { launch(httpUrlFrom(m_state->shopUrl.text())); });
    m_shopUrl = new FieldTile(QStringLiteral("operator-editor-shop-url-tile"), kShoppingBag, QString(), &s.shopUrl,
        {.fieldKey = QStringLiteral("operator-editor-shop-url"),
            .keyboard = Qt::ImhUrlCharactersOnly,
            .trailing = m_shopOpen,
            .onChanged = contactChanged},
        body);
    list->addWidget(m_shopUrl);
    m_tripadvisor = new TripadvisorTextButton(body);
    m_tripadvisor->setObjectName(QStringLiteral("operator-editor-tripadvisor"));
    list->addWidget(m_tripadvisor, 0, Qt::AlignLeft);

    // ---- facilities ----
    m_facilitiesHeading = addHeading(list, QStringLiteral("operator-editor-facilities"));
    const auto &fields = operatorChoiceFields();
    // The index i is shared by the field list, kChoiceIcons, m_choices and m_choicesShown, so a
    // field added to the list needs its icon at the same position. The outer lambda may capture by
    // reference because it runs only inside this constructor; the tile's callback outlives it and
    // copies the choice instead.
    const auto addChoice = [&](std::size_t i) {
        const OperatorChoice which = fields[i].choice;
        // Remembers which choices the tile was given, so that refresh() replaces them only when
        // they differ.
        m_choicesShown[i] = s.choicesFor(which);
        m_choices[i] = new SelectTile(
            fields[i].widgetKey, kChoiceIcons[i], QString(), QString(), selectItems(m_choicesShown[i]),
            [this, which](const QString &value) { m_state->pickChoice(which, value); }, body);
        m_choices[i]->setValue(s.choice(which).value_or(QString()));
        list->addWidget(m_choices[i]);
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The education field is no select tile and has no index of its own; it is slipped in just
        // before the main language. retranslate() uses m_education without a check, so the field
        // list has to contain that choice.
        if (fields[i].choice == OperatorChoice::MainLanguage) {
            m_education = new SuggestField(QStringLiteral("operator-editor-education"), kSchool, QString(), body);
            m_education->setObjectName(QStringLiteral("operator-editor-education-field"));
            m_education->lineEdit()->setText(s.education.text());
            // Guarded like the country field, so typing does not bounce back and move the cursor.
            connect(&s.education, &EditorText::textChanged, m_education, [this](const QString &value) {
                if (m_education->lineEdit()->text() != value)
                    m_education->lineEdit()->setText(value);
            });
            connect(m_education, &SuggestField::textEdited, this, [this](const QString &typed) {
                m_state->education.setText(typed);
                m_state->onEducationChanged(typed);
            });
            connect(m_education, &SuggestField::picked, this, [this](const NamedEntity &row) {
                m_state->onEducationPicked(row);
                m_education->lineEdit()->setCursorPosition(int(m_education->lineEdit()->text().size()));
            });
            // The extra row of the suggestions, labelled in retranslate(), keeps the typed text as
            // it is instead of taking a listed entry.
            connect(m_education, &SuggestField::createRequested, this, [this] { m_state->keepTypedEducation(); });
            list->addWidget(m_education);
        }
        addChoice(i);
    }

    // ---- notes ----
    m_notesHeading = addHeading(list, QStringLiteral("operator-editor-notes-heading"));
    m_notes = new FieldTile(QStringLiteral("operator-editor-notes-tile"), kNotes, QString(), &s.notes,
        {.fieldKey = QStringLiteral("operator-editor-notes"), .maxLines = 5}, body);
    list->addWidget(m_notes);
    list->addStretch(1);

    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(save()); });
    connect(m_state, &OperatorEditorState::changed, this, [this] { refresh(); });
    // Only an edited school opens with stored details to look up. The page is the timer's context,
    // so nothing fires if it is destroyed first.
    if (s.existing) {
        // After the first frame, so the sheet shows before the look-up starts.
        QTimer::singleShot(0, this, [this] { m_state->scheduleGeocode(); });
    }
    // Has to come last, as it touches the widgets of all sections and then runs refresh().
    retranslate();
}

// The state is a child of the page and is deleted only after this body, by the base class.
// Disposing of it here happens while the page's own members still exist.
OperatorEditorPage::~OperatorEditorPage()
{
    m_state->dispose();
}

// Adds a section heading and records it for recolor(). The first heading gets no space above it
// and later ones get 12, which is decided by whether the list is still empty, so the append must
// come after the margins.
QLabel *OperatorEditorPage::addHeading(QVBoxLayout *list, const QString &key)
{
    auto *heading = new QLabel(list->parentWidget());
    heading->setObjectName(key);
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    heading->setFont(font);
    heading->setContentsMargins(4, m_headings.isEmpty() ? 0 : 12, 0, 0);
    list->addWidget(heading);
    m_headings.append(heading);
    return heading;
}

void OperatorEditorPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        recolor();
}

void OperatorEditorPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    recolor(); // made before it joined the window: the theme it shows in is known only now
}

// Sets the fixed wording only; what the user typed lives in the state and is not touched. It runs
// once from the constructor and again on each language change.
void OperatorEditorPage::retranslate()
{
    const bool editing = m_state->existing.has_value();
    m_title->setText(UiCopy::t(editing ? "editSchool" : "moreNewSchool"));
    m_save->setTexts(UiCopy::t("save"), UiCopy::t("busy"));
    m_identityHeading->setText(UiCopy::t("identity"));
    m_addressHeading->setText(UiCopy::t("address"));
    m_contactHeading->setText(UiCopy::t("contact"));
    m_facilitiesHeading->setText(UiCopy::t("facilities"));
    m_notesHeading->setText(UiCopy::t("notes"));
    m_name->setLabel(UiCopy::t("diveName"));
    m_agency->setLabel(UiCopy::t("orgNumberPadi"));
    m_ratingLabel->setText(UiCopy::t("rating"));
    // The third star, for example, gets the word for rating followed by " 3".
    for (IconButton *star : m_stars)
        star->setAccessibleName(UiCopy::t("rating") + u' ' + star->toolTip());
    m_address->setLabel(UiCopy::t("address"));
    m_city->setLabel(UiCopy::t("divePlace"));
    m_country->setLabel(UiCopy::t("country"));
    m_country->lineEdit()->setAccessibleName(UiCopy::t("country"));
    m_mapHeading->setText(UiCopy::t("map"));
    m_route->setText(UiCopy::t("showOnMap"));
    m_route->setAccessibleName(UiCopy::t("showOnMap"));
    m_phone->setLabel(UiCopy::t("phone"));
    m_email->setLabel(UiCopy::t("accountEmail"));
    m_website->setLabel(UiCopy::t("website"));
    m_shopUrl->setLabel(UiCopy::t("shopUrl"));
    m_emailSend->setToolTip(UiCopy::t("sendEmail"));
    m_emailSend->setAccessibleName(UiCopy::t("sendEmail"));
    for (IconButton *open : {m_websiteOpen, m_shopOpen}) {
        open->setToolTip(UiCopy::t("openInBrowser"));
        open->setAccessibleName(UiCopy::t("openInBrowser"));
    }
    const auto &fields = operatorChoiceFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        m_choices[i]->setLabel(UiCopy::t(fields[i].labelKey));
        // Rebuilt even when the choices are the same, because the entry for no choice is
        // translated. The refresh() below then sets the selected value again.
        m_choices[i]->setItems(selectItems(m_choicesShown[i]));
    }
    m_education->setLabel(UiCopy::t("schoolEducation"));
    m_education->lineEdit()->setAccessibleName(UiCopy::t("schoolEducation"));
    m_education->setCreateLabel(UiCopy::t("otherEntry"));
    m_notes->setLabel(UiCopy::t("notes"));
    refresh();
}

// Applies colours that do not follow the palette by themselves: label inks, icons drawn in a fixed
// colour and the route button's style sheet.
void OperatorEditorPage::recolor()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    for (QLabel *heading : m_headings)
        setTextColor(heading, surfaces.ink);
    setTextColor(m_mapHeading, surfaces.ink);
    setTextColor(m_ratingLabel, surfaces.ink);
    setTextColor(m_mapLabel, surfaces.mutedInk);
    // The colour is part of the pixmap, so the icon has to be drawn again for each theme.
    m_ratingIcon->setPixmap(materialIcon(MaterialIcon::starBorder, surfaces.mutedInk, 20).pixmap(20, 20));
    m_route->setIcon(materialIcon(MaterialIcon::place, surfaces.ink, 18));
    // A tonal button: the accent's tint, which both themes' glass leaves visible.
    QColor tonal = surfaces.accent;
    // The names below are written with their alpha part, because the plain form would drop it and
    // give a solid button. An alpha of 0.18 comes out as 2e in hex, about 46 of 255.
    tonal.setAlphaF(0.18f);
    m_route->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
                                          "padding: 6px 16px; }"
                                          "QPushButton:disabled { color: %3; }")
                               .arg(tonal.name(QColor::HexArgb), surfaces.ink.name(QColor::HexArgb),
                                   surfaces.mutedInk.name(QColor::HexArgb)));
}

// Copies the whole state into the widgets and can be called at any time after construction. It
// runs on every change signal and on every edit of the name, so lists are compared first and
// handed over only when they differ.
void OperatorEditorPage::refresh()
{
    const OperatorEditorState &s = *m_state;
    m_save->setBusy(s.busy);
    m_errorLabel->setText(s.error.value_or(QString()));
    m_errorLabel->setVisible(s.error.has_value());

    for (int n = 1; n <= 5; ++n) {
        IconButton *star = m_stars[std::size_t(n - 1)];
        // With a rating of 3 the stars 1 to 3 are filled and amber, while 4 and 5 are outlines in
        // the button's default ink. Without a rating none is filled.
        const bool filled = s.rating && *s.rating >= n;
        star->setIcon(filled ? MaterialIcon::star : MaterialIcon::starBorder);
        star->setInk(filled ? std::optional<QColor>(kAmber) : std::nullopt);
    }

    // The last list handed over is kept, so a refresh caused by some other field does not give the
    // suggestions to the widget again.
    if (m_countryShown != s.countrySuggestions) {
        m_countryShown = s.countrySuggestions;
        m_country->setSuggestions(m_countryShown);
    }
    if (m_educationShown != s.educationSuggestions) {
        m_educationShown = s.educationSuggestions;
        m_education->setSuggestions(m_educationShown);
    }

    // Uses the same conversion as the click handlers, so a button is visible only while its click
    // has an address to open.
    m_emailSend->setVisible(emailUriFrom(s.email.text()).has_value());
    m_websiteOpen->setVisible(httpUrlFrom(s.website.text()).has_value());
    m_shopOpen->setVisible(httpUrlFrom(s.shopUrl.text()).has_value());
    m_tripadvisor->setPlace(s.name.text(), s.tripadvisorArea(), s.city.text());

    const auto &fields = operatorChoiceFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QStringList choices = s.choicesFor(fields[i].choice);
        // The choices are asked for anew each time, since the state may offer a different list
        // than before.
        if (choices != m_choicesShown[i]) {
            m_choicesShown[i] = choices;
            m_choices[i]->setItems(selectItems(choices));
        }
        // Set after the items, so that a value from a new list is already among them.
        m_choices[i]->setValue(s.choice(fields[i].choice).value_or(QString()));
    }
    refreshMapCard();
}

// Updates the card from the outside in: the card itself, the busy bar, the map with its label,
// then the route button. While the card is hidden its contents are left as they were and are
// brought up to date when it shows again.
void OperatorEditorPage::refreshMapCard()
{
    const OperatorEditorState &s = *m_state;
    m_mapCard->setVisible(s.showsMapCard());
    if (!s.showsMapCard())
        return;
    m_geocoding->setVisible(s.geocoding);
    const bool hasPosition = s.hasPosition();
    if (hasPosition) {
        // The map is created only when the first position is known. Later positions move the same
        // widget at the same zoom of 14, and losing the position just hides the box around it.
        if (!m_map) {
            SiteMapOptions options;
            options.zoom = 14;
            options.height = 132;
            options.controlsTop = 0;
            options.mapKey = QStringLiteral("site-detail-map");
            options.interactive = false;
            m_map = new SiteMapPreview(*s.latitude, *s.longitude, options, m_mapBox);
            m_mapSlot->insertWidget(0, m_map);
        } else {
            m_map->setPosition(*s.latitude, *s.longitude, 14);
        }
        // A missing label and one of blanks only are treated alike: the line is hidden and takes
        // no room.
        const QString label = s.placeLabel.value_or(QString()).trimmed();
        m_mapLabel->setText(label);
        m_mapLabel->setVisible(!label.isEmpty());
    }
    m_mapBox->setVisible(hasPosition);
    m_route->setEnabled(!s.addressQuery().isEmpty());
}

// Prefers the exact position and falls back to the address text when there is none.
QCoro::Task<void> OperatorEditorPage::openRoute()
{
    const OperatorEditorState &s = *m_state;
    if (s.hasPosition()) {
        // The values are copied into locals before the wait, so the directions do not depend on
        // the state, which can change or go away with the page in the meantime.
        const QString name = s.name.text().trimmed();
        const double latitude = *s.latitude;
        const double longitude = *s.longitude;
        co_await openSiteDirectionsFrom(this, name, latitude, longitude);
        co_return;
    }
    const QString address = s.addressQuery();
    co_await openAddressDirectionsFrom(this, address);
}

// On success closes the sheet with true. Otherwise the sheet stays open, and refresh() shows the
// error the state holds.
QCoro::Task<void> OperatorEditorPage::save()
{
    // The page can be destroyed while the save is running. The guarded pointer then turns null,
    // and it is checked before this is used again.
    QPointer<OperatorEditorPage> self(this);
    const bool saved = co_await m_state->save();
    if (!self || !saved)
        co_return;
    OverlayHost::close(this, true);
}

// References are not copied into a coroutine, so api and clock must stay valid until the sheet has
// closed, not just until this call returns.
QCoro::Task<bool> showOperatorEditorPage(
    HttpKestrovaneApi &api, QWidget *context, Session session, std::optional<DiveSchool> existing, SignInClock &clock)
{
    // Read before existing is moved into the page; afterwards it could no longer be relied on.
    const bool editing = existing.has_value();
    auto *page = new OperatorEditorPage(api, std::move(session), std::move(existing), clock);
    QWidget *sheet
        = editorSheetChrome(page, editing ? QStringLiteral("edit-operator-page") : QStringLiteral("new-operator-page"),
            QStringLiteral("operator-editor-page"));
    const std::optional<bool> saved = co_await showEditorBottomSheet<bool>(context, sheet);
    // A sheet closed without a result counts as not saved.
    co_return saved.value_or(false);
}
