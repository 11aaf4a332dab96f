#pragma once

// The logbook's dive search: which dives a typed text matches and the
// visible dive list in its order. Shared by every tab that lists dives.
//
// The words of each dive (site, number, dates, notes, trip and category,
// buddies, roles, depth and minutes) are made once per data version and per
// bound language, never per keystroke: a keystroke folds the query once,
// finds the trips and categories it names, and scans the prepared words in
// the prepared order.

#include "api/dive_records.h"
#include "api/logbook_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class LogbookSearch
{
public:
    // Replaces the data the search reads; the words are made again on the
    // next query.
    void setData(QList<DiveListItem> dives, QList<CatalogGroup> catalog, QList<BuddyFiche> buddies);
    const QList<DiveListItem> &dives() const { return m_dives; }
    const QList<CatalogGroup> &catalog() const { return m_catalog; }
    const QList<BuddyFiche> &buddies() const { return m_buddies; }

    // The visible list for the text of the search field: the matching dives
    // (all for a blank text), by start time, newest first or oldest first;
    // equal start times by id, so that flipping the direction reverses the
    // list exactly.
    QList<DiveListItem> visible(const QString &queryText, bool newestFirst) const;
    // Whether one dive matches a query (trimmed and lower-cased).
    bool matches(const DiveListItem &dive, const QString &query) const;
    // Per dive of dives(), whether it matches the query; the query is worked
    // out once and the prepared words are used.
    QList<bool> matchEach(const QString &query) const;

    // Lower-cased, every run of white space one blank, trimmed. Accents stay.
    static QString norm(const QString &text);
    // The words the address book adds to a dive: per buddy id, every card with
    // that id gives its name, its e-mail and its city.
    QStringList buddySearchTerms(const DiveListItem &dive) const;
    // The dive's own trip (category) name, else the name of the first
    // catalogue group with its id, else none.
    std::optional<QString> tripNameFor(const DiveListItem &dive) const;
    std::optional<QString> categoryNameFor(const DiveListItem &dive) const;
    // The folded words of a dive that a query is looked for in.
    QString searchWords(const DiveListItem &dive) const;

private:
    // What one query asks, worked out once per keystroke.
    struct Query;
    Query prepare(const QString &query) const;
    bool matchesPrepared(const DiveListItem &dive, const QString &words, const Query &query) const;
    void ensureIndex() const;

    QList<DiveListItem> m_dives;
    QList<CatalogGroup> m_catalog;
    QList<BuddyFiche> m_buddies;

    // Made on first use after setData, and again when the language changes.
    mutable bool m_indexed = false;
    mutable QString m_indexLanguage;
    mutable QStringList m_words; // per dive, folded
    mutable QList<qsizetype> m_oldestFirst; // dive indexes by start, then id
    mutable QStringList m_foldedGroupNames; // per catalogue group
    mutable QHash<QString, QList<qsizetype>> m_buddiesById;
};
