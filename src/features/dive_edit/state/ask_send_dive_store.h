#pragma once

#include <QString>

#include <optional>

// Whether to ask, after a new dive is saved, which linked buddies should see
// it. Kept per account in the application's preferences; the account sheet
// reads and writes the same key.
class AskSendDiveStore
{
public:
    explicit AskSendDiveStore(std::optional<QString> accountKey = std::nullopt);

    // "ask_send_dive_after_save", followed by "_" and the trimmed account key
    // when there is one.
    const QString &key() const { return m_key; }
    // True unless false is stored: a missing or unreadable value asks.
    bool load() const;
    void save(bool ask) const;

private:
    QString m_key;
};
