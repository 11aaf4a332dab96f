/*
 * Builds the trip, category, dive school, price and species-sighting rows of the dive editor and
 * keeps them in step with a shared DiveEditorState. Data runs in a loop: a signal handler writes
 * the diver's input into the state, and refresh copies the state back into the widgets, so the
 * widgets hold no truth of their own. Chips and result rows are rebuilt only when a signature
 * string of what they show has changed. The constructor has to build every row before it calls
 * retranslate, which sets the texts and ends in refresh. Two coroutines, for a sighting's photo
 * and for editing a school, recheck that the rows still exist after each wait.
 */
#include "features/dive_edit/dive_context_rows.h"

#include "api/http_api.h"
#include "api/logbook_records.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/flow_layout.h"
#include "widgets/form_tiles.h"
#include "widgets/operator_suggest_field.h"
#include "widgets/overlay_host.h"
#include "widgets/plain_button_text.h"
#include "widgets/suggest_field.h"
#include "widgets/taxon_thumb.h"
#include "widgets/wheel_guard.h"

#include <QComboBox>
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

constexpr char16_t kCategory = 0xe574;

// Shows every change of text in the field and writes only the diver's typing back.
void followText(SuggestFieldFrame *field, EditorText *text)
{
    // Typing does not loop: QLineEdit::setText emits no textEdited, and when typed text comes back
    // through textChanged the two strings are already equal. Skipping setText in that case also
    // keeps the cursor where the diver is typing, since setText would move it to the end. The line
    // edit is the connection's context, so the link ends when the field is destroyed.
    QLineEdit *edit = field->lineEdit();
    edit->setText(text->text());
    QObject::connect(text, &EditorText::textChanged, edit, [edit](const QString &value) {
        if (edit->text() != value)
            edit->setText(value);
    });
}

// The icon is a glyph drawn as text in the icon font, so a screen reader gets nothing useful from
// it and callers set an accessible name themselves. The button has no parent yet; the layout or
// field it is put into takes it over.
QToolButton *rowIconButton(const QString &key, char16_t glyph, int size)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setFont(materialIconFont(size));
    button->setText(QString(QChar(glyph)));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(kTeal.name()));
    return button;
}

// Returned without a parent; adding it to a row or layout gives it one. The size is in pixels, and
// wrapping lets long translations grow downwards instead of widening the form.
QLabel *smallLabel(const QString &key, int pixels)
{
    auto *label = new QLabel;
    label->setObjectName(key);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

// The species' label: the Dutch name, else the English one, then the
// scientific name; the scientific name alone without a common name.
void clearLayout(QLayout *layout)
{
    // A row may be the sender of the click that changed the list: hide now, delete later.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // Deleting the item frees only the layout's bookkeeping, not the widget, which is why the
        // widget gets its own deleteLater. Each entry in the layouts passed here is a single
        // widget; the widgets of a nested layout would not be cleaned up by this loop.
        delete item;
    }
}

// Asks how a directory centre goes into the logbook: true for its name only.
QCoro::Task<std::optional<bool>> askAdopt(QPointer<QWidget> context, DirectoryHit hit)
{
    // Both parameters are taken by value because the coroutine outlives the caller's statement. An
    // empty result means no choice was made, either because the rows are gone or because the sheet
    // was closed; false means a choice other than the name only.
    if (!context)
        co_return std::nullopt;
    const std::optional<OperatorAdoptChoice> choice = co_await showOperatorAdoptSheet(context, hit);
    if (!choice)
        co_return std::nullopt;
    co_return *choice == OperatorAdoptChoice::nameOnly;
}

} // namespace

