/*
 * Builds the form for a new or existing buddy once and keeps it in step with a BuddyEditorState,
 * which holds the values. Text fields are bound to the state's EditorText objects, and the other
 * controls call its setters. Its changed signal runs refresh, which copies the remaining values
 * back into the widgets, while onContactChanged follows the fields behind the website and route
 * buttons. Longer actions are coroutines started from clicks; those that touch the page after a
 * wait test a QPointer first. A successful save closes the sheet with true, which
 * showBuddyEditorPage passes to its caller.
 */
#include "features/buddies/buddy_editor_page.h"

#include "data/format.h"
#include "data/run_detached.h"
#include "features/buddies/buddy_card_io.h"
#include "features/buddies/state/buddy_editor_state.h"
#include "l10n/ui_copy.h"
#include "location/contact_launch.h"
#include "media/pick_image.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_save_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/editor_sheet.h"
#include "widgets/form_tiles.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"
#include "widgets/suggest_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kUpload = 0xf09b;
constexpr char16_t kMembershipCard = 0xe8f7; // card_membership
constexpr char16_t kCalendar = 0xe935; // calendar_today

// Builds one text row. The tile gets a pointer to text, not a copy, so text has to be a member of
// the state and never a local. The field carries the bare key and the tile the key with "-tile",
// as in "buddy-editor-name" and "buddy-editor-name-tile".
FieldTile *textTile(const QString &key, std::optional<char16_t> icon, EditorText &text, Qt::InputMethodHints keyboard,
    QWidget *trailing = nullptr, std::function<void(const QString &)> onChanged = {})
{
    FieldTileOptions options;
    options.fieldKey = key;
    options.keyboard = keyboard;
    options.trailing = trailing;
    options.onChanged = std::move(onChanged);
    // The label starts empty because retranslate sets it, both at the end of the constructor and
    // on each language change.
    return new FieldTile(key + QStringLiteral("-tile"), icon, QString(), &text, std::move(options));
}

// An icon button shows no words, so one text serves as its tooltip and as its name for screen
// readers.
void tipped(QWidget *control, const QString &text)
{
    control->setToolTip(text);
    control->setAccessibleName(text);
}

} // namespace

