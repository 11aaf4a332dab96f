// The diver's personal file and what divers share of it with one person for a
// while. The file: personal details, medical data, certifications (their card
// photos linked through media_links as entity "certification", roles "front"
// and "back"), insurance and emergency contacts, each the signed-in diver's
// own (another diver's id is 404). A share holds certifications with the card
// photos, or the medical data, as a snapshot taken when shared; the owner
// lists and revokes them, the grantee lists them, marks them seen, and reads
// the card photos while the share is open; the chat lists each open one.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <cmath>

namespace localapi {

namespace {

// A share as both sides read it: owner "u", grantee account "g" (none for an
// address without an account).
constexpr const char *kColumns
    = "d.id, d.kind, d.audience, d.snapshot, d.expires_at, d.revoked_at, d.seen_at, d.created_at, d.owner_id, "
      "COALESCE(u.display_name, u.first_name, u.email), COALESCE(d.grantee_email, g.email), d.last_read_at";
// The grantee is a LEFT JOIN because grantee_id may be null; an inner join would drop those shares
// from the owner's list. The owner can be an inner join, since owner_id is NOT NULL and refers to
// users.
constexpr const char *kJoins
    = " FROM personal_disclosures d JOIN users u ON u.id = d.owner_id LEFT JOIN users g ON g.id = d.grantee_id";

// Keeps NULL as JSON null, so a share that was not revoked shows no time instead of the instant
// for 0.
json::value instantOrNull(const DbRow &row, size_t i)
{
    return row.isNull(i) ? json::value(nullptr) : json::value(isoInstant(row.integer(i)));
}

// Reads the row by position, so the query must select kColumns in its present order; a column
// added in the middle would shift the numbers used here. The snapshot has to be a JSON object,
// which the inserts in this code make sure of by serializing one.
json::object disclosureObject(const DbRow &row)
{
    json::object o;
    o["id"] = row.text(0);
    o["kind"] = row.text(1);
    o["audience"] = row.text(2);
    o["expires_at"] = isoInstant(row.integer(4));
    // Column 10 is the address stored with the share or, when there is none, that of the grantee's
    // account. Rows from addDisclosure rely on the second case. Owner and grantee both get the
    // masked form.
    o["grantee_email_masked"] = row.isNull(10) ? json::value(nullptr) : json::value(maskedAddress(row.text(10)));
    o["owner_name"] = row.isNull(9) ? json::value(nullptr) : json::value(row.text(9));
    o["owner_user_id"] = row.text(8);
    o["revoked_at"] = instantOrNull(row, 5);
    o["last_read_at"] = instantOrNull(row, 11);
    o["seen_at"] = instantOrNull(row, 6);
    json::value snapshot = json::parse(row.text(3));
    json::object &shared = snapshot.as_object();
    json::array certifications;
    json::array ids;
    // A medical share has no such member, so both lists stay empty while certification_ids and
    // certifications are still present in the answer.
    if (json::array *kept = shared.contains("certifications") ? shared["certifications"].if_array() : nullptr) {
        for (json::value &entry : *kept) {
            json::object *certification = entry.if_object();
            if (!certification)
                continue;
            // Snapshots of earlier versions held certifications without their id.
            if (!certification->contains("id"))
                (*certification)["id"] = row.text(0) + "-" + std::to_string(certifications.size());
            // The id has been filled in by now, so both lists keep the same length and order. In a
            // share "s1", two entries without an id become "s1-0" and "s1-1"; an entry that is not
            // an object is skipped and uses up no number. The numbers come out the same on each
            // read because the stored snapshot is not changed.
            ids.push_back((*certification)["id"]);
            certifications.push_back(entry);
        }
    }
    o["certification_ids"] = std::move(ids);
    o["certifications"] = std::move(certifications);
    o["medical"] = shared.contains("medical") ? shared["medical"] : json::value(nullptr);
    o["created_at"] = isoInstant(row.integer(7));
    return o;
}

// ---- The personal file ----

// The members of the details a PATCH may change: texts, then the two reals.
constexpr const char *kDetailTexts[]
    = {"address", "city", "region", "country", "phone", "mobile", "sex", "birthday", "lenses", "fin_size", "remarks"};
// These names, like the texts above, serve both as body keys and as column names of
// personal_details. A new one needs the column in the table and a place in both lists of
// personalObject, or it could be changed but would not show in the answer.
constexpr const char *kDetailReals[] = {"height_cm", "weight_kg"};
// The order matches the SELECT in medicalObject, which pairs names and columns by index.
constexpr const char *kMedicalTexts[] = {"blood_type", "rhesus", "allergies", "medication"};
// The longest text a member of the personal file takes.
constexpr std::size_t kDossierTextLimit = 2000;

// A member of a request body for a column: absent (leave it), null (clear it),
// or a value of the member's kind; anything else refuses the request.
struct DossierField
{
    // Tells an absent key from an explicit null. Both leave value at nullptr, but the PATCH routes
    // turn only a present one into an UPDATE.
    bool present = false;
    // A refused member also leaves value at nullptr, so callers must test this before they use
    // value; otherwise wrong input would be stored as a cleared column.
    bool bad = false;
    DbValue value = nullptr;
};

// The limit counts bytes, not characters: 2000 ASCII letters pass, while 1001 letters of two UTF-8
// bytes each (2002 bytes) are refused. A text that is too long is reported the same way as a
// member of the wrong kind. An empty text is a value of its own and is not turned into null.
DossierField dossierText(const json::object &body, const char *key)
{
    DossierField field;
    const json::value *v = body.if_contains(key);
    if (!v)
        return field;
    field.present = true;
    if (v->is_string() && v->get_string().size() <= kDossierTextLimit)
        field.value = std::string(v->get_string());
    else if (!v->is_null())
        field.bad = true;
    return field;
}

// A body measure: a finite number from 0 to 1000 (centimetres or kilograms).
DossierField dossierReal(const json::object &body, const char *key)
{
    DossierField field;
    const json::value *v = body.if_contains(key);
    if (!v)
        return field;
    field.present = true;
    // Integers and fractions are both taken and kept as a double, so 181 and 181.5 work alike. The
    // bounds belong to the range: 0 and 1000 pass, -1 and 1000.5 are bad. A number written as a
    // string is refused as well.
    if (v->is_number()) {
        const double d = v->to_number<double>();
        if (std::isfinite(d) && d >= 0 && d <= 1000)
            field.value = d;
        else
            field.bad = true;
    } else if (!v->is_null()) {
        field.bad = true;
    }
    return field;
}

// Picks the JSON kind from what the row holds instead of from the column's name, so personalObject
// can treat texts and measures in one loop.
json::value columnJson(const DbRow &row, size_t i)
{
    if (row.isNull(i))
        return nullptr;
    // An integer is widened to a double here, so a measure leaves as the same JSON kind whichever
    // way the database handed it over.
    if (std::holds_alternative<double>(row.values.at(i)) || std::holds_alternative<std::int64_t>(row.values.at(i)))
        return row.real(i);
    return json::value(row.text(i));
}

// Answers with the full set of members even when the diver has no row yet; they are null then, so
// a client sees one shape before and after the first PATCH.
json::object personalObject(Server::Impl &server, const std::string &user)
{
    const auto row = server.db.one("SELECT address, city, region, country, phone, mobile, height_cm, weight_kg, sex, "
                                   "birthday, lenses, fin_size, remarks FROM personal_details WHERE user_id = ?",
        {user});
    // Must list the names in the order of the SELECT above, because index i picks both the key and
    // the column. Swapping height_cm and weight_kg in one list alone would exchange the two values
    // without an error.
    constexpr const char *keys[] = {"address", "city", "region", "country", "phone", "mobile", "height_cm", "weight_kg",
        "sex", "birthday", "lenses", "fin_size", "remarks"};
    json::object o;
    for (size_t i = 0; i < std::size(keys); ++i)
        o[keys[i]] = row ? columnJson(*row, i) : json::value(nullptr);
    return o;
}

// Serves the two medical routes and is also what a medical share stores as its snapshot, so a
// member added here reaches the grantees of new shares. With no record the four members are null.
json::object medicalObject(Server::Impl &server, const std::string &user)
{
    const auto row = server.db.one(
        "SELECT blood_type, rhesus, allergies, medication FROM medical_details WHERE user_id = ?", {user});
    json::object o;
    for (size_t i = 0; i < std::size(kMedicalTexts); ++i)
        o[kMedicalTexts[i]] = row ? textOrNull(*row, i) : json::value(nullptr);
    return o;
}

// certificationObject reads these by position, so a new column belongs at the end and needs a line
// there.
constexpr const char *kCertificationColumns
    = "id, agency, level, number, certified_on, is_primary, instructor_name, instructor_number";

// Builds the record with its card photos. The same object is the API answer and the entry of a
// share's snapshot, and disclosedMediaCondition looks up "media" and "id" inside that snapshot;
// renaming either would cut grantees off from the photos.
json::object certificationObject(Server::Impl &server, const DbRow &row)
{
    json::object o;
    o["id"] = row.text(0);
    o["agency"] = row.text(1);
    o["level"] = textOrNull(row, 2);
    o["number"] = textOrNull(row, 3);
    o["certified_on"] = textOrNull(row, 4);
    o["is_primary"] = row.integer(5) != 0;
    o["instructor_name"] = textOrNull(row, 6);
    o["instructor_number"] = textOrNull(row, 7);
    json::array media;
    // Photos that fail the visibleMedia condition are left out, and so do not get into a snapshot
    // taken now. sort_order comes first; creation time and id settle ties so the order is the same
    // on each read.
    for (const DbRow &item : server.db.query(
             "SELECT m.id, m.content_type, m.title, l.role FROM media_links l JOIN media m ON m.id = l.media_id "
             "WHERE l.entity_type = 'certification' AND l.entity_id = ? AND "
                 + visibleMedia("m") + " ORDER BY l.sort_order, m.created_at, m.id",
             {row.text(0)})) {
        media.emplace_back(json::object{{"id", item.text(0)}, {"content_type", item.text(1)},
            {"title", textOrNull(item, 2)}, {"role", item.text(3)}});
    }
    o["media"] = std::move(media);
    return o;
}

// The owner is part of the WHERE, so another diver's certification and an id that does not exist
// both give nullopt, and callers answer 404 for either. Sharing relies on this to keep a diver
// from handing out someone else's card.
std::optional<json::object> ownCertification(Server::Impl &server, const std::string &user, const std::string &id)
{
    const auto row = server.db.one(
        std::string("SELECT ") + kCertificationColumns + " FROM certifications WHERE id = ? AND owner_id = ?",
        {id, user});
    if (!row)
        return std::nullopt;
    return certificationObject(server, *row);
}

// Reads by position; the list route and the answer to a POST both select id, company, number,
// policy, email, phone in this order.
json::object insuranceObject(const DbRow &row)
{
    return json::object{{"id", row.text(0)}, {"company", textOrNull(row, 1)}, {"number", textOrNull(row, 2)},
        {"policy", textOrNull(row, 3)}, {"email", textOrNull(row, 4)}, {"phone", textOrNull(row, 5)}};
}

// The position decides the member: mobile is last although the JSON reader may expect it beside
// phone. The name is read as plain text because its column is NOT NULL; the others may be null.
json::object emergencyObject(const DbRow &row)
{
    return json::object{{"id", row.text(0)}, {"name", row.text(1)}, {"phone", textOrNull(row, 2)},
        {"email", textOrNull(row, 3)}, {"address", textOrNull(row, 4)}, {"city", textOrNull(row, 5)},
        {"mobile", textOrNull(row, 6)}};
}

// The texts of a body for an insert: each column's value, or nullopt (and a
// 422 answer) when one is of another kind.
std::optional<std::vector<DbValue>> dossierTexts(
    Ctx &ctx, const json::object &body, std::initializer_list<const char *> keys)
{
    // Filled in the order of keys, so callers can bind values by index. A missing key adds a null
    // and does not shorten the list, which keeps (*values)[3] the fourth key whatever the body
    // holds.
    std::vector<DbValue> values;
    for (const char *key : keys) {
        const DossierField field = dossierText(body, key);
        // The first bad key ends the work, and the 422 has been written by then; a caller that
        // gets nullopt must return without answering again.
        if (field.bad) {
            ctx.error(422, std::string("'") + key + "' must be a text");
            return std::nullopt;
        }
        values.push_back(field.value);
    }
    return values;
}

// The days a share may last.
bool allowedShareDays(const json::value *days)
{
    // Asks for a JSON integer, so 7 is accepted while 7.0, "7" and a missing member are not. The
    // share route reads the number with get_int64 later and depends on this test having passed.
    if (!days || !days->is_int64())
        return false;
    const std::int64_t n = days->get_int64();
    return n == 7 || n == 14 || n == 30 || n == 90;
}

// Compares exactly, so "Doctor" with a capital is refused.
bool allowedAudience(const std::string &audience)
{
    return audience == "instructor" || audience == "divemaster" || audience == "school" || audience == "doctor";
}

// Creates the tables of the personal file and adds its routes. Each handler works on r.user, the
// signed-in diver, and puts that id in its WHERE or its INSERT, so a record id from the URL is not
// enough to reach a row.
void registerDossierRoutes(Server::Impl &s)
{
    // Runs at each start; IF NOT EXISTS leaves tables and rows that are already there alone. It
    // also means that a column added to this text would not appear in an existing database without
    // a migration. The cascades remove the file together with its user.
    s.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS personal_details (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  address TEXT, city TEXT, region TEXT, country TEXT, phone TEXT, mobile TEXT,
  height_cm REAL, weight_kg REAL, sex TEXT, birthday TEXT, lenses TEXT, fin_size TEXT, remarks TEXT,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS medical_details (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  blood_type TEXT, rhesus TEXT, allergies TEXT, medication TEXT,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS certifications (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  agency TEXT NOT NULL,
  level TEXT,
  number TEXT,
  certified_on TEXT,
  is_primary INTEGER NOT NULL DEFAULT 0,
  instructor_name TEXT,
  instructor_number TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS certifications_owner ON certifications(owner_id, created_at);
CREATE TABLE IF NOT EXISTS insurance (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  company TEXT, number TEXT, policy TEXT, email TEXT, phone TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS insurance_owner ON insurance(owner_id, created_at);
CREATE TABLE IF NOT EXISTS emergency_contacts (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL, phone TEXT, email TEXT, address TEXT, city TEXT, mobile TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS emergency_contacts_owner ON emergency_contacts(owner_id, created_at);
)SQL");

    s.route("GET", "/me/personal",
        userRoute(Body::None, [](const UserRequest &r) { r.ctx.json(200, personalObject(r.server, r.user)); }));

    // Changes the members the body holds; null clears one.
    s.route("PATCH", "/me/personal", userRoute(Body::Json, [](const UserRequest &r) {
        // Collected first and written later, so a body with one good and one bad member changes
        // nothing. An absent member makes no entry, while a null one makes an entry that clears
        // the column.
        std::vector<std::pair<std::string, DbValue>> changes;
        for (const char *key : kDetailTexts) {
            const DossierField field = dossierText(r.body, key);
            if (field.bad) {
                r.ctx.error(422, std::string("'") + key + "' must be a text");
                return;
            }
            if (field.present)
                changes.emplace_back(key, field.value);
        }
        for (const char *key : kDetailReals) {
            const DossierField field = dossierReal(r.body, key);
            if (field.bad) {
                r.ctx.error(422, std::string("'") + key + "' must be a number from 0 to 1000");
                return;
            }
            if (field.present)
                changes.emplace_back(key, field.value);
        }
        // Groups the insert and the updates, so a failure halfway does not leave a part of the
        // PATCH behind.
        Db::Transaction transaction(r.server.db);
        // Makes sure there is a row, since an UPDATE on a diver without one would change nothing
        // and still look successful. DO NOTHING keeps the values of an existing row.
        r.server.db.run("INSERT INTO personal_details(user_id, updated_at) VALUES (?, ?) ON CONFLICT(user_id) DO "
                        "NOTHING",
            {r.user, r.server.now()});
        // The column names come from the fixed lists above, never from the request.
        for (const auto &[column, value] : changes) {
            // One statement per changed column keeps the others untouched: {"city": "X", "phone":
            // null} runs two updates, and the address stays as it was.
            r.server.db.run("UPDATE personal_details SET " + column + " = ?, updated_at = ? WHERE user_id = ?",
                {value, r.server.now(), r.user});
        }
        transaction.commit();
        r.ctx.json(200, personalObject(r.server, r.user));
    }));

    s.route("GET", "/me/medical",
        userRoute(Body::None, [](const UserRequest &r) { r.ctx.json(200, medicalObject(r.server, r.user)); }));

    // Replaces the whole record: a missing member is cleared like a null one.
    s.route("PUT", "/me/medical", userRoute(Body::Json, [](const UserRequest &r) {
        // The order of the keys decides the indexes bound below: 0 blood_type, 1 rhesus, 2
        // allergies, 3 medication.
        const auto values = dossierTexts(r.ctx, r.body, {"blood_type", "rhesus", "allergies", "medication"});
        if (!values)
            return;
        // One upsert covers both the first save and later ones. Setting each column from excluded
        // is what clears a member the body left out: after a PUT with only {"rhesus": "+"}, the
        // other three are null.
        r.server.db.run(
            "INSERT INTO medical_details(user_id, blood_type, rhesus, allergies, medication, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(user_id) DO UPDATE SET blood_type = excluded.blood_type, "
            "rhesus = excluded.rhesus, allergies = excluded.allergies, medication = excluded.medication, "
            "updated_at = excluded.updated_at",
            {r.user, (*values)[0], (*values)[1], (*values)[2], (*values)[3], r.server.now()});
        r.ctx.json(200, medicalObject(r.server, r.user));
    }));

    s.route("GET", "/me/certifications", userRoute(Body::None, [](const UserRequest &r) {
        json::array list;
        // The primary card comes first. "certified_on IS NULL" is 0 for dated rows and 1 for
        // undated ones, so the undated go last; without it SQLite would sort nulls to the front.
        // The dates are compared as text, which gives the order in time for year-first dates such
        // as 2017-06-18 and 2018-08-04.
        for (const DbRow &row : r.server.db.query(std::string("SELECT ") + kCertificationColumns
                     + " FROM certifications WHERE owner_id = ? ORDER BY is_primary DESC, certified_on IS NULL, "
                       "certified_on, created_at, id",
                 {r.user}))
            list.emplace_back(certificationObject(r.server, row));
        r.ctx.json(200, list);
    }));

    s.route("POST", "/me/certifications", userRoute(Body::Json, [](const UserRequest &r) {
        const auto agency = optMemberText(r.body, "agency");
        const json::value *primary = r.body.if_contains("is_primary");
        // is_primary may be missing, null or a boolean; a 1 or "true" is refused under the same
        // message as a missing agency.
        if (!agency || agency->size() > kDossierTextLimit || (primary && !primary->is_bool() && !primary->is_null())) {
            r.ctx.error(422, "A certification needs an agency");
            return;
        }
        const auto values
            = dossierTexts(r.ctx, r.body, {"level", "number", "certified_on", "instructor_name", "instructor_number"});
        if (!values)
            return;
        // The test for a boolean comes before get_bool because a null has passed the check above;
        // it counts as false.
        const bool isPrimary = primary && primary->is_bool() && primary->get_bool();
        const std::string id = randomUuid();
        Db::Transaction transaction(r.server.db);
        // Takes the mark from the diver's other cards before the new one gets it, so the two do
        // not both claim to be primary. Both statements share the transaction, so a failed insert
        // does not cost the diver the old mark.
        if (isPrimary)
            r.server.db.run("UPDATE certifications SET is_primary = 0 WHERE owner_id = ?", {r.user});
        r.server.db.run("INSERT INTO certifications(id, owner_id, agency, level, number, certified_on, is_primary, "
                        "instructor_name, instructor_number, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, r.user, *agency, (*values)[0], (*values)[1], (*values)[2], std::int64_t(isPrimary ? 1 : 0),
                (*values)[3], (*values)[4], r.server.now()});
        transaction.commit();
        // Reads the stored record back so that the answer has the same shape as the list. The
        // dereference relies on the insert above having used the same id and owner.
        r.ctx.json(201, *ownCertification(r.server, r.user, id));
    }));

    // Changes agency, level and number as the body holds them (null clears
    // level or number; the agency stays a text).
    s.route("PATCH", "/me/certifications/:id", userRoute(Body::Json, [](const UserRequest &r) {
        const std::string id = r.ctx.params["id"];
        // Comes before the body is checked, so a foreign or unknown id is a 404 whatever the body
        // holds. It also allows the UPDATE below to ignore its row count.
        if (!ownCertification(r.server, r.user, id)) {
            r.ctx.error(404, "Certification not found");
            return;
        }
        const DossierField agency = dossierText(r.body, "agency");
        // An absent agency is fine and leaves the column alone. An explicit null is not, because
        // the column is NOT NULL, although dossierText itself accepts it as a request to clear.
        if (agency.bad || (agency.present && std::holds_alternative<std::nullptr_t>(agency.value))) {
            r.ctx.error(422, "'agency' must be a text");
            return;
        }
        std::vector<std::pair<std::string, DbValue>> changes;
        if (agency.present)
            changes.emplace_back("agency", agency.value);
        // Other members of the body, such as certified_on or is_primary, are ignored without an
        // error.
        for (const char *key : {"level", "number"}) {
            const DossierField field = dossierText(r.body, key);
            if (field.bad) {
                r.ctx.error(422, std::string("'") + key + "' must be a text");
                return;
            }
            if (field.present)
                changes.emplace_back(key, field.value);
        }
        // The names joined into the SQL are the literals agency, level and number from above,
        // while the values are bound. An empty body runs no statement and simply answers with the
        // record as it stands.
        for (const auto &[column, value] : changes) {
            r.server.db.run(
                "UPDATE certifications SET " + column + " = ? WHERE id = ? AND owner_id = ?", {value, id, r.user});
        }
        r.ctx.json(200, *ownCertification(r.server, r.user, id));
    }));

    // The card photos stay in the library; only their links go.
    s.route("DELETE", "/me/certifications/:id", userRoute(Body::None, [](const UserRequest &r) {
        const std::string id = r.ctx.params["id"];
        Db::Transaction transaction(r.server.db);
        // The row count doubles as the ownership test: 0 means the id is unknown or belongs to
        // another diver.
        if (r.server.db.run("DELETE FROM certifications WHERE id = ? AND owner_id = ?", {id, r.user}) == 0) {
            r.ctx.error(404, "Certification not found");
            return;
        }
        // This statement names no owner, so it has to stay behind the delete above, which proves
        // that the card was the caller's. Shares made earlier keep their own snapshot and are not
        // touched here.
        r.server.db.run("DELETE FROM media_links WHERE entity_type = 'certification' AND entity_id = ?", {id});
        transaction.commit();
        r.ctx.noContent();
    }));

    s.route("GET", "/me/insurance", userRoute(Body::None, [](const UserRequest &r) {
        json::array list;
        for (const DbRow &row : r.server.db.query("SELECT id, company, number, policy, email, phone FROM insurance "
                                                  "WHERE owner_id = ? ORDER BY created_at, id",
                 {r.user}))
            list.emplace_back(insuranceObject(row));
        r.ctx.json(200, list);
    }));

    s.route("POST", "/me/insurance", userRoute(Body::Json, [](const UserRequest &r) {
        // None of the five is required, so an empty object stores an entry with an id and a time
        // and nulls for the rest.
        const auto values = dossierTexts(r.ctx, r.body, {"company", "number", "policy", "email", "phone"});
        if (!values)
            return;
        const std::string id = randomUuid();
        r.server.db.run("INSERT INTO insurance(id, owner_id, company, number, policy, email, phone, created_at) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {id, r.user, (*values)[0], (*values)[1], (*values)[2], (*values)[3], (*values)[4], r.server.now()});
        // The insert has succeeded by this point, so the row is there to dereference. Its columns
        // must stay in the order insuranceObject reads.
        r.ctx.json(201,
            insuranceObject(*r.server.db.one(
                "SELECT id, company, number, policy, email, phone FROM insurance WHERE id = ?", {id})));
    }));

    s.route("DELETE", "/me/insurance/:id", userRoute(Body::None, [](const UserRequest &r) {
        // A delete that matches nothing answers 404, also when the same entry is deleted a second
        // time.
        if (r.server.db.run("DELETE FROM insurance WHERE id = ? AND owner_id = ?", {r.ctx.params["id"], r.user}) == 0) {
            r.ctx.error(404, "Insurance not found");
            return;
        }
        r.ctx.noContent();
    }));

    s.route("GET", "/me/emergency-contacts", userRoute(Body::None, [](const UserRequest &r) {
        json::array list;
        for (const DbRow &row : r.server.db.query("SELECT id, name, phone, email, address, city, mobile FROM "
                                                  "emergency_contacts WHERE owner_id = ? ORDER BY created_at, id",
                 {r.user}))
            list.emplace_back(emergencyObject(row));
        r.ctx.json(200, list);
    }));

    s.route("POST", "/me/emergency-contacts", userRoute(Body::Json, [](const UserRequest &r) {
        const auto name = optMemberText(r.body, "name");
        // A name made of blanks is refused, since trimming leaves nothing. The length is tested on
        // the text as sent, before trimming, while the insert stores the trimmed form: " Ann " is
        // kept as "Ann".
        if (!name || trimmed(*name).empty() || name->size() > kDossierTextLimit) {
            r.ctx.error(422, "An emergency contact needs a name");
            return;
        }
        const auto values = dossierTexts(r.ctx, r.body, {"phone", "email", "address", "city", "mobile"});
        if (!values)
            return;
        const std::string id = randomUuid();
        r.server.db.run("INSERT INTO emergency_contacts(id, owner_id, name, phone, email, address, city, mobile, "
                        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, r.user, trimmed(*name), (*values)[0], (*values)[1], (*values)[2], (*values)[3], (*values)[4],
                r.server.now()});
        r.ctx.json(201,
            emergencyObject(*r.server.db.one(
                "SELECT id, name, phone, email, address, city, mobile FROM emergency_contacts WHERE id = ?", {id})));
    }));

    s.route("DELETE", "/me/emergency-contacts/:id", userRoute(Body::None, [](const UserRequest &r) {
        // The owner condition makes another diver's contact look like a missing one.
        if (r.server.db.run(
                "DELETE FROM emergency_contacts WHERE id = ? AND owner_id = ?", {r.ctx.params["id"], r.user})
            == 0) {
            r.ctx.error(404, "Emergency contact not found");
            return;
        }
        r.ctx.noContent();
    }));
}

// Earlier versions kept shares only with accounts (grantee_id NOT NULL, no
// address); such a table is rebuilt with its rows.
void migratePersonalDisclosures(Server::Impl &s)
{
    bool granteeRequired = false;
    bool hasEmail = false;
    for (const DbRow &column : s.db.query("PRAGMA table_info(personal_disclosures)")) {
        if (column.text(1) == "grantee_id" && column.integer(3) != 0)
            granteeRequired = true;
        if (column.text(1) == "grantee_email")
            hasEmail = true;
    }
    // A table that already has the present shape, as a new database does, leaves here, so the
    // rebuild is not repeated at each start.
    if (!granteeRequired && hasEmail)
        return;
    // Between the DROP and the RENAME there is no table with the real name; the transaction keeps
    // a failure there from leaving the database in that state.
    Db::Transaction transaction(s.db);
    // SQLite's ALTER TABLE cannot simply take NOT NULL off grantee_id as it would add a column,
    // hence the new table, the copy and the rename. Dropping the old table also drops its indexes,
    // which is why the caller creates them after this function.
    s.db.execScript(R"SQL(
CREATE TABLE personal_disclosures_rebuilt (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  grantee_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  grantee_email TEXT,
  kind TEXT NOT NULL,
  audience TEXT NOT NULL,
  snapshot TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked_at INTEGER,
  last_read_at INTEGER,
  seen_at INTEGER,
  created_at INTEGER NOT NULL
);
INSERT INTO personal_disclosures_rebuilt(id, owner_id, grantee_id, kind, audience, snapshot, expires_at, revoked_at,
  seen_at, created_at)
  SELECT id, owner_id, grantee_id, kind, audience, snapshot, expires_at, revoked_at, seen_at, created_at
  FROM personal_disclosures;
DROP TABLE personal_disclosures;
ALTER TABLE personal_disclosures_rebuilt RENAME TO personal_disclosures;
)SQL");
    transaction.commit();
}

// A plain picture of one side of a certification card: a coloured band over
// a light card with a few lines of "text".
std::string cardPng(bool front)
{
    const int width = 320;
    const int height = 200;
    std::string raw;
    // Each row takes one leading byte and three per pixel: 200 * (1 + 3 * 320) = 192200 bytes,
    // reserved at once so the appends below need no regrowing.
    raw.reserve(std::size_t(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        // A PNG row starts with its filter type; 0 means the pixel bytes follow unfiltered.
        // Without it the rows would be read shifted by a byte.
        raw += char(0);
        for (int x = 0; x < width; ++x) {
            int r = 236, g = 240, b = 243;
            // The front has its band at the very top, rows 0 to 55; the back has a dark stripe
            // lower down, rows 25 to 59.
            const bool band = front ? y < 56 : (y > 24 && y < 60);
            // The lines repeat every 26 rows and get shorter downwards through the integer
            // division. On the front, row 92 is in the first line, as (92 - 90) % 26 = 2, and runs
            // to below 220 - 3 * 18 = 166. Row 116 starts the next, as 26 % 26 = 0, and runs to
            // below 220 - 4 * 18 = 148.
            const bool line = y > 90 && (y - 90) % 26 < 8 && x > 24 && x < (front ? 220 : 290) - (y / 26) * 18;
            // A box on the right of the front, clear of the lines, which end before column 166
            // there.
            const bool photo = front && x > 236 && x < 300 && y > 80 && y < 170;
            if (band) {
                r = front ? 20 : 40;
                g = front ? 90 : 40;
                b = front ? 160 : 48;
            } else if (photo) {
                // The sine gives the box soft vertical stripes; red stays between 110 and 190,
                // inside the range of a byte.
                r = 150 + int(40 * std::sin(x * 0.1));
                g = 170;
                b = 190;
            } else if (line) {
                r = g = b = 120;
            }
            raw += char(r);
            raw += char(g);
            raw += char(b);
        }
    }
    return pngFromRows(width, height, 3, raw);
}

} // namespace

// Returns a piece of SQL for a query on media, not a result. The caller binds the grantee's user
// id to its single question mark, at the place where the piece stands in the query. The alias is
// joined in as it is, so it must be a table name from the code, such as "m", and not a request's
// text. A share that expires exactly now counts as closed, and a medical snapshot has no
// certifications to expand and so matches no photo.
std::string disclosedMediaCondition(const std::string &alias, std::int64_t now)
{
    // The card photos of a share that is still open, for its grantee only.
    return "EXISTS (SELECT 1 FROM personal_disclosures pd, json_each(pd.snapshot, '$.certifications') c, "
           "json_each(c.value, '$.media') md WHERE json_extract(md.value, '$.id') = "
        + alias + ".id AND pd.grantee_id = ? AND pd.revoked_at IS NULL AND pd.expires_at > " + std::to_string(now)
        + ")";
}

// Stores a share with times the caller picks, which lets the seed create expired and seen ones. It
// checks neither kind nor audience and leaves grantee_email null, so the lists fall back to the
// address of the grantee's account. It sends no notice; the returned id is there for a caller that
// wants to put it in one.
std::string addDisclosure(Server::Impl &server, const std::string &owner, const std::string &grantee,
    const std::string &kind, const std::string &audience, const json::object &snapshot, std::int64_t createdAt,
    std::int64_t expiresAt, std::optional<std::int64_t> revokedAt, std::optional<std::int64_t> seenAt)
{
    const std::string id = randomUuid();
    server.db.run("INSERT INTO personal_disclosures(id, owner_id, grantee_id, kind, audience, snapshot, expires_at, "
                  "revoked_at, seen_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, owner, grantee, kind, audience, json::serialize(snapshot), expiresAt, orSqlNull(revokedAt),
            orSqlNull(seenAt), createdAt});
    return id;
}

// Gives the chat list one row for each open share the user has not seen, newest first. Two shares
// from one owner give two rows, told apart by disclosure_id.
json::array openDisclosureChats(Server::Impl &server, const std::string &user)
{
    json::array rows;
    // A share leaves this list when it is marked seen, is revoked or runs out. The name is the
    // trimmed display name or else first and last name together: a display name of blanks with
    // first name "Ann" and no last name gives "Ann". The inner COALESCE calls are needed because
    // joining a text with NULL gives NULL in SQL. With no name at all it is null.
    for (const DbRow &row : server.db.query(
             "SELECT d.id, d.kind, d.owner_id, COALESCE(NULLIF(TRIM(u.display_name), ''), NULLIF(TRIM(COALESCE("
             "u.first_name, '') || ' ' || COALESCE(u.last_name, '')), '')), u.avatar_media_id, d.created_at FROM "
             "personal_disclosures d JOIN users u ON u.id = d.owner_id WHERE d.grantee_id = ? AND d.seen_at IS NULL "
             "AND d.revoked_at IS NULL AND d.expires_at > ? ORDER BY d.created_at DESC, d.id",
             {user, server.now()})) {
        json::object o;
        o["peer_user_id"] = row.text(2);
        o["peer_display_name"] = orNull(row.optText(3));
        o["peer_avatar_media_id"] = orNull(row.optText(4));
        o["last_body"] = nullptr;
        o["last_at"] = isoInstant(row.integer(5));
        // Fixed at 1, because the query returns only unseen shares and each has its own row.
        o["unread"] = 1;
        o["kind"] = row.text(1) == "medical" ? "medical_share" : "certification_share";
        o["disclosure_id"] = row.text(0);
        rows.emplace_back(std::move(o));
    }
    return rows;
}

// The order of the set-up matters: the table is created if missing, then an older one is brought
// to the present shape, and the indexes follow. The routes work on the result.
void registerPersonalDisclosureRoutes(Server::Impl &s)
{
    registerDossierRoutes(s);
    // In a database that already has the table this changes nothing, even if its columns differ;
    // the migration in the next step deals with that.
    s.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS personal_disclosures (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  grantee_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  grantee_email TEXT,
  kind TEXT NOT NULL,
  audience TEXT NOT NULL,
  snapshot TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked_at INTEGER,
  last_read_at INTEGER,
  seen_at INTEGER,
  created_at INTEGER NOT NULL
);
)SQL");
    migratePersonalDisclosures(s);
    // Kept apart from the table's script because a rebuild drops the old table along with its
    // indexes. Created earlier, they would be lost until the next start.
    s.db.execScript(R"SQL(
CREATE INDEX IF NOT EXISTS personal_disclosures_grantee ON personal_disclosures(grantee_id, created_at);
CREATE INDEX IF NOT EXISTS personal_disclosures_owner ON personal_disclosures(owner_id, created_at);
)SQL");

    s.route("GET", "/me/personal/disclosures", userRoute(Body::None, [](const UserRequest &r) {
        json::array list;
        // The owner also sees shares that were revoked or have run out; expires_at and revoked_at
        // in each object tell them apart.
        for (const DbRow &row : r.server.db.query(
                 std::string("SELECT ") + kColumns + kJoins + " WHERE d.owner_id = ? ORDER BY d.created_at DESC, d.id",
                 {r.user}))
            list.emplace_back(disclosureObject(row));
        r.ctx.json(200, list);
    }));

    // A new share: the picked certifications (with their card photos) or the
    // medical record as they stand now, for one address and 7, 14, 30 or 90
    // days. An address with an account gets a notice.
    s.route("POST", "/me/personal/disclosures", userRoute(Body::Json, [](const UserRequest &r) {
        // The checks down to the snapshot write nothing, so a refused request leaves no trace. The
        // address is trimmed and put in lower case here, and that form is both stored and used to
        // look up the account.
        const std::string kind = memberText(r.body, "kind");
        const std::string audience = memberText(r.body, "audience");
        const std::string email = lower(trimmed(memberText(r.body, "grantee_email")));
        if (kind != "certification" && kind != "medical") {
            r.ctx.error(422, "'kind' must be certification or medical");
            return;
        }
        if (!allowedAudience(audience)) {
            r.ctx.error(422, "'audience' must be instructor, divemaster, school or doctor");
            return;
        }
        if (!plausibleEmail(email)) {
            r.ctx.error(422, "'grantee_email' must be an e-mail address");
            return;
        }
        // Points into the request body and is read again when expires_at is worked out; the check
        // below ensures that it is neither null nor of another kind by then.
        const json::value *days = r.body.if_contains("expires_in_days");
        if (!allowedShareDays(days)) {
            r.ctx.error(422, "'expires_in_days' must be 7, 14, 30 or 90");
            return;
        }
        json::object snapshot;
        if (kind == "certification") {
            const json::value *ids = r.body.if_contains("certification_ids");
            if (!ids || !ids->is_array() || ids->get_array().empty()) {
                r.ctx.error(422, "'certification_ids' must name the certifications to share");
                return;
            }
            // The records are copied in full, not referred to by id, so later edits or the
            // deletion of a card do not change what the grantee reads.
            json::array certifications;
            for (const json::value &id : ids->get_array()) {
                // Each id goes through ownCertification. One that is not a string, is unknown or
                // belongs to another diver refuses the whole request, even if the ids before it
                // were fine.
                const auto certification
                    = id.is_string() ? ownCertification(r.server, r.user, std::string(id.get_string())) : std::nullopt;
                if (!certification) {
                    r.ctx.error(404, "Certification not found");
                    return;
                }
                certifications.emplace_back(*certification);
            }
            snapshot["certifications"] = std::move(certifications);
        } else if (r.body.contains("certification_ids")) {
            // The mere presence of the key is enough for this refusal, even with an empty list or
            // null as its value.
            r.ctx.error(422, "A medical share names no certifications");
            return;
        } else {
            // A diver without a medical record can still share; the snapshot then holds four
            // nulls.
            snapshot["medical"] = medicalObject(r.server, r.user);
        }
        const auto grantee = r.server.db.one("SELECT id FROM users WHERE lower(email) = ?", {email});
        // One reading of the clock serves both times, so the share lasts exactly the days asked
        // for: 7 days make 7 * 24 * 3600 = 604800 seconds between created_at and expires_at.
        const std::int64_t now = r.server.now();
        const std::string id = randomUuid();
        // The share and its notice are stored together, so a failure while adding the notice does
        // not leave a share the grantee was not told about.
        Db::Transaction transaction(r.server.db);
        r.server.db.run("INSERT INTO personal_disclosures(id, owner_id, grantee_id, grantee_email, kind, audience, "
                        "snapshot, expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, r.user, grantee ? DbValue(grantee->text(0)) : DbValue(nullptr), email, kind, audience,
                json::serialize(snapshot), now + days->get_int64() * 24 * 3600, now});
        // No notice goes out when the address has no account, or when divers enter their own. The
        // payload describes the owner, who is the peer from the grantee's side, and disclosure_id
        // leads from the notice to the share.
        if (grantee && grantee->text(0) != r.user) {
            json::object payload = peerPayload(r.server, r.user);
            payload["disclosure_id"] = id;
            const std::string name = displayName(r.server, r.user);
            if (kind == "medical")
                addNotice(r.server, grantee->text(0), "medical_shared", "Medical file shared",
                    name + " shared their medical file.", payload);
            else
                addNotice(r.server, grantee->text(0), "certification_shared", "Certification shared",
                    name + " shared a certification.", payload);
        }
        transaction.commit();
        // Read back through the same columns and joins as the lists, so the owner's name and the
        // masked address are filled in the same way.
        r.ctx.json(201,
            disclosureObject(*r.server.db.one(std::string("SELECT ") + kColumns + kJoins + " WHERE d.id = ?", {id})));
    }));

    s.route("POST", "/me/personal/disclosures/:id/revoke", userRoute(Body::None, [](const UserRequest &r) {
        // Revoking twice keeps the first time: at 100 and again at 200 it stays 100. The second
        // call still matches the row and so answers like the first. The 404 is for an unknown id
        // or a share of another owner. From then on disclosedMediaCondition no longer lets the
        // grantee at the photos.
        const std::int64_t changed = r.server.db.run(
            "UPDATE personal_disclosures SET revoked_at = COALESCE(revoked_at, ?) WHERE id = ? AND owner_id = ?",
            {r.server.now(), r.ctx.params["id"], r.user});
        if (changed == 0) {
            r.ctx.error(404, "Not found");
            return;
        }
        r.ctx.noContent();
    }));

    s.route("GET", "/me/personal/disclosures/incoming", userRoute(Body::None, [](const UserRequest &r) {
        json::array list;
        // Oldest first, unlike the owner's list. Closed and seen shares are included, while
        // openDisclosureChats leaves them out.
        for (const DbRow &row : r.server.db.query(
                 std::string("SELECT ") + kColumns + kJoins + " WHERE d.grantee_id = ? ORDER BY d.created_at, d.id",
                 {r.user}))
            list.emplace_back(disclosureObject(row));
        r.ctx.json(200, list);
    }));

    s.route("POST", "/me/personal/disclosures/:id/seen", userRoute(Body::None, [](const UserRequest &r) {
        // The two times differ on purpose: seen_at keeps the first opening, last_read_at moves
        // with each call. Opened at 100 and 200, a share has 100 and 200. Setting seen_at also
        // takes the share out of the chat list. The match is on the grantee, so owners cannot mark
        // their own share as seen for someone else.
        const std::int64_t changed = r.server.db.run("UPDATE personal_disclosures SET seen_at = COALESCE(seen_at, ?), "
                                                     "last_read_at = ? WHERE id = ? AND grantee_id = ?",
            {r.server.now(), r.server.now(), r.ctx.params["id"], r.user});
        if (changed == 0) {
            r.ctx.error(404, "Not found");
            return;
        }
        r.ctx.noContent();
    }));
}

// Gives the demo account incoming shares in different states: two open ones, one run out and one
// already seen. It writes them once for each demo user.
void seedDemoDisclosures(Server::Impl &server, const std::string &demoUserId)
{
    const std::string mara = ensureSeededDiver(server, kSiteSharingDiver);
    const std::string tobias = ensureSeededDiver(server, kSecondBuddyDiver);
    std::lock_guard lock(server.db.mutex());
    // The user id is part of the key, so a second demo account gets its own shares. The check and
    // the inserts run under the same hold of the mutex, so two calls that both take it do not seed
    // twice.
    const std::string marker = "demo_disclosures_seeded:" + demoUserId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    Db::Transaction transaction(server.db);
    // Belongs to the same transaction as the shares. Written outside it, a failed seed could leave
    // the marker behind and would then be skipped for good.
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    const std::int64_t now = server.now();
    const std::int64_t day = 24 * 3600;

    // Mara shares her medical file as a dive centre would see it, for ten days.
    const json::object medical{{"medical",
        json::object{{"blood_type", "A"}, {"rhesus", "+"}, {"allergies", "Penicilline"}, {"medication", "Geen"}}}};
    // The share is three hours old, and the notice below gets the same time so that the two agree.
    const std::string maraShare = addDisclosure(server, mara, demoUserId, "medical", "school", medical, now - 3 * 3600,
        now + 10 * day, std::nullopt, std::nullopt);
    json::object payload = peerPayload(server, mara);
    payload["disclosure_id"] = maraShare;
    addNotice(server, demoUserId, "medical_shared", "Medical file shared", "Mara Lindqvist shared her medical file.",
        payload, false, now - 3 * 3600);

    // Tobias shares his rescue certificate with both sides of the card.
    const std::string front = insertMedia(server, tobias, "image/png", cardPng(true), "seed", std::string("Front"));
    const std::string back = insertMedia(server, tobias, "image/png", cardPng(false), "seed", std::string("Back"));
    // This card exists only inside the snapshot; no row is added to certifications. That is
    // enough, since grantees are served from the snapshot.
    const json::object certificate{{"certifications",
        json::array{json::object{{"id", randomUuid()}, {"agency", "PADI"}, {"level", "Rescue Diver"},
            {"number", "1612-RX-0482"},
            {"media",
                json::array{json::object{{"id", front}, {"content_type", "image/png"}, {"role", "front"}},
                    json::object{{"id", back}, {"content_type", "image/png"}, {"role", "back"}}}}}}}};
    addDisclosure(server, tobias, demoUserId, "certification", "instructor", certificate, now - 26 * 3600,
        now + 30 * day, std::nullopt, std::nullopt);

    // Two that no longer show: one that ran out, one already seen.
    const json::object old{{"certifications",
        json::array{json::object{
            {"id", randomUuid()}, {"agency", "SSI"}, {"level", "Open Water Diver"}, {"number", "OW-1187"}}}}};
    // Made 40 days ago and closed 10 days ago, so the test on expires_at leaves it out of the chat
    // list.
    addDisclosure(server, tobias, demoUserId, "certification", "divemaster", old, now - 40 * day, now - 10 * day,
        std::nullopt, std::nullopt);
    // Still runs for 20 days, but its seen_at of 7 days ago keeps it out of the chat list. Both
    // remain in the incoming list.
    addDisclosure(server, mara, demoUserId, "certification", "instructor", old, now - 8 * day, now + 20 * day,
        std::nullopt, now - 7 * day);
    transaction.commit();
}

// Fills the demo account's own file and the shares it gave out. The order counts: cards, then
// their photos and links, then the shares, whose snapshots are read from those rows.
void seedDemoDossier(Server::Impl &server, const std::string &demoUserId)
{
    const std::string mara = ensureSeededDiver(server, kSiteSharingDiver);
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_dossier_seeded:" + demoUserId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    // The marker is written with the rows, so a seed that fails is tried again.
    Db::Transaction transaction(server.db);
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    const std::int64_t now = server.now();
    const std::int64_t day = 24 * 3600;

    // DO NOTHING keeps details the account already has, so the seed does not overwrite what
    // somebody entered. The medical record below is treated the same way.
    server.db.run("INSERT INTO personal_details(user_id, address, city, region, country, phone, mobile, height_cm, "
                  "weight_kg, sex, birthday, lenses, fin_size, remarks, updated_at) VALUES (?, 'Havenpark 14', "
                  "'Zierikzee', 'Zeeland', 'NL', '+31 111 412 380', '+31 6 4182 2307', 181.0, 78.0, 'male', "
                  "'1986-04-19', NULL, 'L', NULL, ?) ON CONFLICT(user_id) DO NOTHING",
        {demoUserId, now});
    server.db.run("INSERT INTO medical_details(user_id, blood_type, rhesus, allergies, medication, updated_at) VALUES "
                  "(?, 'A', '+', 'Hooikoorts', NULL, ?) ON CONFLICT(user_id) DO NOTHING",
        {demoUserId, now});

    struct SeedCertification
    {
        const char *agency, *level, *number, *certifiedOn;
        bool primary;
        int sides; // 0 none, 1 front, 2 front and back
        const char *instructor, *instructorNumber;
    };
    const SeedCertification certifications[] = {
        {"PADI", "Open Water Diver", "1705-OW-2291", "2017-06-18", false, 2, "Ruud Verhage", "PADI-212084"},
        {"PADI", "Advanced Open Water Diver", "1808-AO-6630", "2018-08-04", false, 2, "Ruud Verhage", "PADI-212084"},
        {"SSI", "Enriched Air Nitrox", "SSI-EAN-40217", "2019-05-11", false, 1, nullptr, nullptr},
        {"PADI", "Rescue Diver", "2106-RD-1184", "2021-06-26", true, 0, "Ilse de Wit", "PADI-330417"},
    };
    // Collects the new ids in the order of the table above, so the shares further down can pick
    // cards by index.
    std::vector<std::string> ids;
    // The cards are dated 400, 399, 398 and 397 days back, one day apart, which gives them
    // distinct creation times.
    std::int64_t created = now - 400 * day;
    for (const SeedCertification &c : certifications) {
        const std::string id = randomUuid();
        ids.push_back(id);
        // The instructor fields may be null pointers, and a std::string must not be built from
        // one; the test turns them into SQL NULL instead.
        server.db.run("INSERT INTO certifications(id, owner_id, agency, level, number, certified_on, is_primary, "
                      "instructor_name, instructor_number, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, demoUserId, std::string(c.agency), std::string(c.level), std::string(c.number),
                std::string(c.certifiedOn), std::int64_t(c.primary ? 1 : 0),
                c.instructor ? DbValue(std::string(c.instructor)) : DbValue(nullptr),
                c.instructorNumber ? DbValue(std::string(c.instructorNumber)) : DbValue(nullptr), created});
        created += day;
        // Side 0 is the front and side 1 the back, so a card with one side gets just its front and
        // one with none skips the loop.
        for (int side = 0; side < c.sides; ++side) {
            const bool front = side == 0;
            const std::string media = insertMedia(server, demoUserId, "image/png", cardPng(front), "seed",
                std::string(c.level) + (front ? " (front)" : " (back)"));
            // The link is what makes certificationObject find the picture. The side is also the
            // sort_order, which puts the front before the back.
            server.db.run("INSERT INTO media_links(media_id, entity_type, entity_id, role, sort_order) VALUES (?, "
                          "'certification', ?, ?, ?)",
                {media, id, std::string(front ? "front" : "back"), std::int64_t(side)});
        }
    }

