/*
 * Connects one buddy block and three slot blocks of form controls to the editor state they are
 * built over. Typed text goes from a field into the matching EditorText and then to a state
 * handler; the way back runs through mirror() for text and through refresh() for suggestions,
 * visibility, avatars and sign-off rows. Construction lays the controls out without captions, then
 * retranslate() fills those in and ends in refresh(), so both need every control to exist. Photo
 * picks and card imports are coroutines that check the widget and the state again after each wait
 * before they write anything.
 */
#include "features/dive_edit/dive_party_rows.h"

#include "api/logbook_records.h"
#include "data/reference_tables.h"
#include "editing/field_choices.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "features/dive_edit/state/validation_copy.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/flow_layout.h"
#include "widgets/form_tiles.h"
#include "widgets/person_avatar.h"
#include "widgets/suggest_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The key becomes the object name. No caption is set here: the card buttons get theirs in
// retranslate(), the photo buttons in refresh(), because theirs changes once a photo is chosen.
QPushButton *textButton(const QString &key, char16_t icon, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(materialIcon(icon, kTeal, 18));
    button->setStyleSheet(QStringLiteral("QPushButton { color: #14B8A6; border: none; padding: 4px 6px; "
                                         "text-align: left; }"));
    return button;
}

// The camera is a glyph drawn as the button's text in the icon font, so a caption set with
// setText() would replace it. The readable wording goes into the tooltip and the accessible name
// instead.
QToolButton *cameraButton(const QString &key, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setFont(materialIconFont(20));
    button->setText(QString(QChar(MaterialIcon::photoCamera)));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { color: #14B8A6; border: none; }"));
    return button;
}

// Keeps a suggestion field's text in step with the state's text.
void mirror(EditorText &text, SuggestField *field)
{
    // textChanged reports later changes only, so text the state already holds has to be copied in
    // once by hand.
    field->lineEdit()->setText(text.text());
    // The field is also the connection's context object: when it is destroyed the connection goes
    // too, and the captured pointer is not used afterwards.
    QObject::connect(&text, &EditorText::textChanged, field, [field](const QString &value) {
        // Typing comes back here as an echo, since the field's own handler writes the EditorText.
        // QLineEdit::setText() moves the caret to the end, so without this test a letter typed
        // into the middle of a name would throw the caret to its end.
        if (field->lineEdit()->text() != value)
            field->lineEdit()->setText(value);
    });
}

// Needed after a pick even though setText() moves the caret itself: when the picked name equals
// the text already shown, mirror() skips setText() and the caret would stay where it was.
void caretToEnd(SuggestField *field)
{
    field->lineEdit()->setCursorPosition(int(field->lineEdit()->text().size()));
}

// A slot's field over one of its texts, suggested from a fixed table: typing
// writes the text and asks the table, a pick writes the row's name.
SuggestField *tableField(const QString &key, EditorText &text, QList<NamedEntity> (*choices)(const QString &),
    DiveEditorState &state, QWidget *parent)
{
    auto *field = new SuggestField(key, MaterialIcon::badge, QString(), parent);
    mirror(text, field);
    // The text is written before notify(), so whoever reacts to the notification reads the new
    // value. Text and state are captured by reference and must outlive the field.
    QObject::connect(field, &SuggestField::textEdited, field, [&state, &text, field, choices](const QString &typed) {
        text.setText(typed);
        field->setSuggestions(choices(typed));
        state.notify();
    });
    QObject::connect(field, &SuggestField::picked, field, [&text, field](const NamedEntity &row) {
        text.setText(row.name);
        caretToEnd(field);
    });
    return field;
}

// Looked up on each call rather than stored, so a caller that runs again after a language change
// gets the new wording.
QString slotLabel(const PartySlot &slot)
{
    return UiCopy::t(slot.labelKey.toStdString());
}

// What a person's row calls them: the field's text, else the field's label.
QString personLabel(const EditorText &query, const QString &fallback)
{
    // Blanks count as no name: "  Ana " gives "Ana", while three spaces give the fallback.
    const QString name = query.text().trimmed();
    return name.isEmpty() ? fallback : name;
}

// Carries over name, bytes and type; the other members of PendingMedia keep their defaults.
PendingMedia pendingFrom(const PickedImageFile &file)
{
    PendingMedia media;
    media.fileName = file.filename;
    media.bytes = file.bytes;
    media.mimeType = file.contentType;
    return media;
}

} // namespace