// The visible rows are children of the given parent rather than of this widget, so hiding the
// holder leaves them unaffected. The holder still has to live as long as they do, because it is
// the context of their signal connections and carries the refresh logic.
DiveContextRows::DiveContextRows(DiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    // Only a holder: the rows are placed by the form and the page.
    hide();
    m_trip = new SuggestField(QStringLiteral("dive-trip"), MaterialIcon::directionsBoat, QString(), parent);
    m_trip->setObjectName(QStringLiteral("suggest-trip"));
    followText(m_trip, &m_state.tripQuery);
    connect(m_trip, &SuggestField::textEdited, this, [this](const QString &typed) {
        // The query is stored before the handler runs, so whatever the handler reads from the
        // state already matches the field. The category, country and school fields keep the same
        // order.
        m_state.tripQuery.setText(typed);
        m_state.onTripText(typed);
    });
    connect(m_trip, &SuggestField::picked, this, [this](const NamedEntity &row) { m_state.pickTrip(row); });
    connect(m_trip, &SuggestField::createRequested, this, [this] { m_state.createTripRow(); });

    m_category = new SuggestField(QStringLiteral("dive-category"), kCategory, QString(), parent);
    m_category->setObjectName(QStringLiteral("suggest-category"));
    followText(m_category, &m_state.categoryQuery);
    connect(m_category, &SuggestField::textEdited, this, [this](const QString &typed) {
        m_state.categoryQuery.setText(typed);
        m_state.onCategoryText(typed);
    });
    connect(m_category, &SuggestField::picked, this, [this](const NamedEntity &row) { m_state.pickCategory(row); });
    connect(m_category, &SuggestField::createRequested, this, [this] { m_state.createCategoryRow(); });

    m_basicSlot = new QWidget(parent);
    m_basicSlot->setObjectName(QStringLiteral("dive-school-basic"));
    auto *basicColumn = new QVBoxLayout(m_basicSlot);
    basicColumn->setContentsMargins(0, 0, 0, 0);
    m_operatorGroup = new BevelGroup(QStringLiteral("dive-operator-group"), QString(), parent);
    buildSchool();
    buildSeen();

    // The callback is stored in the state, which can outlive these rows. With a QPointer a late
    // call finds a null context and gets an empty answer from askAdopt, where a plain this would
    // dangle.
    QPointer<QWidget> self(this);
    m_state.askOperatorAdopt = [self](DirectoryHit hit) { return askAdopt(self, std::move(hit)); };
    retranslate();
}

