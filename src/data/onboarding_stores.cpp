/*
 * Keeps per-user onboarding state in QSettings and decides which spotlight deck to show. Both
 * stores build their key once from the user id, and a missing or blank id gives an empty key that
 * turns their reads into defaults and their writes into no-ops. The number from
 * SpotlightStore::load is meant for resolveSpotlight, which itself touches no settings.
 */
#include "data/onboarding_stores.h"

#include <QSettings>

namespace {
QString keyFor(const char *prefix, const std::optional<QString> &userId)
{
    const QString id = userId.value_or(QString()).trimmed();
    return id.isEmpty() ? QString() : QString::fromLatin1(prefix) + id;
}
// The news shown to returning users; none at present.
const QStringList kNews;
} // namespace

SpotlightStore::SpotlightStore(std::optional<QString> userId)
    : m_key(keyFor("spotlight_seen_", userId))
{ }

std::optional<int> SpotlightStore::load() const
{
    if (m_key.isEmpty())
        return std::nullopt;
    // A key that was never written gives an invalid QVariant, and text that is no number leaves ok
    // false; both count as no marker.
    const QVariant value = QSettings().value(m_key);
    bool ok = false;
    const int marker = value.toInt(&ok);
    if (!value.isValid() || !ok)
        return std::nullopt;
    return marker;
}

void SpotlightStore::mark() const
{
    if (!m_key.isEmpty())
        QSettings().setValue(m_key, 1);
}

std::optional<SpotlightDeck> resolveSpotlight(std::optional<int> stored, bool forceWelcome)
{
    // The forced welcome wins over a stored marker, so the first-run deck can be shown again
    // without erasing the record.
    if (!stored || forceWelcome)
        return SpotlightDeck{};
    if (kNews.isEmpty())
        return std::nullopt;
    return SpotlightDeck{.kind = SpotlightDeck::Kind::News, .news = kNews};
}

IntentStore::IntentStore(std::optional<QString> userId)
    : m_key(keyFor("intent_prefs_", userId))
{ }

IntentPrefs IntentStore::load() const
{
    IntentPrefs prefs;
    if (m_key.isEmpty())
        return prefs;
    QSettings settings;
    settings.beginGroup(m_key);
    // Fields are read one by one, so a missing level still falls back to "basic" while the others
    // keep their stored values.
    prefs.done = settings.value(QStringLiteral("done"), false).toBool();
    prefs.uses = settings.value(QStringLiteral("uses")).toStringList();
    prefs.level = settings.value(QStringLiteral("level"), prefs.level).toString();
    prefs.next = settings.value(QStringLiteral("next"), prefs.next).toString();
    return prefs;
}

void IntentStore::save(const IntentPrefs &prefs) const
{
    if (m_key.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(m_key);
    settings.setValue(QStringLiteral("done"), prefs.done);
    settings.setValue(QStringLiteral("uses"), prefs.uses);
    settings.setValue(QStringLiteral("level"), prefs.level);
    settings.setValue(QStringLiteral("next"), prefs.next);
}