// Widgets and connections come first and are filled at the end: retranslate and onContactChanged
// touch almost every member, so they can run only when all of them exist. The session and the
// existing buddy are moved into the state and are not to be read here afterwards.
BuddyEditorPage::BuddyEditorPage(
    HttpKestrovaneApi &api, Session session, std::optional<BuddyFiche> existing, QWidget *parent)
    : QWidget(parent)
    , m_state(new BuddyEditorState(api, std::move(session), std::move(existing), this))
    , m_title(new QLabel(this))
    , m_import(new IconButton(MaterialIcon::download, 8, this))
    , m_export(new IconButton(kUpload, 8, this))
    , m_save(new BusySaveButton(QStringLiteral("buddy-editor-save"), this))
    , m_errorLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("buddy-editor-content"));
    BuddyEditorState &s = *m_state;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 16, 0);
    header->setSpacing(4);
    header->addWidget(new VelkoSheetCloseButton(QStringLiteral("buddy-editor-close")));
    m_title->setObjectName(QStringLiteral("buddy-editor-title"));
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    header->addWidget(m_title, 1);
    m_import->setObjectName(QStringLiteral("buddy-editor-icard-import"));
    m_export->setObjectName(QStringLiteral("buddy-editor-icard-export"));
    header->addWidget(m_import);
    header->addWidget(m_export);
    header->addSpacing(4);
    header->addWidget(m_save);
    column->addLayout(header);

    QVBoxLayout *list = addEditorSheetForm(column, m_errorLabel, QStringLiteral("buddy-editor"));
    // The widget that carries the form's layout is the parent for the controls below that ask for
    // one at construction.
    QWidget *body = list->parentWidget();

    // The portrait.
    auto *portraitRow = new QHBoxLayout;
    portraitRow->setContentsMargins(0, 4, 0, 12);
    portraitRow->setSpacing(16);
    // Remembers which bytes the avatar shows, so refresh can leave the picture alone while they
    // stay the same.
    m_avatarShown = s.avatarBytes;
    m_avatar = new PersonAvatar(s.name.text().trimmed(), 28, m_avatarShown, body);
    m_avatar->setObjectName(QStringLiteral("buddy-editor-avatar"));
    portraitRow->addWidget(m_avatar);
    m_portrait = new QPushButton(body);
    m_portrait->setObjectName(QStringLiteral("buddy-editor-avatar-pick"));
    m_portrait->setCursor(Qt::PointingHandCursor);
    m_portrait->setIcon(materialIcon(MaterialIcon::photoCamera, kTeal, 18));
    m_portrait->setMinimumHeight(36);
    // The disabled rule is needed because the colours of the plain QPushButton rule would
    // otherwise apply to a disabled button too.
    m_portrait->setStyleSheet(
        QStringLiteral("QPushButton { color: #14B8A6; background: transparent; border: 1px solid #14B8A6; "
                       "border-radius: 18px; padding: 0 16px; }"
                       "QPushButton:disabled { color: rgba(20,184,166,0.45); border-color: rgba(20,184,166,0.45); }"));
    portraitRow->addWidget(m_portrait);
    portraitRow->addStretch(1);
    list->addLayout(portraitRow);

    // Adds a row and the gap below it. The country tile is added without this helper, since its
    // suggestion panel has to sit close beneath it.
    const auto spaced = [list](QWidget *row) {
        list->addWidget(row);
        list->addSpacing(8);
    };
    m_name = textTile(QStringLiteral("buddy-editor-name"), std::nullopt, s.name, Qt::ImhNone);
    spaced(m_name);
    // The hint steers input methods such as on-screen keyboards; it does not check what is typed
    // or pasted.
    m_email = textTile(QStringLiteral("buddy-editor-email"), std::nullopt, s.email, Qt::ImhEmailCharactersOnly);
    spaced(m_email);
    m_phone = textTile(QStringLiteral("buddy-editor-phone"), std::nullopt, s.phone, Qt::ImhDialableCharactersOnly);
    spaced(m_phone);
    m_phoneWork
        = textTile(QStringLiteral("buddy-editor-phone-work"), std::nullopt, s.phoneWork, Qt::ImhDialableCharactersOnly);
    spaced(m_phoneWork);

    m_cert = new SuggestField(QStringLiteral("buddy-editor-cert"), kMembershipCard, QString(), body);
    // SuggestField is not built by textTile, so its line edit is tied to the state's text by hand.
    bindEditorText(m_cert->lineEdit(), &s.certification);
    m_cert->setSuggestions(s.certSuggestions);
    connect(m_cert, &SuggestField::textEdited, this,
        [this](const QString &typed) { m_state->onCertificationEdited(typed); });
    // A picked row carries a whole NamedEntity and takes its own path into the state, apart from
    // typed text. The cursor then goes to the end, so further typing continues after the text.
    connect(m_cert, &SuggestField::picked, this, [this](const NamedEntity &row) {
        m_state->pickCertification(row);
        m_cert->lineEdit()->setCursorPosition(int(m_cert->lineEdit()->text().size()));
    });
    spaced(m_cert);
    m_certNumber = textTile(QStringLiteral("buddy-editor-cert-number"), std::nullopt, s.certNumber, Qt::ImhNone);
    spaced(m_certNumber);
    m_agency
        = textTile(QStringLiteral("buddy-editor-professional-agency"), std::nullopt, s.professionalAgency, Qt::ImhNone);
    spaced(m_agency);
    m_address = textTile(QStringLiteral("buddy-editor-address"), MaterialIcon::home, s.address, Qt::ImhNone);
    spaced(m_address);
    m_city = textTile(QStringLiteral("buddy-editor-city"), MaterialIcon::locationCity, s.city, Qt::ImhNone);
    spaced(m_city);
    // Typing is also reported to the state, whose country suggestions fill the panel below through
    // fillCountryRows.
    m_country = textTile(QStringLiteral("buddy-editor-country"), MaterialIcon::flag, s.country, Qt::ImhNone, nullptr,
        [this](const QString &typed) { m_state->onCountryEdited(typed); });
    list->addWidget(m_country);
    m_countryList = new GlassPanel(12, body);
    m_countryList->setObjectName(QStringLiteral("buddy-editor-country-list"));
    m_countryList->setRadii(CornerRadii::all(16));
    // fillCountryRows casts this panel's layout back to QVBoxLayout, so another layout type here
    // would break that cast.
    auto *rows = new QVBoxLayout(m_countryList);
    rows->setContentsMargins(0, 6, 0, 6);
    rows->setSpacing(0);
    m_countryList->hide();
    // The two spacers are items of the form's layout and stay when the panel is hidden, so the
    // next row keeps its distance from the country tile.
    list->addSpacing(4);
    list->addWidget(m_countryList);
    list->addSpacing(8);

    m_route = new QPushButton;
    m_route->setObjectName(QStringLiteral("buddy-editor-route"));
    m_route->setCursor(Qt::PointingHandCursor);
    m_route->setIcon(materialIcon(MaterialIcon::directions, kTeal, 18));
    m_route->setMinimumHeight(36);
    m_route->setStyleSheet(QStringLiteral("QPushButton { color: #14B8A6; background: rgba(20,184,166,0.16); "
                                          "border: none; border-radius: 18px; padding: 0 16px; }"
                                          "QPushButton:hover { background: rgba(20,184,166,0.26); }"));
    // The row goes with the button, so a hidden button leaves no gap.
    m_routeRow = new QWidget(body);
    auto *routeRow = new QHBoxLayout(m_routeRow);
    routeRow->setContentsMargins(0, 0, 0, 8);
    routeRow->addWidget(m_route);
    routeRow->addStretch(1);
    // Hidden until onContactChanged finds an address to route to. An explicit hide also holds when
    // the parent is shown later.
    m_routeRow->hide();
    list->addWidget(m_routeRow);

    // Made without a parent, then handed to the website tile as its trailing control.
    m_websiteOpen = new IconButton(MaterialIcon::openInNew, 6);
    m_websiteOpen->setObjectName(QStringLiteral("buddy-editor-website-open"));
    m_websiteOpen->hide();
    m_website = textTile(QStringLiteral("buddy-editor-website"), MaterialIcon::publicGlobe, s.website,
        Qt::ImhUrlCharactersOnly, m_websiteOpen);
    spaced(m_website);

    // The birthday: a row that opens the picker, and its clear button.
    auto *birthdayPanel = new GlassPanel(12, body);
    birthdayPanel->setObjectName(QStringLiteral("buddy-editor-birthday-tile"));
    birthdayPanel->setRadii(CornerRadii::all(16));
    auto *birthdayRow = new QHBoxLayout(birthdayPanel);
    birthdayRow->setContentsMargins(0, 0, 8, 0);
    birthdayRow->setSpacing(4);
    m_birthday = new QPushButton(birthdayPanel);
    m_birthday->setObjectName(QStringLiteral("buddy-editor-birthday"));
    m_birthday->setFlat(true);
    m_birthday->setCursor(Qt::PointingHandCursor);
    m_birthday->setMinimumHeight(56);
    // The button takes the width up to the clear button, so nearly the whole row opens the picker.
    m_birthday->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_birthday->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    auto *birthdayInside = new QHBoxLayout(m_birthday);
    birthdayInside->setContentsMargins(14, 6, 8, 6);
    birthdayInside->setSpacing(8);
    auto *birthdayTexts = new QVBoxLayout;
    birthdayTexts->setSpacing(2);
    m_birthdayTitle = new QLabel(m_birthday);
    m_birthdayTitle->setTextFormat(Qt::PlainText);
    m_birthdayValue = new QLabel(m_birthday);
    m_birthdayValue->setObjectName(QStringLiteral("buddy-editor-birthday-value"));
    m_birthdayValue->setTextFormat(Qt::PlainText);
    QFont small = m_birthdayValue->font();
    small.setPixelSize(13);
    m_birthdayValue->setFont(small);
    birthdayTexts->addWidget(m_birthdayTitle);
    birthdayTexts->addWidget(m_birthdayValue);
    birthdayInside->addLayout(birthdayTexts, 1);
    m_birthdayIcon = materialIconLabel(kCalendar, 22, kTeal, m_birthday);
    birthdayInside->addWidget(m_birthdayIcon);
    // The labels cover the button, so they let the mouse through to it. The casts give the braced
    // list a single element type, which the range loop needs.
    for (QWidget *inside : {static_cast<QWidget *>(m_birthdayTitle), static_cast<QWidget *>(m_birthdayValue),
             static_cast<QWidget *>(m_birthdayIcon)})
        inside->setAttribute(Qt::WA_TransparentForMouseEvents);
    birthdayRow->addWidget(m_birthday, 1);
    m_birthdayClear = new IconButton(MaterialIcon::close, 6, birthdayPanel);
    m_birthdayClear->setObjectName(QStringLiteral("buddy-editor-birthday-clear"));
    m_birthdayClear->hide();
    birthdayRow->addWidget(m_birthdayClear);
    spaced(birthdayPanel);

    // The items and the label are empty here. retranslate supplies them, and refresh then selects
    // the stored value.
    m_sex = new SelectTile(
        QStringLiteral("buddy-editor-sex"), MaterialIcon::people, QString(), QString(), {},
        [this](const QString &chosen) { m_state->setSex(chosen); }, body);
    list->addWidget(m_sex);
    list->addStretch(1);

    // refresh redraws from the whole state and does not ask what changed, so it must stay cheap
    // and repeatable.
    connect(m_state, &BuddyEditorState::changed, this, &BuddyEditorPage::refresh);
    // A change to any of these four texts checks the website and route buttons again, including
    // changes made by code and not by typing.
    for (EditorText *contact : {&s.website, &s.address, &s.city, &s.country})
        connect(contact, &EditorText::textChanged, this, &BuddyEditorPage::onContactChanged);
    // Follows textChanged, so the avatar keeps up with a name set by code as well as with a typed
    // one.
    connect(&s.name, &EditorText::textChanged, m_avatar,
        [this](const QString &text) { m_avatar->setName(text.trimmed()); });
    // Names are written with capitals: a letter typed at the start of a word becomes one.
    connect(m_name->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &typed) {
        QLineEdit *edit = m_name->lineEdit();
        const int cursor = edit->cursorPosition();
        const int at = cursor - 1;
        // Only the character just before the cursor is looked at, and only at the start of a word.
        // Typing "a" after "Jo " gives "Jo a" with the cursor at 4: index 3 is lower case and
        // index 2 a space, so it becomes "Jo A". An "n" typed next follows a letter and stays.
        // With the cursor at 0, at is -1 and nothing is read.
        if (at < 0 || at >= typed.size() || !typed.at(at).isLower() || (at > 0 && !typed.at(at - 1).isSpace()))
            return;
        QString fixed = typed;
        fixed[at] = fixed.at(at).toUpper();
        // Changing the text from code does not emit textEdited, so this handler does not call
        // itself.
        m_state->name.setText(fixed);
        // Setting a line edit's text moves its cursor to the end, which would disturb typing in
        // the middle of a name, so the earlier position is put back. The length has not changed,
        // so it still fits.
        edit->setCursorPosition(cursor);
    });

    // A clicked handler cannot await, so runDetached starts the coroutine and the handler returns
    // at once. The buttons below work the same way.
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(save()); });
    connect(m_import, &QAbstractButton::clicked, this, [this] { runDetached(importICard()); });
    connect(m_export, &QAbstractButton::clicked, this, [this] { runDetached(exportICard()); });
    connect(m_portrait, &QPushButton::clicked, this, [this] { runDetached(pickAvatar()); });
    connect(m_route, &QPushButton::clicked, this, [this] { runDetached(routeAddress()); });
    connect(m_websiteOpen, &QAbstractButton::clicked, this, [this] { runDetached(openWebsite()); });
    connect(m_birthday, &QPushButton::clicked, this, [this] { runDetached(pickBirthday()); });
    // Clearing changes only the state; the shown value and this button's visibility are updated by
    // refresh.
    connect(m_birthdayClear, &QAbstractButton::clicked, this, [this] { m_state->setBirthday(std::nullopt); });

    retranslate();
    // refresh, which retranslate ends with, does not cover the website and route buttons, so they
    // get their first check here.
    onContactChanged();
}

void BuddyEditorPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void BuddyEditorPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    restyle(); // made before it joined the window: the theme it shows in is known only now
}

// Sets every text that depends on the language and holds no value of the form, so it can run at
// any time without losing input.
void BuddyEditorPage::retranslate()
{
    m_title->setText(UiCopy::t(m_state->isEditing() ? "editBuddy" : "diveNewBuddy"));
    m_title->setAccessibleName(m_title->text());
    tipped(m_import, UiCopy::t("icardImport"));
    tipped(m_export, UiCopy::t("icardExport"));
    m_save->setTexts(UiCopy::t("save"), UiCopy::t("busy"));
    m_avatar->setAccessibleName(UiCopy::t("photo"));
    m_portrait->setText(UiCopy::t("photo"));
    m_portrait->setAccessibleName(m_portrait->text());
    m_name->setLabel(UiCopy::t("diveName"));
    m_email->setLabel(UiCopy::t("accountEmail"));
    m_phone->setLabel(UiCopy::t("phone"));
    m_phoneWork->setLabel(UiCopy::t("workPhone"));
    m_cert->setLabel(UiCopy::t("certification"));
    m_cert->lineEdit()->setAccessibleName(UiCopy::t("certification"));
    m_certNumber->setLabel(UiCopy::t("certNumber"));
    m_agency->setLabel(UiCopy::t("proOrg"));
    m_address->setLabel(UiCopy::t("address"));
    m_city->setLabel(UiCopy::t("divePlace"));
    m_country->setLabel(UiCopy::t("country"));
    m_route->setText(UiCopy::t("directions"));
    m_route->setAccessibleName(m_route->text());
    m_website->setLabel(UiCopy::t("website"));
    tipped(m_websiteOpen, UiCopy::t("openInBrowser"));
    m_birthdayTitle->setText(UiCopy::t("birthday"));
    m_birthday->setAccessibleName(UiCopy::t("birthday"));
    tipped(m_birthdayClear, UiCopy::t("clear"));
    // Each item pairs the stored value with a translated label, so a language change alters what
    // is read and not what is saved.
    std::vector<SelectItem> sexes;
    for (const BuddySexChoice &choice : buddySexChoices())
        sexes.push_back({choice.stored, UiCopy::t(choice.key)});
    m_sex->setItems(std::move(sexes));
    m_sex->setLabel(UiCopy::t("sex"));
    // Runs last, so the selection is applied to the new items and the birthday text is written in
    // the new language.
    refresh();
}