// Builds the school block once, without a parent. refreshSchool, first reached through retranslate
// in the constructor, gives it a home in either the basic slot or the operator group and moves it
// when the level changes, so the same fields and their contents serve both places.
void DiveContextRows::buildSchool()
{
    DiveEditorState &s = m_state;
    m_school = new QWidget;
    m_school->setObjectName(QStringLiteral("dive-school-block"));
    auto *column = new QVBoxLayout(m_school);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_panel = new ExtraDetailsPanel(QStringLiteral("extra-operator-fields"), QString(), QString(), m_school);
    const FieldTileOptions text{.keyboard = Qt::ImhNone};
    FieldTileOptions name = text;
    name.onChanged = [this](const QString &typed) { m_state.onOperatorName(typed); };
    m_operatorName
        = new FieldTile(QStringLiteral("dive-operator-name-tile"), std::nullopt, QString(), &s.operatorName, name);
    m_operatorAddress = new FieldTile(
        QStringLiteral("dive-operator-address-tile"), std::nullopt, QString(), &s.operatorAddress, text);
    m_operatorCity
        = new FieldTile(QStringLiteral("dive-operator-city-tile"), std::nullopt, QString(), &s.operatorCity, text);
    m_operatorCountry
        = new SuggestField(QStringLiteral("dive-operator-country"), MaterialIcon::flag, QString(), m_panel);
    m_operatorCountry->setObjectName(QStringLiteral("suggest-operator-country"));
    followText(m_operatorCountry, &s.operatorCountry);
    connect(m_operatorCountry, &SuggestField::textEdited, this, [this](const QString &typed) {
        m_state.operatorCountry.setText(typed);
        m_state.onOperatorCountryText(typed);
    });
    connect(m_operatorCountry, &SuggestField::picked, this,
        [this](const NamedEntity &row) { m_state.pickOperatorCountry(row); });
    m_panel->addRow(m_operatorName);
    m_panel->addRow(m_operatorAddress);
    m_panel->addRow(m_operatorCity);
    m_panel->addRow(m_operatorCountry);
    column->addWidget(m_panel);

    m_nearby = new QWidget(m_school);
    m_nearby->setObjectName(QStringLiteral("dive-nearby-schools"));
    auto *nearbyColumn = new QVBoxLayout(m_nearby);
    nearbyColumn->setContentsMargins(0, 0, 0, 0);
    nearbyColumn->setSpacing(6);
    m_nearbyHint = smallLabel(QStringLiteral("dive-nearby-schools-hint"), 12);
    m_nearbyLoading = new QProgressBar;
    m_nearbyLoading->setObjectName(QStringLiteral("dive-nearby-schools-loading"));
    // An equal minimum and maximum of zero turns the bar into a busy indicator without a
    // percentage.
    m_nearbyLoading->setRange(0, 0);
    m_nearbyLoading->setTextVisible(false);
    m_nearbyLoading->setFixedSize(16, 16);
    m_nearbyBlocked = smallLabel(QStringLiteral("dive-nearby-schools-blocked"), 12);
    m_nearbyEmpty = smallLabel(QStringLiteral("dive-nearby-schools-empty"), 12);
    m_nearbyReveal = new QPushButton;
    m_nearbyReveal->setObjectName(QStringLiteral("dive-nearby-schools-reveal"));
    m_nearbyReveal->setFlat(true);
    m_nearbyReveal->setCursor(Qt::PointingHandCursor);
    connect(m_nearbyReveal, &QPushButton::clicked, this, [this] {
        // Like the other handlers, this changes the state and calls notify instead of showing
        // widgets directly; which nearby part is visible is decided in refreshSchool from
        // nearbyView.
        m_state.nearbyRevealed = true;
        m_state.notify();
    });
    m_nearbyTitle = smallLabel(QStringLiteral("dive-nearby-schools-title"), 12);
    QFont titleFont = m_nearbyTitle->font();
    titleFont.setWeight(QFont::DemiBold);
    m_nearbyTitle->setFont(titleFont);
    m_nearbyChips = new QWidget;
    m_nearbyChips->setObjectName(QStringLiteral("dive-nearby-schools-chips"));
    auto *chipFlow = new FlowLayout(m_nearbyChips, 6, 6);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    // The casts give the list one element type, which the loop needs to deduce it. The reveal
    // button and the busy bar are aligned left so that they keep their own width; the others fill
    // the column.
    for (QWidget *w : {static_cast<QWidget *>(m_nearbyHint), static_cast<QWidget *>(m_nearbyLoading),
             static_cast<QWidget *>(m_nearbyBlocked), static_cast<QWidget *>(m_nearbyEmpty),
             static_cast<QWidget *>(m_nearbyReveal), static_cast<QWidget *>(m_nearbyTitle), m_nearbyChips})
        nearbyColumn->addWidget(w, 0, w == m_nearbyReveal || w == m_nearbyLoading ? Qt::AlignLeft : Qt::Alignment());
    column->addWidget(m_nearby);

    // Exactly one of the two school fields is built, chosen here once from the session.
    // m_schoolField points at whichever it is, for the code that treats both alike, while calls
    // particular to one kind go through m_directoryField or m_ownField.
    if (s.session().operatorsDirectory) {
        m_directoryField = new OperatorSuggestField(QStringLiteral("dive-operator"), MaterialIcon::storefront,
            UiCopy::t("school"), UiCopy::t("diveSchoolAtSite"), UiCopy::t("moreNewSchool"), m_school);
        m_schoolField = m_directoryField;
        connect(m_directoryField, &OperatorSuggestField::textEdited, this, [this](const QString &typed) {
            m_state.operatorQuery.setText(typed);
            m_state.onOperatorQuery(typed);
        });
        connect(m_directoryField, &OperatorSuggestField::pickedOwn, this,
            [this](const NamedEntity &row) { m_state.chooseOperator(row); });
        connect(m_directoryField, &OperatorSuggestField::pickedDirectory, this,
            [this](const DirectoryHit &hit) { [[maybe_unused]] auto adopt = m_state.onDirectoryOperator(hit); });
        connect(
            m_directoryField, &OperatorSuggestField::createRequested, this, [this] { m_state.createOperatorDraft(); });
        connect(m_directoryField, &OperatorSuggestField::closed, this, [this] { m_state.stopOperatorLookups(); });
    } else {
        m_ownField = new SuggestField(QStringLiteral("dive-operator"), MaterialIcon::storefront, QString(), m_school);
        m_schoolField = m_ownField;
        connect(m_ownField, &SuggestField::textEdited, this, [this](const QString &typed) {
            m_state.operatorQuery.setText(typed);
            m_state.onOperatorQuery(typed);
        });
        connect(
            m_ownField, &SuggestField::picked, this, [this](const NamedEntity &row) { m_state.chooseOperator(row); });
        connect(m_ownField, &SuggestField::createRequested, this, [this] { m_state.createOperatorDraft(); });
    }
    // Both kinds of field get the same object name, so a lookup by name works whichever one the
    // session led to.
    m_schoolField->setObjectName(QStringLiteral("suggest-operator"));
    followText(m_schoolField, &s.operatorQuery);
    m_operatorEdit = rowIconButton(QStringLiteral("dive-operator-edit"), MaterialIcon::edit, 20);
    connect(m_operatorEdit, &QToolButton::clicked, this, [this] { [[maybe_unused]] auto open = openOperatorEditor(); });
    m_schoolField->setTrailingWidget(m_operatorEdit);
    column->addWidget(m_schoolField);

    auto *slot = new QWidget;
    // refreshSchool finds this slot by its object name, so the string here and the one there must
    // stay identical.
    slot->setObjectName(QStringLiteral("dive-school-advanced"));
    auto *slotColumn = new QVBoxLayout(slot);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    m_operatorGroup->addRow(slot);

    m_priceRow = new QWidget;
    m_priceRow->setObjectName(QStringLiteral("dive-price-row"));
    auto *priceLayout = new QHBoxLayout(m_priceRow);
    priceLayout->setContentsMargins(0, 0, 0, 0);
    priceLayout->setSpacing(8);
    m_price = new FieldTile(QStringLiteral("dive-price-tile"), std::nullopt, QString(), &s.price,
        {.fieldKey = QStringLiteral("dive-price"), .keyboard = Qt::ImhFormattedNumbersOnly});
    m_currency = new QComboBox;
    m_currency->setObjectName(QStringLiteral("dive-currency"));
    m_currency->setFrame(false);
    takeWheelOnlyWhenFocused(m_currency);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex. That
    // lets refreshSchool select the state's currency without the change being written back as if
    // the diver had made it.
    connect(m_currency, &QComboBox::activated, this, [this](int index) {
        const QString code = m_currency->itemText(index);
        if (code.isEmpty())
            return;
        m_state.currency = code;
        m_state.notify();
    });
    priceLayout->addWidget(m_price, 1);
    priceLayout->addWidget(m_currency);
    m_operatorGroup->addRow(m_priceRow);
}

