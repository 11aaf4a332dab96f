// The dive editor's person fields: the buddy field with its new-buddy panel,
// the three party slots, their suggestions from the address book and the
// accepted links, the avatars, contact cards, and the state behind each
// person's sign-off row.

#include "api/dive_detail.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/logbook_records.h"
#include "api/related_record_calls.h"
#include "editing/field_choices.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"

#include <QPointer>

namespace {

// Whitespace alone counts as blank, so a query of three spaces cannot open a new-buddy panel.
bool blankText(const EditorText &text)
{
    return text.text().trimmed().isEmpty();
}

} // namespace

// ---- suggestions ----

QList<NamedEntity> DiveEditorState::hitsFromFiches(const QString &text) const
{
    // Works before the address book is loaded too: with fiches empty, the rows come from the
    // accepted links alone.
    return buddyPickerHits(buddyLinks, fiches, UiCopy::t("buddyLinked"), text);
}

// Replaces the address book while keeping avatar bytes already held, so reloading the list does
// not cost a second download of each picture. Replacing fiches ends the life of any pointer
// ficheFor() gave out.
void DiveEditorState::rememberFiches(const QList<BuddyFiche> &list)
{
    // An empty answer leaves the present entries in place instead of wiping them.
    if (list.isEmpty())
        return;
    QHash<QString, QByteArray> avatars;
    for (const BuddyFiche &fiche : std::as_const(fiches)) {
        if (fiche.avatarBytes && !fiche.avatarBytes->isEmpty())
            avatars.insert(fiche.id, *fiche.avatarBytes);
    }
    QList<BuddyFiche> next;
    next.reserve(list.size());
    for (const BuddyFiche &fiche : list) {
        const auto kept = avatars.constFind(fiche.id);
        // Bytes that come with the new list win; held ones only fill a gap. An entry that had a
        // picture and returns without bytes keeps it, while one that is no longer in the list is
        // dropped together with its picture.
        if ((!fiche.avatarBytes || fiche.avatarBytes->isEmpty()) && kept != avatars.cend())
            next.append(fiche.withAvatar(*kept));
        else
            next.append(fiche);
    }
    fiches = std::move(next);
}

void DiveEditorState::onBuddyText(const QString &text)
{
    // Editing the text breaks the tie to a picked entry or a new-buddy panel, since the words no
    // longer name that person. Ordinary typing with neither set skips the reset and its notify().
    if (buddyId || newBuddy) {
        buddyId.reset();
        newBuddy = false;
        clearBuddyExtras();
        notify();
    }
    scheduleBuddySearch(text);
}

void DiveEditorState::scheduleBuddySearch(const QString &text)
{
    // Each keystroke takes a new number, and a timer acts only if its number is still the latest.
    // Typing two letters quickly gives 1 and 2: when the first timer fires it finds 2 and returns,
    // so only the second search runs.
    const int seq = ++buddySearchSeq;
    QPointer<DiveEditorState> self(this);
    m_buddySearchTimer = m_clock.start(buddySearchDelay, [self, seq, text] {
        if (!self || !self->m_mounted || self->buddySearchSeq != seq)
            return;
        // The task is not awaited: QCoro tasks start at once and run on when the handle is
        // dropped. searchBuddies() catches its own request failures, as nobody is there to receive
        // them.
        [[maybe_unused]] auto search = self->searchBuddies(text);
    });
}

// Takes text by value because the coroutine may outlive the caller's string while the list is
// loading.
QCoro::Task<void> DiveEditorState::searchBuddies(QString text)
{
    if (!m_session.accessToken)
        co_return;
    // Once entries are held, searching is purely local. The server is asked only while fiches is
    // empty, so a failed or empty load is tried again by the next search.
    if (!fiches.isEmpty()) {
        if (m_mounted) {
            buddyHits = hitsFromFiches(text);
            notify();
        }
        co_return;
    }
    QPointer<DiveEditorState> self(this);
    try {
        const QList<BuddyFiche> list = co_await m_api.listBuddyFiches(*m_session.accessToken, false);
        // self is tested before m_mounted, because m_mounted is itself a member and cannot be read
        // once the editor is destroyed. The same order is needed after each suspension.
        if (!self || !m_mounted)
            co_return;
        rememberFiches(list);
        buddyHits = hitsFromFiches(text);
        notify();
    } catch (...) {
        // The hits stay as they were.
    }
}