// Reads the colours anew on each call, because showEvent and a palette change can both bring
// another theme.
void BuddyEditorPage::restyle()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
    m_birthdayTitle->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
    m_birthdayValue->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.mutedInk.name(QColor::HexArgb)));
    // Inside the styled button a palette colour gives way to the style sheet's.
    m_birthdayIcon->setStyleSheet(QStringLiteral("color: %1;").arg(kTeal.name(QColor::HexArgb)));
}

// Copies the state into the widgets. The bound text fields are left out, so a refresh in the
// middle of typing does not touch them.
void BuddyEditorPage::refresh()
{
    const BuddyEditorState &s = *m_state;
    // While the state is busy, import, export and the portrait button are off, so none of them can
    // be started from the form.
    m_save->setBusy(s.busy);
    m_import->setEnabled(!s.busy);
    m_export->setEnabled(!s.busy);
    m_portrait->setEnabled(!s.busy);
    // The label is hidden when there is no error, so it takes no room in the form.
    m_errorLabel->setText(s.error.value_or(QString()));
    m_errorLabel->setVisible(s.error.has_value());
    // The picture is set again only when its bytes differ, so the many refreshes without a new
    // portrait leave it alone.
    if (m_avatarShown != s.avatarBytes) {
        m_avatarShown = s.avatarBytes;
        m_avatar->setBytes(m_avatarShown);
    }
    m_cert->setSuggestions(s.certSuggestions);
    fillCountryRows();
    const QString value = s.birthday ? formatDate(*s.birthday) : UiCopy::t("notSpecified");
    m_birthdayValue->setText(value);
    // The accessible name stays the word for birthday, so the date, or the text for none, is given
    // as the description.
    m_birthday->setAccessibleDescription(value);
    m_birthdayClear->setVisible(s.birthday.has_value());
    m_sex->setValue(s.shownSex());
}