// Lays out the sightings group from top to bottom: search field, waiting text, search results,
// prefill hint, chosen species and attribution. The two boxes start empty and are filled by
// rebuildTaxonHits and rebuildSightings.
void DiveContextRows::buildSeen()
{
    DiveEditorState &s = m_state;
    m_seen = new BevelGroup(QStringLiteral("dive-seen-group"), QString(), parentWidget());
    // The search button is made first because it is handed to the field tile as its trailing
    // widget. Pressing it and submitting the field start the same search; the button takes the
    // text from the state, which the tile edits directly.
    m_taxonGo = rowIconButton(QStringLiteral("dive-taxon-search-go"), MaterialIcon::search, 20);
    FieldTileOptions search{.fieldKey = QStringLiteral("dive-taxon-search"), .keyboard = Qt::ImhNone};
    search.trailing = m_taxonGo;
    search.onChanged = [this](const QString &typed) { m_state.onTaxonQueryChanged(typed); };
    search.onSubmitted = [this](const QString &typed) { [[maybe_unused]] auto run = m_state.runTaxonSearch(typed); };
    m_taxonSearch = new FieldTile(
        QStringLiteral("dive-taxon-search-tile"), MaterialIcon::setMeal, QString(), &s.taxonQuery, search);
    connect(m_taxonGo, &QToolButton::clicked, this,
        [this] { [[maybe_unused]] auto run = m_state.runTaxonSearch(m_state.taxonQuery.text()); });
    m_seen->addRow(m_taxonSearch);
    m_taxonWait = smallLabel(QStringLiteral("dive-taxon-search-wait"), 12);
    m_seen->addRow(m_taxonWait);
    m_taxonHitBox = new QWidget;
    m_taxonHitBox->setObjectName(QStringLiteral("dive-taxon-hits"));
    m_taxonHits = new QVBoxLayout(m_taxonHitBox);
    m_taxonHits->setContentsMargins(0, 0, 0, 0);
    m_taxonHits->setSpacing(2);
    m_seen->addRow(m_taxonHitBox);
    m_prefillHint = smallLabel(QStringLiteral("dive-sighting-prefill-hint"), 12);
    m_seen->addRow(m_prefillHint);
    m_sightingBox = new QWidget;
    m_sightingBox->setObjectName(QStringLiteral("dive-sightings"));
    auto *flow = new FlowLayout(m_sightingBox, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_seen->addRow(m_sightingBox);
    m_attribution = smallLabel(QStringLiteral("dive-sightings-attribution"), 11);
    m_seen->addRow(m_attribution);
}

void DiveContextRows::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change needs the same pass as a language change, because the label colours are set
    // explicitly from the surfaces and would otherwise keep the old theme's ink.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

void DiveContextRows::retranslate()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(parentWidget() ? parentWidget() : this);
    m_trip->setLabel(UiCopy::t("trip"));
    m_trip->lineEdit()->setAccessibleName(UiCopy::t("trip"));
    m_trip->setCreateLabel(UiCopy::t("moreNewTrip"));
    m_category->setLabel(UiCopy::t("category"));
    m_category->lineEdit()->setAccessibleName(UiCopy::t("category"));
    m_category->setCreateLabel(UiCopy::t("moreNewCategory"));

    m_operatorGroup->setTitle(UiCopy::t("diveOperator"));
    m_panel->setTexts(UiCopy::t("newSchoolExtra"), UiCopy::t("extraBecauseOperator"));
    m_operatorName->setLabel(UiCopy::t("diveSchoolName"));
    m_operatorAddress->setLabel(UiCopy::t("address"));
    m_operatorCity->setLabel(UiCopy::t("divePlace"));
    m_operatorCountry->setLabel(UiCopy::t("country"));
    m_operatorCountry->lineEdit()->setAccessibleName(UiCopy::t("country"));
    m_nearbyHint->setText(UiCopy::t("pickSiteForSchools"));
    m_nearbyBlocked->setText(UiCopy::t("impreciseLocationSchools"));
    m_nearbyEmpty->setText(UiCopy::t("noSchoolsNearby"));
    m_nearbyLoading->setAccessibleName(UiCopy::t("busy"));
    m_nearbyReveal->setText(
        QString(QChar(MaterialIcon::storefront)) + QStringLiteral("  ") + UiCopy::t("otherSchoolsAtSite"));
    m_nearbyReveal->setAccessibleName(UiCopy::t("otherSchoolsAtSite"));
    for (QLabel *muted : {m_nearbyHint, m_nearbyBlocked, m_nearbyEmpty})
        setTextColor(muted, surfaces.mutedInk);
    setTextColor(m_nearbyTitle, surfaces.ink);
    m_schoolField->setLabel(UiCopy::t("school"));
    m_schoolField->setHint(UiCopy::t("diveSchoolAtSite"));
    m_schoolField->lineEdit()->setAccessibleName(UiCopy::t("school"));
    if (m_ownField)
        m_ownField->setCreateLabel(UiCopy::t("moreNewSchool"));
    if (m_directoryField)
        m_directoryField->setCreateLabel(UiCopy::t("moreNewSchool"));
    m_operatorEdit->setToolTip(UiCopy::t("editSchool"));
    m_operatorEdit->setAccessibleName(UiCopy::t("editSchool"));
    m_price->setLabel(UiCopy::t("divePrice"));
    m_currency->setAccessibleName(UiCopy::t("divePrice"));

    m_seen->setTitle(UiCopy::t("seen"));
    m_taxonSearch->setLabel(UiCopy::t("searchLife"));
    m_taxonSearch->setHint(UiCopy::t("searchLifeHint"));
    m_taxonGo->setToolTip(UiCopy::t("searchEnter"));
    m_taxonGo->setAccessibleName(UiCopy::t("searchEnter"));
    m_taxonWait->setText(UiCopy::t("searchWait"));
    m_prefillHint->setText(UiCopy::t("top10Copied"));
    m_attribution->setText(UiCopy::t("namesWorms"));
    for (QLabel *muted : {m_taxonWait, m_prefillHint, m_attribution})
        setTextColor(muted, surfaces.mutedInk);
    // Chips and result rows get their translated names and colours when they are created. Clearing
    // the signatures makes the refresh below rebuild those that have content, even though the
    // underlying lists are unchanged.
    m_nearbyShown.clear();
    m_taxonHitsShown.clear();
    m_sightingsShown.clear();
    refresh();
}

