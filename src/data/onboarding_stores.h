#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Per-user records of the first-run steps, kept in the application's
// preferences on this machine. Without a user id nothing is kept.

// The marker that the spotlight tour was seen.
class SpotlightStore
{
public:
    explicit SpotlightStore(std::optional<QString> userId);
    // The number stored for the user, or nothing.
    std::optional<int> load() const;
    // Stores 1 for the user.
    void mark() const;

private:
    QString m_key;
};

// The cards of one spotlight tour.
struct SpotlightDeck
{
    enum class Kind { FirstRun, News };
    Kind kind = Kind::FirstRun;
    QStringList news;
};

// No marker: the first-run deck. A marker: the news deck, which is nothing
// while there is no news.
std::optional<SpotlightDeck> resolveSpotlight(std::optional<int> stored, bool forceWelcome = false);

// The intent wizard's answers.
struct IntentPrefs
{
    bool done = false;
    QStringList uses;
    QString level = QStringLiteral("basic");
    QString next = QStringLiteral("globe");

    friend bool operator==(const IntentPrefs &, const IntentPrefs &) = default;
};

class IntentStore
{
public:
    explicit IntentStore(std::optional<QString> userId);
    // The stored answers, or the defaults.
    IntentPrefs load() const;
    void save(const IntentPrefs &prefs) const;

private:
    QString m_key;
};