// ---- PartySignoffRow ----------------------------------------------------------------

PartySignoffRow::PartySignoffRow(DiveEditorState &state, QString role, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_role(std::move(role))
{
    auto *flow = new FlowLayout(this, 8, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    m_chip = new QLabel(this);
    m_chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid rgba(20,184,166,0.6); border-radius: 12px; "
                                         "padding: 3px 10px; background: rgba(20,184,166,0.12); }"));
    flow->addWidget(m_chip);
    m_ask = new QPushButton(this);
    m_ask->setCursor(Qt::PointingHandCursor);
    m_ask->setIcon(materialIcon(MaterialIcon::verified, kTeal, 18));
    m_ask->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(20,184,166,0.8); border-radius: 16px; "
                                        "padding: 5px 14px; background: transparent; color: #14B8A6; }"
                                        "QPushButton:disabled { color: rgba(20,184,166,0.4); }"));
    // The members are read at the moment of the click, so the request names the person of the
    // latest refresh(), not the one known when the row was built.
    connect(m_ask, &QPushButton::clicked, this, [this] { emit askRequested(m_buddyId, m_label, m_role); });
    flow->addWidget(m_ask);
    // At this point there is no id and the label is empty. Running refresh() through here still
    // gives the row a defined visibility and a button name ending in "none" before the owner
    // supplies a person.
    retranslate();
}

void PartySignoffRow::retranslate()
{
    m_ask->setText(UiCopy::t("diveAskSign"));
    m_ask->setAccessibleName(UiCopy::t("diveAskSign"));
    // The chip's wording is composed in refresh(), so new captions need a second pass with the
    // same person. The arguments refer to the members themselves, which makes the two assignments
    // there self-assignments that change nothing.
    refresh(m_buddyId, m_label);
}

void PartySignoffRow::refresh(const std::optional<QString> &buddyId, const QString &label)
{
    // Stored before the early return below, so a row that is hidden still follows the current
    // person and a later retranslate() works with up-to-date values.
    m_buddyId = buddyId;
    m_label = label;
    const bool on = m_state.session().diveValidation;
    setVisible(on);
    if (!on)
        return;
    // Looked up by id and role together. No matching member is treated as status "none", which
    // hides the chip but leaves the button.
    const PartyMember *member = m_state.partyMemberFor(buddyId, m_role);
    const QString status = member ? member->validationStatus : QStringLiteral("none");
    // Both halves matter: a status other than "none" means a member was found, and the id test
    // allows *buddyId to be dereferenced for the object name below. A status without a chosen id
    // therefore shows no chip.
    const bool chip = status != QLatin1String("none") && buddyId.has_value();
    m_chip->setVisible(chip);
    if (chip) {
        // The name follows the person, so it is set again on each pass: role "buddy" with id "42"
        // gives "party-validation-chip-buddy-42".
        m_chip->setObjectName(QStringLiteral("party-validation-chip-") + m_role + u'-' + *buddyId);
        const QString text = validationStatusLabel(member ? member->agency : std::nullopt,
            member ? member->memberId : std::nullopt, member ? member->name : label, m_role, status);
        m_chip->setText(text);
        m_chip->setAccessibleName(text);
        // The ink is taken from the surfaces on each pass, which is how a palette change reaches
        // the chip when the owner calls retranslate().
        setTextColor(m_chip, VelkoSurfaces::target(this).ink);
    }
    // A person without an id still gets a button with a stable name, such as
    // "party-validate-buddy-none".
    m_ask->setObjectName(QStringLiteral("party-validate-") + m_role + u'-' + buddyId.value_or(QStringLiteral("none")));
    // No request can be started from here while a save is running; the next refresh() after it
    // enables the button again.
    m_ask->setEnabled(!m_state.saving);
}

// ---- DivePartyRows ----------------------------------------------------------------

DivePartyRows::DivePartyRows(DiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("dive-party-rows"));
    // The layout has to be installed before the build methods run, because they fetch it back
    // through layout(). The order of those calls is the order on screen.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    buildBuddy();
    // The count matches the size of m_slots, and the same index addresses m_state.extraParty, so
    // the state must hold at least three slots; at() throws if it does not.
    for (int i = 0; i < 3; ++i)
        buildSlot(i);
    // Must come last, since it dereferences the controls of the buddy and of all three slots.
    retranslate();
}