// Copies the whole state into the widgets and can be run at any time, as it sets values rather
// than toggling them. The category shows only at the professional level; the operator and
// sightings groups show at every level except basic.
void DiveContextRows::refresh()
{
    const DiveEditorState &s = m_state;
    const bool basic = s.level == QLatin1String("basic");
    m_trip->setVisible(s.showTripField());
    m_trip->setSuggestions(s.tripHits);
    m_category->setVisible(s.level == QLatin1String("professional"));
    m_category->setSuggestions(s.categoryHits);
    for (SuggestFieldFrame *field :
        {static_cast<SuggestFieldFrame *>(m_trip), static_cast<SuggestFieldFrame *>(m_category)})
        field->lineEdit()->setReadOnly(s.readOnly());
    refreshSchool();
    m_operatorGroup->setVisible(!basic);
    m_seen->setVisible(!basic);
    refreshSeen();
}

void DiveContextRows::refreshSchool()
{
    const DiveEditorState &s = m_state;
    const bool basic = s.level == QLatin1String("basic");
    const bool directory = s.session().operatorsDirectory;
    // The block moves to where the level shows it.
    QWidget *home = basic ? m_basicSlot : m_operatorGroup->findChild<QWidget *>(QStringLiteral("dive-school-advanced"));
    // Qt hides a widget when its parent changes, so the setVisible call has to come after the
    // move. Skipping the move when the home is unchanged avoids that hiding, and the loss of focus
    // with it, on ordinary refreshes. At the basic level without a directory the block sits in the
    // basic slot and both are hidden.
    if (m_school->parentWidget() != home) {
        m_school->setParent(home);
        home->layout()->addWidget(m_school);
    }
    m_school->setVisible(!basic || directory);
    m_basicSlot->setVisible(basic && directory);
    m_panel->setVisible(s.newOperator);
    m_operatorCountry->setSuggestions(s.operatorCountryChoices);

    // The view has one value at a time, so at most one of hint, busy bar, blocked text, empty
    // text, reveal button and chips is visible. Title and chips belong together, and the value
    // nothing hides the whole box.
    const DiveEditorState::NearbyView view = s.nearbyView();
    using View = DiveEditorState::NearbyView;
    m_nearby->setVisible(view != View::nothing);
    m_nearbyHint->setVisible(view == View::pickSiteHint);
    m_nearbyLoading->setVisible(view == View::loading);
    m_nearbyBlocked->setVisible(view == View::blocked);
    m_nearbyEmpty->setVisible(view == View::none);
    m_nearbyReveal->setVisible(view == View::reveal);
    m_nearbyTitle->setVisible(view == View::chips);
    m_nearbyChips->setVisible(view == View::chips);
    m_nearbyTitle->setText(UiCopy::t("schoolsAtThisSite", {{"count", QString::number(s.nearbySchools.size())}}));
    QStringList signature;
    // Name and distance are part of the signature because the chip shows them: a school with id
    // a1, name Reef and distance 120 gives a1|Reef|120, and a new distance for the same school
    // rebuilds the chips. Without this check each refresh would replace the buttons, even one
    // under the pointer.
    for (const DirectoryHit &hit : s.nearbySchools)
        signature << hit.id + QLatin1Char('|') + hit.name + QLatin1Char('|') + QString::number(hit.distance);
    if (signature.join(QLatin1Char('\n')) != m_nearbyShown) {
        m_nearbyShown = signature.join(QLatin1Char('\n'));
        clearLayout(m_nearbyChips->layout());
        // At most five chips are made, while the title counts the full list: with eight schools
        // nearby it says eight above five chips. Shorter lists are shown whole.
        for (const DirectoryHit &hit : s.nearbySchools.mid(0, 5)) {
            auto *chip = new QPushButton(m_nearbyChips);
            chip->setObjectName(QStringLiteral("dive-nearby-chip-") + hit.id);
            const QString text = hit.name + QStringLiteral(" · ") + formatDirectoryDistance(hit.distance);
            chip->setText(QString(QChar(MaterialIcon::storefront)) + QStringLiteral("  ") + text);
            chip->setAccessibleName(text);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(20,184,166,0.6); "
                                               "border-radius: 14px; padding: 4px 12px; background: transparent; }"));
            connect(chip, &QPushButton::clicked, this,
                [this, hit] { [[maybe_unused]] auto adopt = m_state.onDirectoryOperator(hit); });
            m_nearbyChips->layout()->addWidget(chip);
        }
    }

    if (m_directoryField) {
        m_directoryField->setOwn(s.operatorHits);
        m_directoryField->setNearby(s.nearbySchools);
        m_directoryField->setSearch(s.directoryHits);
    } else {
        m_ownField->setSuggestions(s.operatorHits);
    }
    m_schoolField->lineEdit()->setReadOnly(s.readOnly());
    // Editing applies to a school that already has an id, so the button is hidden when none is
    // chosen and while a new one is being drafted. It is disabled as long as openOperatorEditor is
    // at work.
    m_operatorEdit->setVisible(s.operatorId.has_value() && !s.newOperator);
    m_operatorEdit->setEnabled(!s.openingOperatorEditor);

    m_priceRow->setVisible(!basic);
    const QStringList choices = s.currencyChoices();
    QStringList listed;
    for (int i = 0; i < m_currency->count(); ++i)
        listed << m_currency->itemText(i);
    // The list is refilled only when the choices differ, because clear drops the current
    // selection. The index is set on every refresh; a currency missing from the choices gives -1,
    // which leaves the box with nothing selected.
    if (listed != choices) {
        m_currency->clear();
        m_currency->addItems(choices);
    }
    m_currency->setCurrentIndex(int(choices.indexOf(s.currency)));
}

