// The dive editor's context fields: the dive school with its directory
// look-ups and price, the species seen, and the category and trip fields.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "data/countries.h"
#include "data/format.h"
#include "editing/field_choices.h"
#include "features/dive_edit/state/dive_editor_state.h"

namespace {

// Builds the row shape that chooseOperator takes. The price fields stay unset, so unless the
// caller fills them, choosing the row leaves the form's price and currency alone.
NamedEntity schoolRow(const QString &id, const QString &name)
{
    NamedEntity row;
    row.id = id;
    row.name = name;
    row.source = QStringLiteral("operators");
    return row;
}

} // namespace

// ---- the dive school ----

void DiveEditorState::onOperatorQuery(const QString &text)
{
    if (settingOperatorQuery)
        return;
    const QString typed = text.trimmed();
    const QString chosen = operatorLabel.value_or(QString()).trimmed();
    // Only text that differs from the chosen label drops the school. With "Blue Reef" chosen, "
    // blue reef " keeps the id, while "Blue Ree" clears it.
    if (!operatorId || chosen.isEmpty() || typed.toLower() != chosen.toLower()) {
        // The new-school panel closes but keeps what was typed in it.
        operatorId.reset();
        operatorLabel.reset();
        newOperator = false;
        // Text in the field folds the nearby list again (see nearbyView); an emptied field leaves
        // the flag as it was.
        if (!typed.isEmpty())
            nearbyRevealed = false;
        notify();
    }
    scheduleOperatorSearch(text);
    scheduleDirectorySearch(text);
}

// Each call takes a new number, which searchOperators compares once its answer is in, so a search
// for older text cannot replace the hits of newer text.
void DiveEditorState::scheduleOperatorSearch(const QString &text)
{
    const int gen = ++operatorSearchSeq;
    QPointer<DiveEditorState> self(this);
    // The timer can fire after the editor has been destroyed or unmounted, hence the guarded
    // pointer and the m_mounted test.
    m_operatorTimer = m_clock.start(operatorSearchDelay, [self, text, gen] {
        if (!self || !self->m_mounted)
            return;
        // A QCoro task starts when it is called and runs on after its handle is dropped, so
        // nothing waits for it here.
        [[maybe_unused]] auto search = self->searchOperators(text, gen);
    });
}

// Old hits go at once, before the delay, so the list does not keep showing answers to text that is
// no longer in the field.
void DiveEditorState::scheduleDirectorySearch(const QString &text)
{
    if (!m_session.operatorsDirectory)
        return;
    m_directoryTimer.reset();
    const QString trimmed = text.trimmed();
    // Raised before the length check, so that shortening the text to one character also voids a
    // request still on its way.
    const int seq = ++directorySeq;
    if (!directoryHits.isEmpty()) {
        directoryHits.clear();
        notify();
    }
    if (trimmed.size() < 2)
        return;
    QPointer<DiveEditorState> self(this);
    m_directoryTimer = m_clock.start(directorySearchDelay, [self, trimmed, seq] {
        if (!self || !self->m_mounted)
            return;
        [[maybe_unused]] auto search = self->loadDirectorySearch(trimmed, seq);
    });
}

// Runs after the delay set in scheduleDirectorySearch. The number is compared before the request
// and after it, on failure too, so that a late error cannot clear the hits of a newer search.
QCoro::Task<void> DiveEditorState::loadDirectorySearch(QString text, int seq)
{
    if (!m_session.accessToken || directorySeq != seq)
        co_return;
    QPointer<DiveEditorState> self(this);
    const std::optional<QString> country = resolvedCountryCode(siteCountryCode.value_or(QString()), siteCountry.text());
    try {
        const DirectoryListResult result
            = co_await m_api.directorySearch(*m_session.accessToken, siteLat, siteLon, text, country);
        if (!self || !self->m_mounted || self->directorySeq != seq)
            co_return;
        directoryHits = result.items.mid(0, 5);
        notify();
    } catch (...) {
        if (!self || !self->m_mounted || self->directorySeq != seq)
            co_return;
        directoryHits.clear();
        notify();
    }
}

void DiveEditorState::stopOperatorLookups()
{
    m_directoryTimer.reset();
    m_operatorTimer.reset();
    // Resetting the timers cannot reach requests already sent; raising both numbers makes their
    // answers fail the check on arrival. operatorHits stay as they are.
    ++directorySeq;
    ++operatorSearchSeq;
    if (!directoryHits.isEmpty()) {
        directoryHits.clear();
        notify();
    }
}

void DiveEditorState::setOperatorQueryText(const QString &text)
{
    // The field shows the text through its binding, which never reports the
    // editor's own writes as typing; the flag covers anything listening to
    // the text itself while it is written.
    settingOperatorQuery = true;
    operatorQuery.setText(text);
    settingOperatorQuery = false;
}