void DivePartyRows::buildBuddy()
{
    // The cast holds because the constructor installs a QVBoxLayout on this widget first.
    auto *column = static_cast<QVBoxLayout *>(layout());
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("dive-validation-hint"));
    m_hint->setWordWrap(true);
    QFont small = m_hint->font();
    small.setPixelSize(12);
    m_hint->setFont(small);
    column->addWidget(m_hint);

    // The empty strings here and in the fields below are placeholders for the captions that
    // retranslate() sets.
    m_panel = new ExtraDetailsPanel(QStringLiteral("extra-buddy-fields"), QString(), QString(), this);
    m_cardImport = textButton(QStringLiteral("dive-buddy-icard-import"), MaterialIcon::download, m_panel);
    // The task is not awaited: a QCoro coroutine starts at once and carries on after its Task
    // object is gone. The named local only receives the result. The other handlers that start a
    // pick or an import do the same.
    connect(m_cardImport, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto card = importNewBuddyCard(); });
    m_panel->addRow(m_cardImport);
    // The tile works directly on the state's buddyName, so it needs no mirror(); the callback
    // additionally tells the state that the name was typed.
    m_name = new FieldTile(QStringLiteral("dive-buddy-name-tile"), std::nullopt, QString(), &m_state.buddyName,
        {.fieldKey = QStringLiteral("dive-buddy-name"),
            .keyboard = Qt::ImhNone,
            .onChanged = [this](const QString &typed) { m_state.onExtraBuddyName(typed); }});
    m_panel->addRow(m_name);
    m_email = new FieldTile(QStringLiteral("dive-buddy-email-tile"), std::nullopt, QString(), &m_state.buddyEmail,
        {.fieldKey = QStringLiteral("dive-buddy-email"), .keyboard = Qt::ImhEmailCharactersOnly});
    m_panel->addRow(m_email);
    m_city = new FieldTile(
        QStringLiteral("dive-buddy-city-tile"), std::nullopt, QString(), &m_state.buddyCity, {.keyboard = Qt::ImhNone});
    m_panel->addRow(m_city);
    m_country = new SuggestField(QStringLiteral("dive-buddy-country"), MaterialIcon::flag, QString(), m_panel);
    m_country->setObjectName(QStringLiteral("suggest-buddy-country"));
    mirror(m_state.buddyCountry, m_country);
    // Text first, then the handler, so the handler finds the state already holding what was typed.
    // The matches it leaves in buddyCountryChoices reach the field through refresh().
    connect(m_country, &SuggestField::textEdited, this, [this](const QString &typed) {
        m_state.buddyCountry.setText(typed);
        m_state.onBuddyCountryText(typed);
    });
    // The whole row goes to the state here, whereas a certification pick below keeps just the
    // row's name.
    connect(m_country, &SuggestField::picked, this, [this](const NamedEntity &row) {
        m_state.pickBuddyCountry(row);
        caretToEnd(m_country);
    });
    m_panel->addRow(m_country);
    m_cert = new SuggestField(QStringLiteral("dive-buddy-cert"), MaterialIcon::badge, QString(), m_panel);
    m_cert->setObjectName(QStringLiteral("suggest-buddy-cert"));
    mirror(m_state.buddyCert, m_cert);
    connect(m_cert, &SuggestField::textEdited, this, [this](const QString &typed) {
        m_state.buddyCert.setText(typed);
        m_state.onBuddyCertText(typed);
    });
    connect(m_cert, &SuggestField::picked, this, [this](const NamedEntity &row) {
        m_state.buddyCert.setText(row.name);
        caretToEnd(m_cert);
    });
    m_panel->addRow(m_cert);
    column->addWidget(m_panel);

    m_buddy = new SuggestField(QStringLiteral("dive-buddy"), MaterialIcon::person, QString(), this);
    m_buddy->setObjectName(QStringLiteral("suggest-buddy"));
    mirror(m_state.buddyQuery, m_buddy);
    connect(m_buddy, &SuggestField::textEdited, this, [this](const QString &typed) {
        m_state.buddyQuery.setText(typed);
        m_state.onBuddyText(typed);
    });
    connect(m_buddy, &SuggestField::picked, this,
        [this](const NamedEntity &row) { [[maybe_unused]] auto pick = m_state.selectBuddyHit(row); });
    connect(m_buddy, &SuggestField::createRequested, this, [this] { m_state.confirmNewBuddy(); });
    // Leaving the field with an unmatched name counts as naming a new buddy. Nothing happens when
    // an id is chosen, when the text is blank, or when the new buddy is already confirmed, so
    // leaving twice does not confirm twice. The slot fields have no such handler; there a new
    // person is confirmed through createRequested.
    connect(m_buddy, &SuggestField::focusLost, this, [this] {
        if (!m_state.buddyId && !m_state.buddyQuery.text().trimmed().isEmpty() && !m_state.newBuddy)
            m_state.confirmNewBuddy();
    });
    // Camera and avatar share the space at the field's end; refresh() shows exactly one of them.
    m_trailing = new QWidget(m_buddy);
    auto *trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    m_camera = cameraButton(QStringLiteral("dive-buddy-photo"), m_trailing);
    connect(m_camera, &QToolButton::clicked, this, [this] { [[maybe_unused]] auto pick = pickBuddyPhoto(); });
    trailing->addWidget(m_camera);
    m_avatar = new PersonAvatar(QString(), 14, {}, m_trailing);
    m_avatar->setObjectName(QStringLiteral("dive-buddy-avatar"));
    trailing->addWidget(m_avatar);
    m_buddy->setTrailingWidget(m_trailing);
    column->addWidget(m_buddy);

    m_photo = textButton(QStringLiteral("dive-buddy-photo-pick"), MaterialIcon::photoCamera, this);
    connect(m_photo, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto pick = pickBuddyPhoto(); });
    column->addWidget(m_photo);
    m_signoff = new PartySignoffRow(m_state, QStringLiteral("buddy"), this);
    // Signal to signal: the row's id, label and role pass on unchanged, so the page listens to
    // this widget alone.
    connect(m_signoff, &PartySignoffRow::askRequested, this, &DivePartyRows::askRequested);
    column->addWidget(m_signoff);
}