// ---- picking ----

QCoro::Task<std::optional<NamedEntity>> DiveEditorState::resolveBuddyHit(NamedEntity row)
{
    // Turns a link-only row into a real address-book entry. Other rows already carry an entry id
    // and pass through unchanged; a "link:" row yields the id of the entry linked to that user, or
    // of one created now. No value means that nothing could be resolved, and the callers then
    // leave their field as it was.
    const std::optional<QString> peer = peerIdFromHit(row.id);
    if (!peer)
        co_return row;
    const auto resolved = [&row](const QString &id, const QString &name) {
        NamedEntity entity;
        entity.id = id;
        entity.name = name;
        entity.source = QStringLiteral("linked");
        entity.secondary = row.secondary;
        return entity;
    };
    // Looks for an existing entry first, so that picking the same account again does not create a
    // duplicate.
    for (const BuddyFiche &fiche : std::as_const(fiches)) {
        if (fiche.linkedUserId && *fiche.linkedUserId == *peer)
            co_return resolved(fiche.id, fiche.name);
    }
    if (!m_session.accessToken)
        co_return std::nullopt;
    const QString token = *m_session.accessToken;
    QPointer<DiveEditorState> self(this);
    try {
        // The new entry is sent with the link's display name only. ficheLooksLinked() can later
        // tie it to the link through that name, provided no other link shares it.
        NewBuddy buddy;
        buddy.name = row.name;
        const NamedEntity created = co_await createBuddy(m_api, token, buddy);
        const QList<BuddyFiche> list = co_await m_api.listBuddyFiches(token, false);
        if (self && m_mounted)
            rememberFiches(list);
        co_return resolved(created.id, created.name);
    } catch (...) {
        // The text is taken before the editor is checked and uses no member; sheetMessage is set
        // only if the editor is still there to show it.
        const QString message = humanizeApiError(std::current_exception());
        if (self && m_mounted) {
            sheetMessage = message;
            notify();
        }
        co_return std::nullopt;
    }
}

QCoro::Task<void> DiveEditorState::selectBuddyHit(NamedEntity row)
{
    QPointer<DiveEditorState> self(this);
    const std::optional<NamedEntity> chosen = co_await resolveBuddyHit(std::move(row));
    if (!chosen || !self || !m_mounted)
        co_return;
    // Nothing is changed before the row is resolved, so a failed creation keeps the typed text.
    // clearBuddyExtras() empties the panel fields but not the id or the query set here.
    buddyId = chosen->id;
    setBuddyQueryText(chosen->name);
    newBuddy = false;
    clearBuddyExtras();
    notify();
    [[maybe_unused]] auto avatar = ensureBuddyAvatar(chosen->id);
}

QCoro::Task<void> DiveEditorState::selectPartyHit(int slotIndex, NamedEntity row)
{
    QPointer<DiveEditorState> self(this);
    const std::optional<NamedEntity> chosen = co_await resolveBuddyHit(std::move(row));
    if (!chosen || !self || !m_mounted)
        co_return;
    // The slot is looked up after the wait, so no reference into extraParty is held across the
    // suspension.
    PartySlot &slot = *extraParty.at(size_t(slotIndex));
    slot.buddyId = chosen->id;
    slot.query->setText(chosen->name);
    slot.isNew = false;
    slot.photoBytes.reset();
    notify();
    [[maybe_unused]] auto avatar = ensureBuddyAvatar(chosen->id);
}