// Label and query text get the same name, because onOperatorQuery keeps the id only while the two
// match.
void DiveEditorState::chooseOperator(const NamedEntity &row)
{
    operatorId = row.id;
    operatorLabel = row.name;
    setOperatorQueryText(row.name);
    newOperator = false;
    nearbyRevealed = false;
    // A last price replaces whatever the field holds. Amount and currency are taken independently,
    // and a row without them changes neither.
    if (row.lastPriceAmount)
        price.setText(formatInputNumber(*row.lastPriceAmount, 2));
    if (row.lastPriceCurrency && !row.lastPriceCurrency->isEmpty())
        currency = *row.lastPriceCurrency;
    notify();
}

// Turns the typed text into a new-school draft. The chosen id and label are cleared so that the
// draft does not carry another school's id; blank text starts no draft.
void DiveEditorState::createOperatorDraft()
{
    if (operatorQuery.text().trimmed().isEmpty())
        return;
    nearbyRevealed = false;
    operatorId.reset();
    operatorLabel.reset();
    newOperator = true;
    operatorName.setText(operatorQuery.text());
    operatorCountryChoices = countryChoicesFor(QString());
    notify();
}

void DiveEditorState::onOperatorName(const QString &text)
{
    // Written under the flag, because onOperatorQuery finds no chosen school during a draft and
    // would close the new-school panel.
    setOperatorQueryText(text);
}

void DiveEditorState::onOperatorCountryText(const QString &text)
{
    // A code belongs to a picked row, so typing drops it until pickOperatorCountry sets one again.
    operatorCountryCode.reset();
    operatorCountryChoices = countryChoicesFor(text);
    notify();
}

void DiveEditorState::pickOperatorCountry(const NamedEntity &row)
{
    operatorCountryCode = row.id;
    operatorCountry.setText(row.name);
    notify();
}

// A school already in the logbook is chosen directly. Otherwise the diver is asked first, the
// entry is adopted, and the resulting school is chosen with its last price.
QCoro::Task<void> DiveEditorState::onDirectoryOperator(DirectoryHit hit)
{
    if (hit.alreadyInLogbook && hit.operatorId && !hit.operatorId->isEmpty()) {
        chooseOperator(schoolRow(*hit.operatorId, hit.name));
        co_return;
    }
    if (!askOperatorAdopt)
        co_return;
    QPointer<DiveEditorState> self(this);
    const std::optional<bool> nameOnly = co_await askOperatorAdopt(hit);
    // No value means the diver cancelled; true and false both go on. The question can stay open
    // for long, so editor and token are checked again, with self tested before any member is read.
    if (!nameOnly || !self || !self->m_mounted || !m_session.accessToken)
        co_return;
    try {
        const OperatorAdoptResult adopted = co_await m_api.adoptOperator(*m_session.accessToken, hit.id, *nameOnly);
        if (!self || !self->m_mounted)
            co_return;
        const DiveSchool &school = adopted.school;
        NamedEntity row = schoolRow(school.id, school.name);
        row.lastPriceAmount = school.lastPriceAmount;
        row.lastPriceCurrency = school.lastPriceCurrency;
        chooseOperator(row);
        // searchOperators swallows its own request failure, so a failed refresh of the hits does
        // not turn a finished adoption into an error message.
        co_await searchOperators(school.name);
    } catch (...) {
        if (!self || !self->m_mounted)
            co_return;
        sheetMessage = humanizeApiError(std::current_exception());
        notify();
    }
}

// The order of the tests decides which state wins: no directory, no position, loading, blocked,
// empty, then schools. Text in the query hides each of these states except found schools, which
// shrink to the reveal state: three schools with "blue" typed give reveal, and chips once
// nearbyRevealed is set.
DiveEditorState::NearbyView DiveEditorState::nearbyView() const
{
    const bool collapsed = !operatorQuery.text().trimmed().isEmpty() && !nearbyRevealed;
    if (!m_session.operatorsDirectory)
        return NearbyView::nothing;
    if (!siteLat || !siteLon)
        return collapsed ? NearbyView::nothing : NearbyView::pickSiteHint;
    // Loading shows only while no schools are held, so a reload keeps the present chips in view.
    if (nearbyLoading && nearbySchools.isEmpty())
        return collapsed ? NearbyView::nothing : NearbyView::loading;
    if (nearbyBlocked)
        return collapsed ? NearbyView::nothing : NearbyView::blocked;
    if (nearbySchools.isEmpty())
        return collapsed ? NearbyView::nothing : NearbyView::none;
    return collapsed ? NearbyView::reveal : NearbyView::chips;
}