void DivePartyRows::buildSlot(int index)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The handlers below capture this slot by reference, so the object behind the pointer must
    // stay in place as long as the controls live. Replacing it in the state would leave them with
    // a dangling reference.
    PartySlot &slot = *m_state.extraParty.at(size_t(index));
    SlotRows &rows = m_slots.at(size_t(index));
    // Prefix for the names of the slot's controls: role "buddy" gives "party-buddy" for the person
    // field and "party-buddy-city" for the city.
    const QString key = QStringLiteral("party-") + slot.role;
    // A slot with the role "buddy" gets neither agency nor certification number. Both pointers
    // then stay null, and code that walks the slots has to test for that.
    const bool professional = slot.role != QLatin1String("buddy");

    rows.panel = new ExtraDetailsPanel(QString(), QString(), QString(), this);
    rows.cardImport = textButton(key + QStringLiteral("-icard-import"), MaterialIcon::download, rows.panel);
    connect(rows.cardImport, &QPushButton::clicked, this,
        [this, index] { [[maybe_unused]] auto card = importPartyCard(index); });
    rows.panel->addRow(rows.cardImport);
    rows.name = new FieldTile(key + QStringLiteral("-name-tile"), std::nullopt, QString(), slot.name,
        {.fieldKey = key + QStringLiteral("-name"),
            .keyboard = Qt::ImhNone,
            .onChanged = [this, index](const QString &typed) { m_state.onPartyName(index, typed); }});
    rows.panel->addRow(rows.name);
    rows.email = new FieldTile(key + QStringLiteral("-email-tile"), std::nullopt, QString(), slot.email,
        {.fieldKey = key + QStringLiteral("-email"), .keyboard = Qt::ImhEmailCharactersOnly});
    rows.panel->addRow(rows.email);
    rows.city = new FieldTile(key + QStringLiteral("-city-tile"), std::nullopt, QString(), slot.city,
        {.fieldKey = key + QStringLiteral("-city"), .keyboard = Qt::ImhNone});
    rows.panel->addRow(rows.city);
    rows.country = new SuggestField(key + QStringLiteral("-country"), MaterialIcon::flag, QString(), rows.panel);
    mirror(*slot.country, rows.country);
    // A local copy of the pointer, so the pick handler can capture the field itself instead of a
    // reference into m_slots.
    SuggestField *country = rows.country;
    connect(country, &SuggestField::textEdited, this, [this, index, &slot](const QString &typed) {
        slot.country->setText(typed);
        m_state.onPartyCountryText(index, typed);
    });
    connect(country, &SuggestField::picked, this, [this, index, country](const NamedEntity &row) {
        m_state.pickPartyCountry(index, row);
        caretToEnd(country);
    });
    rows.panel->addRow(country);
    // Suggestions come from a fixed table by way of tableField(), not from a list held in the
    // state as for the first buddy's certification.
    rows.certification
        = tableField(key + QStringLiteral("-cert"), *slot.certification, &brevetChoicesFor, m_state, rows.panel);
    rows.panel->addRow(rows.certification);
    if (professional) {
        rows.agency = tableField(key + QStringLiteral("-agency"), *slot.agency, &agencyChoicesFor, m_state, rows.panel);
        rows.panel->addRow(rows.agency);
        rows.certNumber = new FieldTile(key + QStringLiteral("-cert-number-tile"), std::nullopt, QString(),
            slot.certNumber, {.fieldKey = key + QStringLiteral("-cert-number"), .keyboard = Qt::ImhNone});
        rows.panel->addRow(rows.certNumber);
    }
    column->addWidget(rows.panel);

    rows.query = new SuggestField(key, MaterialIcon::person, QString(), this);
    mirror(*slot.query, rows.query);
    connect(rows.query, &SuggestField::textEdited, this, [this, index, &slot](const QString &typed) {
        // The query is updated before the state is told, so that onPartyText() and anything it
        // triggers see the same text.
        slot.query->setText(typed);
        [[maybe_unused]] auto typing = m_state.onPartyText(index, typed);
    });
    connect(rows.query, &SuggestField::picked, this,
        [this, index](const NamedEntity &row) { [[maybe_unused]] auto pick = m_state.selectPartyHit(index, row); });
    connect(rows.query, &SuggestField::createRequested, this, [this, index] { m_state.confirmNewParty(index); });
    auto *trailingBox = new QWidget(rows.query);
    auto *trailing = new QHBoxLayout(trailingBox);
    trailing->setContentsMargins(0, 0, 0, 0);
    rows.camera = cameraButton(key + QStringLiteral("-photo"), trailingBox);
    connect(rows.camera, &QToolButton::clicked, this,
        [this, index] { [[maybe_unused]] auto pick = pickPartyPhoto(index); });
    trailing->addWidget(rows.camera);
    rows.avatar = new PersonAvatar(QString(), 14, {}, trailingBox);
    rows.avatar->setObjectName(key + QStringLiteral("-avatar"));
    trailing->addWidget(rows.avatar);
    rows.query->setTrailingWidget(trailingBox);
    column->addWidget(rows.query);

    rows.photo = textButton(key + QStringLiteral("-photo-pick"), MaterialIcon::photoCamera, this);
    connect(
        rows.photo, &QPushButton::clicked, this, [this, index] { [[maybe_unused]] auto pick = pickPartyPhoto(index); });
    column->addWidget(rows.photo);
    rows.signoff = new PartySignoffRow(m_state, slot.role, this);
    connect(rows.signoff, &PartySignoffRow::askRequested, this, &DivePartyRows::askRequested);
    column->addWidget(rows.signoff);
}