// Makes sure the entry's picture is in fiches, loading the address book first if the entry is
// unknown. Failures are silent and leave the entry without a picture, which lets callers drop the
// task. id is a copy for the same reason.
QCoro::Task<void> DiveEditorState::ensureBuddyAvatar(std::optional<QString> id)
{
    if (!id || id->isEmpty())
        co_return;
    QPointer<DiveEditorState> self(this);
    const auto find = [this, &id]() -> const BuddyFiche * { return ficheFor(id); };
    const BuddyFiche *fiche = find();
    if (!fiche) {
        if (!m_session.accessToken)
            co_return;
        QList<BuddyFiche> list;
        try {
            list = co_await m_api.listBuddyFiches(*m_session.accessToken, false);
        } catch (...) {
            co_return;
        }
        if (!self || !m_mounted)
            co_return;
        rememberFiches(list);
        notify();
        // Must be looked up again: rememberFiches() has replaced the list that an earlier pointer
        // would refer to.
        fiche = find();
        if (!fiche)
            co_return;
    }
    if (fiche->avatarBytes && !fiche->avatarBytes->isEmpty()) {
        notify();
        co_return;
    }
    // An entry without a media id has no picture to fetch.
    const QString mediaId = fiche->avatarMediaId.value_or(QString());
    if (mediaId.isEmpty() || !m_session.accessToken)
        co_return;
    const QString token = *m_session.accessToken;
    std::optional<QByteArray> bytes;
    // Tries the "thumb" variant and falls back to "card" when the first fails or comes back empty.
    // An exception counts as empty, so it does not end the loop.
    for (const char *variant : {"thumb", "card"}) {
        try {
            bytes = co_await m_api.getMediaBytes(token, mediaId, QString::fromLatin1(variant));
        } catch (...) {
            bytes.reset();
        }
        if (!self)
            co_return;
        if (bytes && !bytes->isEmpty())
            break;
        bytes.reset();
    }
    if (!bytes || !m_mounted)
        co_return;
    // Searches by id instead of using the earlier pointer, since fiches may have been replaced
    // during the download. If the entry has gone meanwhile, the bytes are dropped.
    for (BuddyFiche &entry : fiches) {
        if (entry.id == *id) {
            entry = entry.withAvatar(*bytes);
            break;
        }
    }
    notify();
}

void DiveEditorState::ensurePartyAvatars()
{
    // Each person gets a separate task, so one slow picture does not hold up the others; an unset
    // id ends its task at once.
    [[maybe_unused]] auto buddy = ensureBuddyAvatar(buddyId);
    for (const auto &slot : extraParty) {
        [[maybe_unused]] auto avatar = ensureBuddyAvatar(slot->buddyId);
    }
}

// ---- the new-buddy panel ----

void DiveEditorState::confirmNewBuddy()
{
    if (blankText(buddyQuery))
        return;
    // A new buddy has no id yet, so newBuddy and buddyId are never both set here. The typed query
    // becomes the starting name.
    buddyId.reset();
    newBuddy = true;
    buddyName.setText(buddyQuery.text());
    buddyCountryChoices = countryChoicesFor(QString());
    buddyCertChoices = brevetChoicesFor(QString());
    notify();
}

// Leaves buddyId, newBuddy and the query to the caller, and does not notify: callers do that once,
// after their own changes.
void DiveEditorState::clearBuddyExtras()
{
    buddyName.setText(QString());
    buddyCountryCode.reset();
    buddyEmail.setText(QString());
    buddyCity.setText(QString());
    buddyCountry.setText(QString());
    buddyCert.setText(QString());
    buddyCountryChoices.clear();
    buddyCertChoices.clear();
}

void DiveEditorState::onExtraBuddyName(const QString &text)
{
    // Keeps the search field equal to the name typed in the panel. Calling onBuddyText() here
    // instead would end the new-buddy state and empty the panel being filled in.
    setBuddyQueryText(text);
}

void DiveEditorState::onBuddyCountryText(const QString &text)
{
    // The code belongs to the picked row, so any edit of the text drops it until a row is picked
    // again.
    buddyCountryCode.reset();
    buddyCountryChoices = countryChoicesFor(text);
    notify();
}

void DiveEditorState::pickBuddyCountry(const NamedEntity &row)
{
    buddyCountryCode = row.id;
    buddyCountry.setText(row.name);
    notify();
}

void DiveEditorState::onBuddyCertText(const QString &text)
{
    buddyCertChoices = brevetChoicesFor(text);
    notify();
}

// ---- the party slots ----

