// A group's long answers as the group calls read them: the members of a
// group of 1,000 and a page of 100 discussions with their reactions, each
// against Boost.JSON's parse of the same bytes (the "ratio" counter; it
// should stay within 2).

#include "api/group_records.h"
#include "json_reading.h"

#include <boost/json.hpp>

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <string>

namespace {

// The values follow from the index alone, so every run reads the same bytes. The remainders
// overlap: member 0 is both admin and invited, and 25 of the 1,000 are invited (0, 40, up to 960).
QByteArray membersAnswer()
{
    boost::json::array items;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        boost::json::object o;
        o["user_id"] = "0190f6c2-7d1a-7c3e-9a55-" + std::to_string(100000000000 + i);
        o["role"] = i < 3 ? "admin" : "member";
        o["status"] = i % 40 == 0 ? "invited" : "active";
        o["display_name"] = "Diver " + n + " van der Berg";
        // Both branches are made a JSON value, so a member without a picture gets a null and not a
        // string.
        o["avatar_media_id"] = i % 3 == 0 ? boost::json::value(nullptr) : boost::json::value("0190f6c2-media-" + n);
        items.push_back(std::move(o));
    }
    const boost::json::object answer{{"items", std::move(items)}, {"total", 1000}, {"offset", 0}, {"limit", 1000}};
    return QByteArray::fromStdString(boost::json::serialize(answer));
}

QByteArray postsAnswer()
{
    boost::json::array items;
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        boost::json::object o;
        o["id"] = "0190f6c2-post-" + n;
        o["group_id"] = "0190f6c2-group";
        o["kind"] = "discussion";
        o["title"] = "Drysuit or semi-dry in April? (" + n + ")";
        o["body"] = "The water was eight degrees last week at the bridge; what do you all wear in spring? " + n;
        o["link_url"] = "";
        o["cover_media_id"] = nullptr;
        o["author_id"] = "0190f6c2-user-" + std::to_string(i % 17);
        o["author_name"] = "Diver " + std::to_string(i % 17);
        // Days run from 01 to 28 and then start again, so each date exists. The zero is added
        // while the remainder is below 9: i = 8 gives 09, i = 9 gives 10.
        o["created_at"] = "2026-04-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) + "T18:30:00Z";
        o["locked"] = i % 10 == 0;
        o["viewer_reaction"] = i % 4 == 0 ? boost::json::value("heart") : boost::json::value(nullptr);
        o["reactions"] = boost::json::object{{"heart", 3 + i % 5}, {"thumb", i % 7}, {"wow", i % 2}};
        o["comments_count"] = i % 12;
        o["last_comment_author"] = "Mara Lindqvist";
        o["last_comment_body"] = "Drysuit, and warm gloves.";
        o["last_comment_at"] = "2026-04-20T07:15:00Z";
        items.push_back(std::move(o));
    }
    const boost::json::object answer{{"items", std::move(items)}, {"total", 100}, {"offset", 0}, {"limit", 100}};
    return QByteArray::fromStdString(boost::json::serialize(answer));
}

void BM_ReadGroupMembers(benchmark::State &state)
{
    // Static, so the bytes are built at the first call and kept when the library calls this
    // function again; building them falls outside the measured rounds.
    static const QByteArray bytes = membersAnswer();
    measureReaderAgainstParse(state, bytes, [](const QByteArray &b) {
        // The page is made and destroyed inside the call, so freeing its records counts as reading
        // time.
        const GroupMemberListPage page = groupMemberPageFromAnswer(b);
        // last() needs a list that is not empty. With every member read the sum is 1000 + 22, the
        // length of "Diver 999 van der Berg".
        return page.items.size() + page.items.last().displayName.size();
    });
    state.counters["members"] = 1000;
}
BENCHMARK(BM_ReadGroupMembers)->Unit(benchmark::kMicrosecond);

void BM_ReadGroupPosts(benchmark::State &state)
{
    static const QByteArray bytes = postsAnswer();
    measureReaderAgainstParse(state, bytes, [](const QByteArray &b) {
        const GroupPaged<GroupPost> page = groupPagedFromAnswer<GroupPost>(b);
        // Post 99 carries three reactions, so a full read gives 100 + 3.
        return page.items.size() + page.items.last().reactions.size();
    });
    state.counters["posts"] = 100;
}
BENCHMARK(BM_ReadGroupPosts)->Unit(benchmark::kMicrosecond);

} // namespace