void DivePartyRows::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours such as the hint's muted ink are set explicitly from the surfaces, so a switch of
    // palette needs them computed anew. A language change is not caught here; it takes a call to
    // retranslate().
    if (event->type() == QEvent::PaletteChange)
        retranslate();
}

void DivePartyRows::retranslate()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_hint->setText(UiCopy::t("tapAskSign"));
    setTextColor(m_hint, surfaces.mutedInk);
    m_panel->setTexts(UiCopy::t("newBuddyExtra"), UiCopy::t("extraBecauseBuddy"));
    m_cardImport->setText(UiCopy::t("icardImport"));
    m_cardImport->setAccessibleName(UiCopy::t("icardImport"));
    m_name->setLabel(UiCopy::t("diveBuddyName"));
    m_email->setLabel(UiCopy::t("accountEmail"));
    m_city->setLabel(UiCopy::t("divePlace"));
    m_country->setLabel(UiCopy::t("country"));
    m_country->lineEdit()->setAccessibleName(UiCopy::t("country"));
    m_cert->setLabel(UiCopy::t("certification"));
    m_cert->lineEdit()->setAccessibleName(UiCopy::t("certification"));
    m_buddy->setLabel(UiCopy::t("buddy"));
    m_buddy->lineEdit()->setAccessibleName(UiCopy::t("buddy"));
    m_buddy->setCreateLabel(UiCopy::t("diveNewBuddy"));
    m_camera->setToolTip(UiCopy::t("buddyPhoto"));
    m_camera->setAccessibleName(UiCopy::t("buddyPhoto"));
    m_signoff->retranslate();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const PartySlot &slot = *m_state.extraParty.at(i);
        SlotRows &rows = m_slots.at(i);
        const QString label = slotLabel(slot);
        // The slot's own label is inserted into the sentence, so one copy entry serves all three
        // panels.
        rows.panel->setTexts(UiCopy::t("extraForSlot", {{"label", label}}), UiCopy::t("extraBecausePerson"));
        rows.cardImport->setText(UiCopy::t("icardImport"));
        rows.cardImport->setAccessibleName(UiCopy::t("icardImport"));
        rows.name->setLabel(UiCopy::t("diveName"));
        rows.email->setLabel(UiCopy::t("accountEmail"));
        rows.city->setLabel(UiCopy::t("divePlace"));
        rows.country->setLabel(UiCopy::t("country"));
        rows.country->lineEdit()->setAccessibleName(UiCopy::t("country"));
        rows.certification->setLabel(UiCopy::t("certification"));
        rows.certification->lineEdit()->setAccessibleName(UiCopy::t("certification"));
        // One test covers both controls, because buildSlot() creates agency and certNumber
        // together or not at all.
        if (rows.agency) {
            rows.agency->setLabel(UiCopy::t("proOrg"));
            rows.agency->lineEdit()->setAccessibleName(UiCopy::t("proOrg"));
            rows.certNumber->setLabel(UiCopy::t("memberId"));
        }
        rows.query->setLabel(label);
        rows.query->lineEdit()->setAccessibleName(label);
        rows.query->setCreateLabel(UiCopy::t(slot.newLabelKey.toStdString()));
        rows.camera->setToolTip(UiCopy::t("partyPhoto"));
        rows.camera->setAccessibleName(UiCopy::t("partyPhoto"));
        rows.signoff->retranslate();
    }
    // Photo captions and the fallback names of avatars and sign-off rows are also translated, but
    // depend on the state, so they are filled in here rather than above.
    refresh();
}