QCoro::Task<void> DiveEditorState::onPartyText(int slotIndex, QString text)
{
    PartySlot &slot = *extraParty.at(size_t(slotIndex));
    slot.buddyId.reset();
    slot.clearExtras();
    // Offers what is known at once; only an empty address book leads to the load below and a
    // second filling of the hits.
    slot.hits = hitsFromFiches(text);
    notify();
    if (!fiches.isEmpty())
        co_return;
    QPointer<DiveEditorState> self(this);
    co_await searchBuddies(text);
    if (!self || !m_mounted)
        co_return;
    // Indexes the slot anew after the wait. searchBuddies() swallows request failures, so this
    // line also runs after one, with the links alone to draw on.
    extraParty.at(size_t(slotIndex))->hits = hitsFromFiches(text);
    notify();
}

void DiveEditorState::confirmNewParty(int slotIndex)
{
    PartySlot &slot = *extraParty.at(size_t(slotIndex));
    if (blankText(*slot.query))
        return;
    slot.buddyId.reset();
    slot.isNew = true;
    slot.name->setText(slot.query->text());
    slot.countryChoices = countryChoicesFor(QString());
    notify();
}

void DiveEditorState::onPartyName(int slotIndex, const QString &text)
{
    // Mirrors the panel's name into the query without going through onPartyText(), which would
    // clear the slot's extras.
    extraParty.at(size_t(slotIndex))->query->setText(text);
}

void DiveEditorState::onPartyCountryText(int slotIndex, const QString &text)
{
    PartySlot &slot = *extraParty.at(size_t(slotIndex));
    slot.countryCode.reset();
    slot.countryChoices = countryChoicesFor(text);
    notify();
}

void DiveEditorState::pickPartyCountry(int slotIndex, const NamedEntity &row)
{
    PartySlot &slot = *extraParty.at(size_t(slotIndex));
    slot.countryCode = row.id;
    slot.country->setText(row.name);
    notify();
}

// ---- contact cards and photos ----

void DiveEditorState::applyCountryTo(
    const BuddyCard &card, const std::function<void(std::optional<QString>, QString)> &apply)
{
    // A card without a country never calls apply, so the country already entered stays.
    const QString text = card.country.value_or(QString()).trimmed();
    if (text.isEmpty())
        return;
    // Two characters are read as a country code. "de" becomes "DE" and takes the name of the
    // choice with that id; without such a choice the code itself serves as the name.
    if (text.size() == 2) {
        const QString code = text.toUpper();
        QString name = code;
        for (const NamedEntity &row : countryChoicesFor(text)) {
            if (row.id.toUpper() == code) {
                name = row.name;
                break;
            }
        }
        apply(code, name);
        return;
    }
    // Longer text gets a code only when exactly one choice fits. With none or several, the card's
    // wording is kept without a code instead of picking one of them.
    const QList<NamedEntity> rows = countryChoicesFor(text);
    if (rows.size() == 1)
        apply(rows.first().id, rows.first().name);
    else
        apply(std::nullopt, text);
}

void DiveEditorState::applyBuddyCard(const BuddyCard &card)
{
    // The card only adds: each part it lacks leaves the typed value alone. The name goes into both
    // the panel and the query, which have to stay equal.
    if (card.hasName()) {
        buddyName.setText(card.name->trimmed());
        setBuddyQueryText(buddyName.text());
    }
    if (card.email && !card.email->isEmpty())
        buddyEmail.setText(*card.email);
    if (card.city && !card.city->isEmpty())
        buddyCity.setText(*card.city);
    applyCountryTo(card, [this](std::optional<QString> code, QString name) {
        buddyCountryCode = std::move(code);
        buddyCountry.setText(name);
        buddyCountryChoices = countryChoicesFor(name);
    });
    if (card.certification && !card.certification->isEmpty()) {
        buddyCert.setText(*card.certification);
        buddyCertChoices = brevetChoicesFor(*card.certification);
    }
    notify();
}

void DiveEditorState::applyPartyCard(int slotIndex, const BuddyCard &card)
{
    PartySlot &slot = *extraParty.at(size_t(slotIndex));
    if (card.hasName()) {
        slot.name->setText(card.name->trimmed());
        slot.query->setText(slot.name->text());
    }
    if (card.email && !card.email->isEmpty())
        slot.email->setText(*card.email);
    if (card.city && !card.city->isEmpty())
        slot.city->setText(*card.city);
    // Capturing the slot by reference holds because applyCountryTo() calls the function before it
    // returns and does not keep it.
    applyCountryTo(card, [&slot](std::optional<QString> code, QString name) {
        slot.countryCode = std::move(code);
        slot.country->setText(name);
        slot.countryChoices = countryChoicesFor(name);
    });
    // The card's number is not the member number of a professional organisation.
    if (card.certification && !card.certification->isEmpty())
        slot.certification->setText(*card.certification);
    notify();
}