void DiveContextRows::refreshSeen()
{
    const DiveEditorState &s = m_state;
    // The object name follows the search state, so code that looks the button up by name has to
    // expect the busy name while a search runs.
    m_taxonGo->setObjectName(
        s.taxonSearching ? QStringLiteral("dive-taxon-search-busy") : QStringLiteral("dive-taxon-search-go"));
    m_taxonGo->setEnabled(!s.taxonSearching);
    m_taxonGo->setText(s.taxonSearching ? QStringLiteral("…") : QString(QChar(MaterialIcon::search)));
    const QString goTip = UiCopy::t(s.taxonSearching ? "searching" : "searchEnter");
    m_taxonGo->setToolTip(goTip);
    m_taxonGo->setAccessibleName(goTip);
    m_taxonWait->setVisible(s.taxonSearching);
    rebuildTaxonHits();
    m_prefillHint->setVisible(!s.sightings.isEmpty() && s.sightingsFromSite);
    rebuildSightings();
}

// Rebuilds the result rows when the sequence of ids changes. The signature covers all hits
// although only the first six get a row, so a change in the eighth also leads to a rebuild.
void DiveContextRows::rebuildTaxonHits()
{
    const DiveEditorState &s = m_state;
    QStringList signature;
    for (const TaxonHit &hit : s.taxonHits)
        signature << hit.id;
    m_taxonHitBox->setVisible(!s.taxonHits.isEmpty());
    if (signature.join(QLatin1Char('|')) == m_taxonHitsShown)
        return;
    m_taxonHitsShown = signature.join(QLatin1Char('|'));
    clearLayout(m_taxonHits);
    const VelkoSurfaces surfaces = VelkoSurfaces::target(parentWidget() ? parentWidget() : this);
    for (const TaxonHit &hit : s.taxonHits.mid(0, 6)) {
        auto *row = new QWidget(m_taxonHitBox);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(4);
        auto *pick = new QPushButton(row);
        pick->setObjectName(QStringLiteral("dive-taxon-hit-") + hit.id);
        pick->setFlat(true);
        pick->setCursor(Qt::PointingHandCursor);
        pick->setAccessibleName(hit.label());
        // QPushButton takes its size hint from its own text and icon, and this one has neither;
        // the layout placed inside does not count. The minimum height keeps thumbnail and labels
        // from being squeezed.
        pick->setMinimumHeight(44);
        auto *inside = new QHBoxLayout(pick);
        inside->setContentsMargins(4, 2, 4, 2);
        inside->setSpacing(10);
        auto *thumb = new TaxonThumb(hit.thumbnailUrl, 36, pick);
        // The thumbnail and both labels lie on top of the button. Being transparent to the mouse,
        // they let hover and clicks reach it, so the whole row reacts as one.
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(thumb);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(hit.label(), pick);
        auto *subtitle = new QLabel(hit.kingdom, pick);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextColor(title, surfaces.ink);
        setTextColor(subtitle, surfaces.mutedInk);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        inside->addLayout(texts, 1);
        // The hit is copied into the handler, so it stays valid if adding the sighting changes the
        // result list and this row is cleared during its own click.
        connect(pick, &QPushButton::clicked, this, [this, hit] { m_state.addSighting(hit); });
        rowLayout->addWidget(pick, 1);
        auto *info = rowIconButton(QStringLiteral("dive-taxon-info-") + hit.id, MaterialIcon::info, 20);
        info->setToolTip(UiCopy::t("speciesCard"));
        info->setAccessibleName(UiCopy::t("speciesCard"));
        connect(info, &QToolButton::clicked, this, [this, hit] {
            // Without shell destinations around this widget the click does nothing.
            if (ShellDestinations *destinations = ShellDestinations::of(this)) [[maybe_unused]]
                auto card = destinations->openTaxonCard(window(), m_state.api(), m_state.session(), hit);
        });
        rowLayout->addWidget(info);
        m_taxonHits->addWidget(row);
    }
}