// The picker check does not depend on this widget, so one open picker blocks the photo buttons of
// all persons. It serves twice: to disable the buttons and to stop a pick that starts anyway.
bool DivePartyRows::photoBusy() const
{
    return m_state.saving || pick_detail::pickerOpen();
}

void DivePartyRows::refresh()
{
    const DiveEditorState &s = m_state;
    const bool busy = photoBusy();
    m_hint->setVisible(s.session().diveValidation);
    m_panel->setVisible(s.newBuddy);
    m_country->setSuggestions(s.buddyCountryChoices);
    m_cert->setSuggestions(s.buddyCertChoices);
    m_buddy->setSuggestions(s.buddyHits);
    const QString typed = s.buddyQuery.text().trimmed();
    // Either a name or a photo is enough for the avatar. Only blanks and no photo leave the camera
    // showing; a photo without a name shows the avatar under the word for "buddy".
    const bool showAvatar = !typed.isEmpty() || s.buddyPhoto.has_value();
    m_camera->setVisible(!showAvatar);
    m_camera->setEnabled(!busy);
    m_avatar->setVisible(showAvatar);
    if (showAvatar) {
        const QString name = typed.isEmpty() ? UiCopy::t("buddy") : typed;
        m_avatar->setName(name);
        m_avatar->setAccessibleName(name);
        // The order sets the priority: a photo chosen in this editor wins over the picture in the
        // buddy's fiche. With neither, the empty array is still passed on, so the previous
        // person's picture does not remain.
        QByteArray bytes;
        if (s.buddyPhoto)
            bytes = s.buddyPhoto->bytes;
        else if (const BuddyFiche *fiche = s.selectedBuddyFiche(); fiche && fiche->avatarBytes)
            bytes = *fiche->avatarBytes;
        m_avatar->setBytes(bytes);
    }
    const QString photoText = UiCopy::t(s.buddyPhoto ? "photoChosen" : "buddyPhoto");
    m_photo->setText(photoText);
    m_photo->setAccessibleName(photoText);
    m_photo->setEnabled(!busy);
    // Passes the trimmed name, or the translated word for "buddy", so a request never carries a
    // blank label.
    m_signoff->refresh(s.buddyId, typed.isEmpty() ? UiCopy::t("buddy") : typed);

    for (size_t i = 0; i < m_slots.size(); ++i) {
        const PartySlot &slot = *s.extraParty.at(i);
        SlotRows &rows = m_slots.at(i);
        rows.panel->setVisible(slot.isNew);
        rows.country->setSuggestions(slot.countryChoices);
        // While the field has focus its own typing handler supplies the list, so it is left alone
        // here. Otherwise the list is made to fit text that came from elsewhere, such as an
        // imported card.
        if (!rows.certification->lineEdit()->hasFocus())
            rows.certification->setSuggestions(brevetChoicesFor(slot.certification->text()));
        if (rows.agency && !rows.agency->lineEdit()->hasFocus())
            rows.agency->setSuggestions(agencyChoicesFor(slot.agency->text()));
        rows.query->setSuggestions(slot.hits);
        const QString name = slot.query->text().trimmed();
        const bool avatar = !name.isEmpty() || slot.photoBytes.has_value();
        rows.camera->setVisible(!avatar);
        rows.camera->setEnabled(!busy);
        rows.avatar->setVisible(avatar);
        if (avatar) {
            const QString shown = personLabel(*slot.query, slotLabel(slot));
            rows.avatar->setName(shown);
            rows.avatar->setAccessibleName(shown);
            QByteArray bytes;
            // Same priority as for the first buddy, with the fiche looked up by the slot's own id.
            if (slot.photoBytes)
                bytes = *slot.photoBytes;
            else if (const BuddyFiche *fiche = s.ficheFor(slot.buddyId); fiche && fiche->avatarBytes)
                bytes = *fiche->avatarBytes;
            rows.avatar->setBytes(bytes);
        }
        const QString text = UiCopy::t(slot.photoBytes ? "photoChosen" : "partyPhoto");
        rows.photo->setText(text);
        rows.photo->setAccessibleName(text);
        rows.photo->setEnabled(!busy);
        rows.signoff->refresh(slot.buddyId, personLabel(*slot.query, slotLabel(slot)));
    }
}

