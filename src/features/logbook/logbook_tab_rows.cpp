/*
 * Describes the rows of five logbook tabs and builds them when asked. entries() turns the current
 * tab's filtered records into keys, signatures and heights without creating widgets; build() later
 * finds the record behind a key and makes its row. The signature travels along as a property of
 * the built box, so an outdated row can be told from a current one by comparing strings. message()
 * supplies the text for a tab that has no entries. All three read LogbookState and change nothing
 * in it.
 */
#include "features/logbook/logbook_tab_rows.h"

#include "api/buddy_records.h"
#include "data/media_info.h"
#include "data/group_sections.h"
#include "features/logbook/logbook_media_rows.h"
#include "features/logbook/logbook_people_rows.h"
#include "features/logbook/logbook_site_rows.h"
#include "features/logbook/state/logbook_rows.h"
#include "l10n/ui_copy.h"

#include <QVBoxLayout>
#include <QWidget>

namespace logbook_tab_rows {

namespace {

constexpr int kSiteHeight = 80;
constexpr int kTileHeight = 72;

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The row with its space: 8 px aside and 8 px below.
QWidget *spaced(QWidget *row, const QString &key)
{
    // The margins belong to an outer box, so the row inside keeps its own object name and the gap
    // is not part of its tap area.
    auto *box = new QWidget;
    box->setObjectName(key + QStringLiteral("-box"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->addWidget(row);
    return box;
}

} // namespace

// A tab added here also needs its case in entries() and message() and its key prefix in build();
// without them it shows an empty list without a text.
bool handles(LogbookState::Tab tab)
{
    return tab == LogbookState::Tab::Sites || tab == LogbookState::Tab::Buddies || tab == LogbookState::Tab::Groups
        || tab == LogbookState::Tab::Schools
        // The media tab's rows.
        || tab == LogbookState::Tab::Media;
}

// The rule for a signature: whatever a row shows or decides at build time has to be in it, or the
// row stays as it was after a change. The order of the list is the order of the rows.
QList<Entry> entries(const LogbookState &state, bool compact, const QString &look)
{
    QList<Entry> out;
    // These parts affect the rows of all tabs, so a switch of look, layout or language renews them
    // all. Compact with language "en" gives the look followed by "|1|en".
    const QString common = look + QLatin1Char('|') + flag(compact) + QLatin1Char('|') + UiCopy::boundLanguage();
    switch (state.currentTab()) {
    case LogbookState::Tab::Sites:
        for (const UserSite &site : logbook_rows::visibleSites(state.sites(), state.query(), state.newestFirst())) {
            // The coordinates are not shown as such, but they decide whether the row has a route
            // button and where it leads. The print flag and the suggestion status change the
            // buttons in the same way.
            const QString sig = QStringList{common, site.name, logbook_rows::siteSubtitle(site),
                site.catalogSuggestStatus.value_or(QString()), site.photoUrl.value_or(QString()),
                flag(state.isActiveSite(site)), flag(state.canPlaceOnGlobe(site)), flag(state.session().printLogbook),
                site.latitude ? QString::number(*site.latitude) : QString(),
                site.longitude ? QString::number(*site.longitude) : QString()}
                                    .join(QLatin1Char('|'));
            out.append({QStringLiteral("logbook-site-") + site.id, sig, kSiteHeight});
        }
        break;
    case LogbookState::Tab::Buddies:
        for (const BuddyFiche &buddy :
            logbook_rows::visibleBuddies(state.buddies(), state.query(), state.newestFirst())) {
            // The avatar goes in as a hash, which keeps the signature short however large the
            // picture is. A missing avatar counts as an empty one.
            const QString sig = QStringList{common, buddy.name, logbook_rows::buddySubtitle(buddy),
                flag(state.isPicked(QStringLiteral("buddy"), buddy.id)),
                QString::number(qHash(buddy.avatarBytes.value_or(QByteArray())))}
                                    .join(QLatin1Char('|'));
            out.append({QStringLiteral("logbook-buddy-") + buddy.id, sig, kTileHeight});
        }
        break;
    case LogbookState::Tab::Schools:
        for (const DiveSchool &school :
            logbook_rows::visibleSchools(state.schools(), state.query(), state.newestFirst())) {
            const QString sig = QStringList{common, school.name, logbook_rows::schoolSubtitle(school),
                logbook_rows::schoolRating(school), flag(state.isPicked(QStringLiteral("operator"), school.id))}
                                    .join(QLatin1Char('|'));
            out.append({QStringLiteral("logbook-operator-") + school.id, sig, kTileHeight});
        }
        break;
    case LogbookState::Tab::Groups: {
        // During the first load there is neither an entry nor a text, since message() returns an
        // empty string for the same condition.
        if (state.loading() && state.groups().isEmpty())
            break;
        const QList<GroupCard> visible
            = logbook_rows::visibleGroups(state.groups(), state.query(), state.newestFirst());
        // Groups, none of which matches: the text instead of the overview.
        if (!state.groups().isEmpty() && visible.isEmpty())
            break;
        // Everything a row of the overview shows: a reload that moves an
        // invitation to the groups, or a new cover, builds it again.
        QStringList sig{common, flag(state.loading()), flag(state.session().accessToken.has_value())};
        // The groups are added in their visible order, so a new sort order changes the signature
        // too. Of the session only the presence of a token counts, so a renewed token alone does
        // not rebuild the overview.
        for (const GroupCard &group : visible)
            sig.append(QStringList{group.id, group.name, group.tagline, group.visibility,
                group.viewerStatus.value_or(QString()), group.coverMediaId.value_or(QString()),
                QString::number(group.membersCount), flag(group.isAdmin())}
                           .join(QLatin1Char(':')));
        // A first guess at the height; the page fits it to the overview once built.
        const GroupsOverviewSections sections = GroupsOverviewSections::of(visible);
        // One invitation and three active groups give one label and four rows: 28 + 288 + 48 = 364
        // px. Active groups add no label. Without any group the sum is 48, and the floor of 120
        // applies.
        const int labels = (sections.invited.isEmpty() ? 0 : 1) + (sections.requested.isEmpty() ? 0 : 1);
        const int rows = int(sections.invited.size() + sections.requested.size() + sections.active.size());
        out.append({QStringLiteral("logbook-groups"), sig.join(QLatin1Char('|')),
            std::max(120, 28 * labels + 72 * rows + 48)});
        break;
    }
    // ---- The media tab ----
    case LogbookState::Tab::Media:
        for (const LogbookMedia &item : media_info::visibleMedia(state.media(), state.query(), state.newestFirst())) {
            const QString sig = QStringList{common, item.displayTitle(), media_info::subtitle(item), item.contentType,
                item.url.value_or(QString()), QString::number(qHash(item.bytes.value_or(QByteArray())))}
                                    .join(QLatin1Char('|'));
            out.append({QStringLiteral("logbook-media-") + item.id, sig, kTileHeight});
        }
        break;
    default:
        break;
    }
    return out;
}

// Does not look at the filtered rows itself, so its answer fits only when entries() gave nothing.
// The text for an empty collection comes before the one that quotes the query, and an empty string
// means that the first load is still running.
QString message(const LogbookState &state)
{
    const QString query = state.query().trimmed();
    switch (state.currentTab()) {
    case LogbookState::Tab::Sites:
        if (state.loading() && state.sites().isEmpty())
            return QString();
        // The sites tab has no text of its own for a search without hits.
        return UiCopy::t("logbookNoOwnSites");
    case LogbookState::Tab::Buddies:
        if (state.loading() && state.buddies().isEmpty())
            return QString();
        if (state.buddies().isEmpty())
            return UiCopy::t("logbookNoBuddies");
        return UiCopy::t("logbookNoneBuddiesFor", {{"query", query}});
    case LogbookState::Tab::Schools:
        if (state.loading() && state.schools().isEmpty())
            return QString();
        if (state.schools().isEmpty())
            return UiCopy::t("logbookNoSchools");
        return UiCopy::t("logbookNoneSchoolsFor", {{"query", query}});
    case LogbookState::Tab::Groups:
        if (state.loading() && state.groups().isEmpty())
            return QString();
        // There is no text for a diver without groups: entries() still gives the overview in that
        // case, so only a search without hits gets here.
        return UiCopy::t("logbookNoneGroupsFor", {{"query", query}});
    // ---- The media tab ----
    case LogbookState::Tab::Media:
        if (state.loading() && state.media().isEmpty())
            return QString();
        if (state.media().isEmpty())
            return UiCopy::t("logbookNoMedia");
        return UiCopy::t("logbookNoneMediaFor", {{"query", query}});
    default:
        return QString();
    }
}

// Returns a box without a parent, which the caller has to take over. Records are looked up in the
// full lists and not the filtered ones, so a key still finds its row after the query has changed.
QWidget *build(const logbook_catalog_actions::Context &context, const Entry &entry, bool compact, double fadeTop)
{
    const LogbookState &state = *context.state;
    // Cuts off the prefix by its length, so "logbook-site-42" gives "42" and an id with hyphens of
    // its own stays whole. The prefixes must match those in entries().
    const auto idOf = [&entry](const char *prefix) { return entry.key.mid(int(qstrlen(prefix))); };
    QWidget *row = nullptr;
    if (entry.key.startsWith(QLatin1String("logbook-site-"))) {
        const QString id = idOf("logbook-site-");
        for (const UserSite &site : state.sites()) {
            if (site.id == id)
                row = logbook_site_rows::siteRow(context, site, compact);
        }
    } else if (entry.key.startsWith(QLatin1String("logbook-buddy-"))) {
        const QString id = idOf("logbook-buddy-");
        for (const BuddyFiche &buddy : state.buddies()) {
            if (buddy.id == id)
                row = logbook_people_rows::buddyRow(context, buddy, compact);
        }
    } else if (entry.key.startsWith(QLatin1String("logbook-operator-"))) {
        const QString id = idOf("logbook-operator-");
        for (const DiveSchool &school : state.schools()) {
            if (school.id == id)
                row = logbook_people_rows::operatorRow(context, school, compact);
        }
    } else if (entry.key.startsWith(QLatin1String("logbook-media-"))) {
        // ---- The media tab ----
        const QString id = idOf("logbook-media-");
        for (const LogbookMedia &item : state.media()) {
            if (item.id == id)
                row = logbook_media_rows::mediaRow(context, item, compact);
        }
    } else if (entry.key == QLatin1String("logbook-groups")) {
        row = logbook_people_rows::groupsOverview(
            context, logbook_rows::visibleGroups(state.groups(), state.query(), state.newestFirst()), true, fadeTop);
    }
    // A record may have gone since the entry was made, and the groups overview may give no widget.
    // An empty one takes its place, so the caller gets a box in any case.
    if (!row)
        row = new QWidget;
    QWidget *box = spaced(row, entry.key);
    // Stores the signature the entry was made with, not a fresh one: if the state has moved on
    // since, the next comparison shows a difference and the row is renewed.
    box->setProperty("rowSignature", entry.signature);
    return box;
}

} // namespace logbook_tab_rows