void DiveContextRows::rebuildSightings()
{
    const DiveEditorState &s = m_state;
    QStringList signature;
    for (const SightingDraft &draft : s.sightings)
        signature << draft.taxon.id + (draft.photo ? QStringLiteral(":foto") : QString());
    // Saving and picking are in the signature because they change the chips: both disable the
    // label button, and saving also leaves out the remove button. Sighting a with a photo and b
    // without, during a save, give a:foto|b|saving| with an empty last part.
    signature << (s.saving ? QStringLiteral("saving") : QString())
              << (s.pickingFiles ? QStringLiteral("picking") : QString());
    m_sightingBox->setVisible(!s.sightings.isEmpty());
    if (signature.join(QLatin1Char('|')) == m_sightingsShown)
        return;
    m_sightingsShown = signature.join(QLatin1Char('|'));
    clearLayout(m_sightingBox->layout());
    for (const SightingDraft &draft : s.sightings) {
        const QString id = draft.taxon.id;
        auto *chip = new QFrame(m_sightingBox);
        chip->setObjectName(QStringLiteral("dive-sighting-chip-") + id);
        // The rule names this one frame by its id. A plain QFrame rule would also draw the border
        // around children derived from QFrame, such as labels.
        chip->setStyleSheet(QStringLiteral("QFrame#dive-sighting-chip-%1 { border: 1px solid rgba(20,184,166,0.6); "
                                           "border-radius: 16px; }")
                                .arg(id));
        auto *layout = new QHBoxLayout(chip);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(4);
        layout->addWidget(new TaxonThumb(draft.taxon.thumbnailUrl, 24, chip));
        auto *label = new QPushButton(chip);
        label->setObjectName(QStringLiteral("dive-sighting-") + id);
        label->setFlat(true);
        label->setCursor(Qt::PointingHandCursor);
        const QString text = draft.taxon.label() + (draft.photo ? QStringLiteral(" · foto") : QString());
        label->setText(plainButtonText(text));
        label->setAccessibleName(text);
        label->setEnabled(!s.saving && !s.pickingFiles);
        connect(label, &QPushButton::clicked, this, [this, id] { [[maybe_unused]] auto pick = pickSightingPhoto(id); });
        layout->addWidget(label);
        if (!s.saving) {
            auto *remove = rowIconButton(
                QStringLiteral("dive-sighting-") + id + QStringLiteral("-remove"), MaterialIcon::close, 16);
            remove->setAccessibleName(UiCopy::t("delete") + QStringLiteral(": ") + draft.taxon.label());
            connect(remove, &QToolButton::clicked, this, [this, id] { m_state.removeSighting(id); });
            layout->addWidget(remove);
        }
        m_sightingBox->layout()->addWidget(chip);
    }
}