QCoro::Task<void> DivePartyRows::pickBuddyPhoto()
{
    if (photoBusy())
        co_return;
    // The widget can be destroyed while the picker is open; the QPointer then turns null, which a
    // plain this would not show.
    QPointer<DivePartyRows> self(this);
    const QList<PickedImageFile> files = co_await pickImages(this, false, false);
    // The order of the tests matters: m_state is reached through this, so self has to be checked
    // first. An empty result leaves an earlier photo as it was.
    if (!self || !m_state.mounted() || files.isEmpty())
        co_return;
    // One photo per person: further files in the list would be ignored.
    m_state.setBuddyPhoto(pendingFrom(files.first()));
}

// The index is a by-value parameter and so lives in the coroutine frame, which keeps it valid
// after the click handler has returned.
QCoro::Task<void> DivePartyRows::pickPartyPhoto(int index)
{
    if (photoBusy())
        co_return;
    QPointer<DivePartyRows> self(this);
    const QList<PickedImageFile> files = co_await pickImages(this, false, false);
    if (!self || !m_state.mounted() || files.isEmpty())
        co_return;
    m_state.setPartyPhoto(index, pendingFrom(files.first()));
}

QCoro::Task<void> DivePartyRows::importNewBuddyCard()
{
    // Without a ShellDestinations for this widget there is nobody to run the import, and the
    // button does nothing.
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!destinations)
        co_return;
    QPointer<DivePartyRows> self(this);
    const std::optional<BuddyCard> card = co_await destinations->importBuddyCard(this);
    // No card leaves the fields untouched, just as a closed editor does.
    if (!self || !m_state.mounted() || !card)
        co_return;
    m_state.applyBuddyCard(*card);
}

QCoro::Task<void> DivePartyRows::importPartyCard(int index)
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!destinations)
        co_return;
    QPointer<DivePartyRows> self(this);
    const std::optional<BuddyCard> card = co_await destinations->importBuddyCard(this);
    if (!self || !m_state.mounted() || !card)
        co_return;
    // The index still means the same slot after the wait, since slots are addressed by position
    // and not by the person in them.
    m_state.applyPartyCard(index, *card);
}