// Matches the rows in the panel to the state's suggestions. refresh calls this on each change, so
// unchanged rows are kept, not rebuilt under the pointer.
void BuddyEditorPage::fillCountryRows()
{
    const QList<NamedEntity> &suggestions = m_state->countrySuggestions;
    bool same = suggestions.size() == m_countryRows.size();
    // A row counts as the same when its id, kept in the object name, and its title both match in
    // order. With two rows and three suggestions, same is already false and the loop never runs,
    // so no index goes past either list.
    for (qsizetype i = 0; same && i < suggestions.size(); ++i)
        same = m_countryRows[i]->objectName() == QStringLiteral("buddy-editor-country-") + suggestions[i].id
            && m_countryRows[i]->title() == suggestions[i].name;
    if (same)
        return;
    auto *rows = static_cast<QVBoxLayout *>(m_countryList->layout());
    // A tap on a row empties the list from inside that row's click: the rows
    // go once the click has returned.
    for (SuggestRow *row : std::as_const(m_countryRows)) {
        // Hiding and removing take effect at once, so the old rows do not share the panel with the
        // new ones until deleteLater frees them.
        row->hide();
        rows->removeWidget(row);
        row->deleteLater();
    }
    // The pointers are dropped before the rows are freed, so the next comparison cannot reach a
    // deleted row.
    m_countryRows.clear();
    for (const NamedEntity &suggestion : suggestions) {
        auto *row = new SuggestRow(QStringLiteral("buddy-editor-country-") + suggestion.id, m_countryList);
        row->setTitle(suggestion.name);
        // Without a secondary text the id stands at the end of the row.
        row->setTrailing(suggestion.secondary.value_or(suggestion.id));
        // The click handler needs a copy of its own: suggestions refers to the state's list, which
        // can change or empty before or during the click.
        const NamedEntity picked = suggestion;
        connect(row, &QAbstractButton::clicked, this, [this, picked] { m_state->pickCountry(picked); });
        rows->addWidget(row);
        m_countryRows.append(row);
    }
    m_countryList->setVisible(!suggestions.isEmpty());
}