const QStringList &DiveEditorState::currencyCodes()
{
    static const QStringList codes = {QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("GBP"),
        QStringLiteral("CHF"), QStringLiteral("AUD"), QStringLiteral("CAD"), QStringLiteral("SEK"),
        QStringLiteral("NOK"), QStringLiteral("DKK"), QStringLiteral("PLN"), QStringLiteral("CZK"),
        QStringLiteral("HUF"), QStringLiteral("JPY"), QStringLiteral("THB"), QStringLiteral("IDR"),
        QStringLiteral("EGP"), QStringLiteral("AED"), QStringLiteral("ZAR")};
    return codes;
}

// A currency outside the fixed list is added at the end so that it can still be shown: "NZD" gives
// 19 choices instead of 18.
QStringList DiveEditorState::currencyChoices() const
{
    QStringList choices = currencyCodes();
    if (!currency.isEmpty() && !choices.contains(currency))
        choices.append(currency);
    return choices;
}

// ---- the species seen ----

QCoro::Task<void> DiveEditorState::runTaxonSearch(QString text)
{
    // Taken before the length check, so that cutting the query to one letter also voids an answer
    // still on its way.
    const int gen = ++taxonSearchSeq;
    const QString query = text.trimmed();
    if (!m_session.accessToken || query.size() < 2) {
        if (m_mounted) {
            taxonHits.clear();
            taxonSearching = false;
            notify();
        }
        co_return;
    }
    QPointer<DiveEditorState> self(this);
    taxonSearching = true;
    taxonHits.clear();
    notify();
    try {
        const QList<TaxonHit> hits = co_await m_api.searchTaxa(*m_session.accessToken, query);
        // A search that was overtaken returns without touching taxonSearching, since that flag now
        // belongs to the newer one.
        if (!self || !self->m_mounted || self->taxonSearchSeq != gen)
            co_return;
        taxonHits = hits;
        taxonSearching = false;
        notify();
    } catch (...) {
        if (!self || !self->m_mounted || self->taxonSearchSeq != gen)
            co_return;
        taxonHits.clear();
        taxonSearching = false;
        notify();
    }
}

// Typing starts no search here. It drops the hits and voids the running search, as both belong to
// the earlier text; with neither present there is nothing to notify.
void DiveEditorState::onTaxonQueryChanged(const QString &)
{
    if (!taxonSearching && taxonHits.isEmpty())
        return;
    ++taxonSearchSeq;
    taxonHits.clear();
    taxonSearching = false;
    notify();
}

// A taxon gets one draft: choosing it again changes nothing, not even the hits or the query. The
// second field stays empty because it holds the id of a stored sighting (see applyExistingExtras).
void DiveEditorState::addSighting(const TaxonHit &hit)
{
    for (const SightingDraft &draft : std::as_const(sightings)) {
        if (draft.taxon.id == hit.id)
            return;
    }
    sightings.append(SightingDraft{hit, std::nullopt, std::nullopt});
    taxonHits.clear();
    taxonQuery.setText(QString());
    notify();
}

void DiveEditorState::removeSighting(const QString &taxonId)
{
    for (qsizetype i = 0; i < sightings.size(); ++i) {
        if (sightings.at(i).taxon.id == taxonId) {
            sightings.removeAt(i);
            notify();
            return;
        }
    }
}

// The photo is moved into the matching draft; when no draft has the taxon, it is discarded without
// a notification.
void DiveEditorState::setSightingPhoto(const QString &taxonId, PendingMedia photo)
{
    for (SightingDraft &draft : sightings) {
        if (draft.taxon.id == taxonId) {
            draft.photo = std::move(photo);
            notify();
            return;
        }
    }
}

// ---- category and trip ----

void DiveEditorState::onCategoryText(const QString &text)
{
    // The typed text need not name the chosen category any more, so the id goes until pickCategory
    // sets one.
    categoryId.reset();
    notify();
    [[maybe_unused]] auto search = searchCategories(text);
}

void DiveEditorState::pickCategory(const NamedEntity &row)
{
    categoryQuery.setText(row.name);
    categoryId = row.id;
    notify();
}

// Keeps the typed text and makes sure that no existing category's id goes with it.
void DiveEditorState::createCategoryRow()
{
    categoryId.reset();
    notify();
}

void DiveEditorState::onTripText(const QString &text)
{
    // As with the category, an id holds only for a picked row, not for typed text.
    tripId.reset();
    notify();
    [[maybe_unused]] auto search = searchTrips(text);
}

void DiveEditorState::pickTrip(const NamedEntity &row)
{
    tripQuery.setText(row.name);
    tripId = row.id;
    notify();
}

// Like createCategoryRow: the text stays, the id goes.
void DiveEditorState::createTripRow()
{
    tripId.reset();
    notify();
}
