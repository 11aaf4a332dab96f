#include "api/personal_dossier.h"

#include "api/http_api.h"
#include "api/session.h"

#include <exception>

namespace {

// The parts of one load and the failure that came first.
struct DossierSlots
{
    std::optional<PersonalDetails> personal;
    std::optional<MedicalDetails> medical;
    std::optional<QList<CertificationItem>> certs;
    std::optional<QList<EmergencyItem>> ice;
    std::optional<QList<InsuranceItem>> insurance;
    std::optional<QList<PersonalDisclosure>> outgoing;
    std::optional<QList<ProfessionalCredential>> credentials;
    std::exception_ptr firstFailure;
};

// Awaits one read into its slot; a failure is kept only when none came before
// it. Never throws, so the load can wait for every read.
template <typename T>
QCoro::Task<void> fillDossierSlot(QCoro::Task<T> read, std::optional<T> &slot, std::exception_ptr &firstFailure)
{
    try {
        slot = co_await std::move(read);
    } catch (...) {
        if (!firstFailure)
            firstFailure = std::current_exception();
    }
}

} // namespace

QCoro::Task<PersonalDossier> loadPersonalDossier(QString accessToken, HttpKestrovaneApi &api, bool withCredentials)
{
    DossierSlots parts;
    // Each read is sent as its task is made; none is awaited before all are out.
    std::vector<QCoro::Task<void>> reads;
    reads.reserve(7);
    reads.push_back(fillDossierSlot(getPersonal(api, accessToken), parts.personal, parts.firstFailure));
    reads.push_back(fillDossierSlot(getMedical(api, accessToken), parts.medical, parts.firstFailure));
    reads.push_back(fillDossierSlot(listCertifications(api, accessToken), parts.certs, parts.firstFailure));
    reads.push_back(fillDossierSlot(listEmergencyContacts(api, accessToken), parts.ice, parts.firstFailure));
    reads.push_back(fillDossierSlot(listInsurance(api, accessToken), parts.insurance, parts.firstFailure));
    reads.push_back(fillDossierSlot(listOutgoingDisclosures(api, accessToken), parts.outgoing, parts.firstFailure));
    if (withCredentials) {
        reads.push_back(
            fillDossierSlot(api.listProfessionalCredentials(accessToken), parts.credentials, parts.firstFailure));
    }
    for (QCoro::Task<void> &read : reads)
        co_await std::move(read);
    if (parts.firstFailure)
        std::rethrow_exception(parts.firstFailure);
    PersonalDossier dossier;
    dossier.personal = std::move(*parts.personal);
    dossier.medical = std::move(*parts.medical);
    dossier.certs = std::move(*parts.certs);
    dossier.ice = std::move(*parts.ice);
    dossier.insurance = std::move(*parts.insurance);
    dossier.outgoing = std::move(*parts.outgoing);
    if (parts.credentials)
        dossier.credentials = std::move(*parts.credentials);
    co_return dossier;
}

std::shared_ptr<PersonalDossierLoad> PersonalDossierLoad::start(HttpKestrovaneApi &api, const Session &session)
{
    std::shared_ptr<PersonalDossierLoad> load(new PersonalDossierLoad);
    auto promise = std::make_shared<QPromise<PersonalDossier>>();
    promise->start();
    load->m_future = promise->future();
    if (!session.accessToken || session.accessToken->isEmpty()) {
        promise->setException(std::make_exception_ptr(NoSessionError()));
        promise->finish();
        return load;
    }
    // Runs on by itself; it holds the holder until the load ends.
    [[maybe_unused]] QCoro::Task<void> running
        = run(load, std::move(promise), api, *session.accessToken, session.diveValidation);
    return load;
}

QCoro::Task<void> PersonalDossierLoad::run(std::shared_ptr<PersonalDossierLoad> self,
    std::shared_ptr<QPromise<PersonalDossier>> promise, HttpKestrovaneApi &api, QString accessToken,
    bool withCredentials)
{
    try {
        PersonalDossier dossier = co_await loadPersonalDossier(accessToken, api, withCredentials);
        // A reader that finds the dossier set needs not wait; one awaiting the
        // future finds it set too.
        self->m_dossier = dossier;
        promise->addResult(std::move(dossier));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}