void BuddyEditorPage::onContactChanged()
{
    m_websiteOpen->setVisible(m_state->websiteUrl().has_value());
    // Directions are offered only for a buddy that already exists and has an address. For a new
    // buddy the row stays hidden whatever is typed.
    m_routeRow->setVisible(m_state->isEditing() && m_state->routeAddress().has_value());
}

QCoro::Task<void> BuddyEditorPage::save()
{
    // The QPointer lives in the coroutine, not in the page, so it can still be tested after the
    // page has been destroyed during the wait.
    QPointer<BuddyEditorPage> self(this);
    const bool saved = co_await m_state->save();
    // A failed save leaves the sheet open with the input in place. The true given to close is the
    // answer showBuddyEditorPage waits for.
    if (saved && self)
        OverlayHost::close(this, true);
}

QCoro::Task<void> BuddyEditorPage::pickBirthday()
{
    QPointer<BuddyEditorPage> self(this);
    // Today is read once and used for both the start date and the upper limit, so the two agree
    // even around midnight.
    const QDate today = QDate::currentDate();
    const QDate first = BuddyEditorState::firstBirthday();
    const QDate initial = m_state->birthdayPickerStart(today);
    const std::optional<QDate> picked = co_await pickDate(this, initial, first, today);
    // A dismissed picker keeps the birthday as it was; removing it is left to the clear button.
    if (!self || !picked)
        co_return;
    m_state->setBirthday(picked);
}