// Lets the diver pick a photo for one sighting. The pickingFiles flag admits one picker at a time
// and, through the signature in rebuildSightings, disables the labels meanwhile. The taxon id is
// passed by value because the chip that started this is rebuilt while the picker is open.
QCoro::Task<void> DiveContextRows::pickSightingPhoto(QString taxonId)
{
    DiveEditorState &s = m_state;
    if (s.saving || s.pickingFiles)
        co_return;
    QPointer<DiveContextRows> self(this);
    s.pickingFiles = true;
    s.notify();
    QList<PickedImageFile> files;
    try {
        files = co_await pickImages(window());
    } catch (...) { }
    // The rows may have been destroyed while the picker was open. This check has to precede any
    // use of the state, which is reached through a reference held by this object.
    if (!self)
        co_return;
    s.pickingFiles = false;
    if (!s.mounted() || files.isEmpty()) {
        s.notify();
        co_return;
    }
    // A sighting carries one photo, so only the first picked file is used; with three picked, the
    // other two are ignored.
    const PickedImageFile &file = files.first();
    s.setSightingPhoto(taxonId, PendingMedia{std::nullopt, file.filename, file.bytes, file.contentType});
}

// Fetches the full record of the chosen school, opens the editor on it and, after a save, fetches
// the list again to show the new name. The flag openingOperatorEditor stays set through all of
// this, so a second click cannot open another editor.
QCoro::Task<void> DiveContextRows::openOperatorEditor()
{
    DiveEditorState &s = m_state;
    const Session session = s.session();
    if (s.openingOperatorEditor || !s.operatorId || !session.accessToken)
        co_return;
    QPointer<DiveContextRows> self(this);
    // The id is copied because the diver can choose another school during the waits; it records
    // which school this run is about. The session is copied for the same reason, so that all
    // requests use the same token.
    const QString id = *s.operatorId;
    s.openingOperatorEditor = true;
    s.notify();
    HttpKestrovaneApi &api = s.api();
    std::optional<DiveSchool> found;
    try {
        const QList<DiveSchool> schools = co_await api.listDiveSchools(*session.accessToken);
        for (const DiveSchool &school : schools) {
            if (school.id == id)
                found = school;
        }
    } catch (...) { }
    if (!self || !s.mounted()) {
        if (self)
            s.openingOperatorEditor = false;
        co_return;
    }
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!found || !destinations) {
        if (OverlayHost *host = OverlayHost::of(this))
            host->showToast({.text = UiCopy::t("noResults"), .key = QStringLiteral("dive-operator-missing")});
        s.openingOperatorEditor = false;
        s.notify();
        co_return;
    }
    bool saved = false;
    try {
        saved = co_await destinations->openOperatorEditor(window(), api, session, found);
    } catch (...) {
        // The flag is reset before the error is passed on; otherwise the edit button would stay
        // disabled.
        if (self) {
            s.openingOperatorEditor = false;
            s.notify();
        }
        throw;
    }
    if (!self || !s.mounted())
        co_return;
    if (saved) {
        try {
            const QList<DiveSchool> schools = co_await api.listDiveSchools(*session.accessToken);
            // The answer counts only if the same school is still chosen. If the editor was opened
            // for s1 and the diver has since switched to s2, the name of s1 must not overwrite the
            // label and query of s2.
            if (self && s.mounted() && s.operatorId == id) {
                for (const DiveSchool &school : schools) {
                    if (school.id != id)
                        continue;
                    s.absorbHydration([&s, &school] {
                        s.operatorLabel = school.name;
                        s.setOperatorQueryText(school.name);
                    });
                }
            }
        } catch (...) { }
        // The reload was another wait, so the rows are checked again before the state is touched
        // for the last time.
        if (!self)
            co_return;
    }
    s.openingOperatorEditor = false;
    s.notify();
}