    server.db.run(
        "INSERT INTO insurance(id, owner_id, company, number, policy, email, phone, created_at) VALUES (?, ?, "
        "'DAN Europe', 'DAN-EU-2218734', 'Gold', 'mail@daneurope.org', '+39 06 4211 8685', ?)",
        {randomUuid(), demoUserId, now - 300 * day});
    // The two contacts are created a day apart, and the list sorts by that time, so the first one
    // here is also shown first.
    server.db.run("INSERT INTO emergency_contacts(id, owner_id, name, phone, email, address, city, mobile, created_at) "
                  "VALUES (?, ?, 'Anouk Verbeek', '+31 111 412 381', 'anouk.verbeek@example.org', 'Havenpark 14', "
                  "'Zierikzee', '+31 6 2290 7415', ?), (?, ?, 'Pieter Verbeek', '+31 10 466 2093', NULL, NULL, "
                  "'Rotterdam', NULL, ?)",
        {randomUuid(), demoUserId, now - 300 * day, randomUuid(), demoUserId, now - 299 * day});

    // Three shares with Mara as divemaster: one open for fourteen days, one
    // revoked, one that ran out.
    const auto shareWithMara = [&](std::vector<std::string> certificationIds, std::int64_t createdAt,
                                   std::int64_t expiresAt, std::optional<std::int64_t> revokedAt) {
        json::array shared;
        // Takes the snapshot through ownCertification like the share route does, card photos
        // included, so it must run after the links above are in place. The dereference relies on
        // the ids having just been inserted for this user.
        for (const std::string &id : certificationIds)
            shared.emplace_back(*ownCertification(server, demoUserId, id));
        // Stores the address next to the account, as a share made through the route does. The row
        // exists because ensureSeededDiver returned this id.
        const std::string email = server.db.one("SELECT email FROM users WHERE id = ?", {mara})->text(0);
        server.db.run("INSERT INTO personal_disclosures(id, owner_id, grantee_id, grantee_email, kind, audience, "
                      "snapshot, expires_at, revoked_at, created_at) VALUES (?, ?, ?, ?, 'certification', "
                      "'divemaster', ?, ?, ?, ?)",
            {randomUuid(), demoUserId, mara, email, json::serialize(json::object{{"certifications", shared}}),
                expiresAt, orSqlNull(revokedAt), createdAt});
    };
    // Two cards, the second and the fourth of the table: made 2 days ago with 12 left, which is
    // the 14 days a share may last.
    shareWithMara({ids[1], ids[3]}, now - 2 * day, now + 12 * day, std::nullopt);
    // Would run for 10 more days, so it is closed by its revocation 15 days ago alone.
    shareWithMara({ids[0]}, now - 20 * day, now + 10 * day, now - 15 * day);
    // Not revoked; it lasted 30 days and ended 30 days ago.
    shareWithMara({ids[2]}, now - 60 * day, now - 30 * day, std::nullopt);
    // Stands after the last share, so the marker becomes lasting together with the whole file.
    transaction.commit();
}

} // namespace localapi
