#pragma once

// The diver's whole personal file in one load: seven reads sent together, one
// dossier or the first failure. A load started early (when the More menu
// opens) is held by a PersonalDossierLoad that the menu hands to the personal
// page, which applies what arrived or awaits the rest.

#include "api/personal_records.h"
#include "api/signoff_records.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QPromise>

#include <memory>
#include <optional>
#include <stdexcept>

class HttpKestrovaneApi;
struct Session;

struct PersonalDossier
{
    PersonalDetails personal;
    MedicalDetails medical;
    QList<CertificationItem> certs;
    QList<EmergencyItem> ice;
    QList<InsuranceItem> insurance;
    QList<PersonalDisclosure> outgoing; // the diver's own shares
    QList<ProfessionalCredential> credentials; // empty when not asked for
};

// What a load without a signed-in session fails with ("no session").
class NoSessionError : public std::logic_error
{
public:
    NoSessionError()
        : std::logic_error("no session")
    { }
};

// Sends getPersonal, getMedical, listCertifications, listEmergencyContacts,
// listInsurance and listOutgoingDisclosures, and with withCredentials
// listProfessionalCredentials last, all before awaiting any. It ends when
// every one has ended: the dossier, or the failure that came first in time
// (the other results are dropped).
QCoro::Task<PersonalDossier> loadPersonalDossier(QString accessToken, HttpKestrovaneApi &api, bool withCredentials);

// A dossier load shared by whoever holds it: the one who started it, the
// running load itself and the page it is handed to. started, succeeded or
// failed, never back.
class PersonalDossierLoad
{
public:
    // Starts the load for the session at once (its diveValidation flag asks
    // for the credentials). Without an access token the future has already
    // failed with NoSessionError and nothing is sent.
    static std::shared_ptr<PersonalDossierLoad> start(HttpKestrovaneApi &api, const Session &session);

    // The running or finished load; result() gives the dossier or throws the
    // load's failure, unchanged.
    QFuture<PersonalDossier> future() const { return m_future; }
    // The dossier once the load succeeded (set before the future finishes),
    // none before and after a failure.
    const std::optional<PersonalDossier> &dossier() const { return m_dossier; }

private:
    PersonalDossierLoad() = default;
    static QCoro::Task<void> run(std::shared_ptr<PersonalDossierLoad> self,
        std::shared_ptr<QPromise<PersonalDossier>> promise, HttpKestrovaneApi &api, QString accessToken,
        bool withCredentials);

    QFuture<PersonalDossier> m_future;
    std::optional<PersonalDossier> m_dossier;
};