void DiveEditorState::setBuddyPhoto(PendingMedia photo)
{
    buddyPhoto = std::move(photo);
    notify();
}

void DiveEditorState::setPartyPhoto(int slotIndex, PendingMedia photo)
{
    PartySlot &slot = *extraParty.at(size_t(slotIndex));
    slot.photoBytes = photo.bytes;
    slot.photoName = photo.fileName;
    slot.photoMime = photo.mimeType;
    notify();
}

// ---- the people of the sign-off rows ----

const BuddyFiche *DiveEditorState::ficheFor(const std::optional<QString> &id) const
{
    // The pointer refers into fiches and is good only until that list is changed; do not keep it
    // across a co_await.
    if (!id)
        return nullptr;
    for (const BuddyFiche &fiche : fiches) {
        if (fiche.id == *id)
            return &fiche;
    }
    return nullptr;
}

bool DiveEditorState::ficheLooksLinkedFor(const std::optional<QString> &id) const
{
    if (!id || id->isEmpty())
        return false;
    // An entry not loaded yet gives false, so the answer can turn true once the address book
    // arrives.
    const BuddyFiche *fiche = ficheFor(id);
    return fiche && ficheLooksLinked(*fiche, buddyLinks);
}

std::optional<QString> DiveEditorState::emailForBuddy(const QString &id) const
{
    // The address typed for this person comes first, then a party slot's, then the address book's.
    // A text without "@" is passed over, so a half-typed address does not hide a stored one.
    const QString typed = buddyEmail.text().trimmed();
    if (buddyId && *buddyId == id && typed.contains(u'@'))
        return typed;
    for (const auto &slot : extraParty) {
        const QString email = slot->email->text().trimmed();
        if (slot->buddyId && *slot->buddyId == id && email.contains(u'@'))
            return email;
    }
    for (const BuddyFiche &fiche : fiches) {
        if (fiche.id == id && fiche.email && fiche.email->contains(u'@'))
            return fiche.email;
    }
    return std::nullopt;
}

const PartyMember *DiveEditorState::partyMemberFor(const std::optional<QString> &id, const QString &role) const
{
    if (!id)
        return nullptr;
    for (const PartyMember &member : party) {
        // Both must match: the same buddy listed under another role has a separate sign-off and is
        // not returned.
        if (member.buddyId == *id && member.role == role)
            return &member;
    }
    return nullptr;
}

QCoro::Task<void> DiveEditorState::reloadParty()
{
    const std::optional<QString> id = editorDiveId();
    if (!id || !m_session.accessToken)
        co_return;
    QPointer<DiveEditorState> self(this);
    try {
        const DiveDetail detail = co_await m_api.getDive(*m_session.accessToken, *id);
        if (!self || !m_mounted)
            co_return;
        // Takes only the party from the answer, so unsaved edits in other fields survive. Pointers
        // from partyMemberFor() end here.
        party = detail.party;
        notify();
    } catch (...) {
        // The rows keep the statuses they show.
    }
}

QCoro::Task<bool> DiveEditorState::requestLinkedSign(QString id, QString diveId, QString role)
{
    if (!m_session.accessToken)
        co_return false;
    QPointer<DiveEditorState> self(this);
    const QStringList channels{QStringLiteral("in_app")};
    const QDate day = startedAt.date();
    try {
        co_await m_api.requestDiveValidation(*m_session.accessToken, diveId, id, role, channels, day);
    } catch (...) {
        const QString message = humanizeApiError(std::current_exception());
        if (self && m_mounted) {
            sheetMessage = message;
            notify();
        }
        co_return false;
    }
    // reloadParty() is a member and needs a living editor.
    if (!self)
        co_return false;
    co_await reloadParty();
    // Reports that the request went through. A failed reload does not change that, since
    // reloadParty() catches it and the rows merely keep their old status.
    co_return true;
}
