#pragma once

// The dive centres of the public directory near a place: what the nearby
// list shows (centres, or the off, declined, failed or empty state), its one
// retry of a stale empty answer, and adopting a centre into the logbook.
// Widgets draw it; the globe's panel, the site page and the site editor each
// hold one.

#include "api/directory_records.h"
#include "api/session.h"
#include "auth/sign_in_clock.h"

#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class HttpKestrovaneApi;

// Where the centres are looked for: a site's position and id, or a cluster's
// or region's position without an id.
struct NearbyOrigin
{
    double latitude = 0;
    double longitude = 0;
    std::optional<QString> siteId;

    // "12.5000,-70.0000," and the site id: one request per key.
    QString requestKey() const;
};

class NearbyOperatorsState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRadiusMeters = 40000;
    static constexpr std::chrono::milliseconds kRetryDelay{3000};

    NearbyOperatorsState(HttpKestrovaneApi &api, SignInClock &clock, Session session, QObject *parent = nullptr);
    ~NearbyOperatorsState() override;

    // A new place: loads when its key differs from the current one (a
    // rebuilt selection of the same site asks nothing) and allows one
    // retry again.
    void setOrigin(NearbyOrigin origin);
    // Only a shown list asks: a hidden one loads once it is shown.
    void setActive(bool active);
    void setSession(Session session);

    const QList<DirectoryHit> &schools() const { return m_schools; }
    const QString &attribution() const { return m_attribution; }
    bool loading() const { return m_loading; }
    bool disabled() const { return m_disabled; }
    const std::optional<QString> &blocked() const { return m_blocked; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &adopting() const { return m_adopting; }
    // Whether the centre is in the logbook: by the directory's word or
    // adopted here.
    bool inLogbook(const DirectoryHit &hit) const;

    // Adopts the whole directory entry as a school of the logbook. Nothing
    // without a token or while another adoption runs.
    QCoro::Task<void> adopt(DirectoryHit hit);

signals:
    void changed();
    // A text for a toast: the adopted centre's name, or why it failed.
    void notice(const QString &text);

private:
    QCoro::Task<void> load();
    void startLoad();
    bool isCurrent(const QString &key) const;

    HttpKestrovaneApi &m_api;
    SignInClock &m_clock;
    Session m_session;
    std::optional<NearbyOrigin> m_origin;
    bool m_active = false;

    QList<DirectoryHit> m_schools;
    QString m_attribution;
    bool m_loading = false;
    bool m_disabled = false;
    std::optional<QString> m_blocked;
    std::optional<QString> m_error;
    std::optional<QString> m_loadedFor;
    std::optional<QString> m_adopting;
    int m_retries = 0;
    QSet<QString> m_adopted;
    std::unique_ptr<SignInClock::Timer> m_retry;
};