QCoro::Task<void> BuddyEditorPage::pickAvatar()
{
    // A true answer from beginPick has to be matched by endPick below. A refusal returns before
    // anything opens.
    if (!m_state->beginPick())
        co_return;
    QPointer<BuddyEditorPage> self(this);
    QList<PickedImageFile> files;
    // The catch must swallow every exception: one that escaped would skip endPick while the page
    // is still there.
    try {
        files = co_await pickImages(this);
    } catch (...) {
        // A picker that fails says nothing; the form stays as it was.
    }
    // The state is a child of the page and is destroyed with it, so m_state must not be touched
    // here, not even for endPick.
    if (!self)
        co_return;
    // Only the first file counts, even if several were picked. With none the portrait stays, and
    // endPick still runs.
    if (!files.isEmpty()) {
        const PickedImageFile &file = files.first();
        m_state->takePortrait(BuddyPortrait{file.bytes, file.filename, file.contentType});
    }
    m_state->endPick();
}

QCoro::Task<void> BuddyEditorPage::importICard()
{
    // Checked here as well as through the disabled button, so the rule holds whichever way the
    // import is started.
    if (m_state->busy)
        co_return;
    QPointer<BuddyEditorPage> self(this);
    std::optional<BuddyCard> card;
    try {
        card = co_await importBuddyCard(this);
    } catch (...) {
        // A picker that fails says nothing; the form stays as it was.
    }
    // Covers a closed page as well as a cancelled or failed import. m_state may be read only after
    // this test.
    if (!self || !card)
        co_return;
    m_state->mergeCard(*card);
}

QCoro::Task<void> BuddyEditorPage::exportICard()
{
    if (m_state->busy)
        co_return;
    QPointer<BuddyEditorPage> self(this);
    // The card is taken before the save dialog opens, so later edits do not change what is
    // written.
    const BuddyCard card = m_state->card();
    const bool written = co_await exportBuddyCard(this, card);
    // exportBuddyCard reports its own failures and stays silent on a cancel, so only a success is
    // announced here.
    if (!written || !self)
        co_return;
    if (OverlayHost *host = OverlayHost::of(this))
        host->showToast({.text = UiCopy::t("logbookIcardExported"), .key = QStringLiteral("buddy-editor-toast")});
}

QCoro::Task<void> BuddyEditorPage::routeAddress()
{
    // The address is read again at the click, not taken from the button being visible, and an
    // empty result ends the call.
    const std::optional<QString> address = m_state->routeAddress();
    if (!address)
        co_return;
    const QString destination = *address;
    // Nothing of the page is used after this wait, so no QPointer is needed.
    co_await openAddressDirectionsFrom(this, destination);
}

QCoro::Task<void> BuddyEditorPage::openWebsite()
{
    const std::optional<QUrl> url = m_state->websiteUrl();
    if (!url)
        co_return;
    // The address is a local of the coroutine, so it outlives the wait even if the website text
    // changes meanwhile.
    const QUrl address = *url;
    co_await launchContactUri(address);
}

QCoro::Task<bool> showBuddyEditorPage(
    HttpKestrovaneApi &api, QWidget *context, Session session, std::optional<BuddyFiche> existing)
{
    // The key depends on existing, so it is chosen before existing is moved into the page.
    const QString key = existing ? QStringLiteral("edit-buddy-page") : QStringLiteral("new-buddy-page");
    auto *page = new BuddyEditorPage(api, std::move(session), std::move(existing));
    QWidget *chrome = editorSheetChrome(page, key, QStringLiteral("buddy-editor-page"));
    // The bool here must match the type save passes to OverlayHost::close.
    const std::optional<bool> answer = co_await showEditorBottomSheet<bool>(context, chrome);
    // A sheet closed without an answer counts as not saved.
    co_return answer.value_or(false);
}
