/*
 * Turns a queued write into the JSON object it is stored as, and back again. Reading and writing
 * share one table of kind names; a name the table lacks becomes Unknown, keeps its own text and is
 * written back with that text. On reading, status and error are filled from the JSON first and
 * then overridden for an Unknown operation.
 */
#include "offline/outbox_op.h"

#include "api/json.h"

namespace bj = boost::json;

namespace {

struct KindName
{
    OutboxKind kind;
    const char *name;
};

// Unknown has no row: outboxKindName() gives a null string for it, which is why toJson() writes
// unknownKindName instead.
constexpr KindName kindNames[] = {
    {OutboxKind::CreateDive, "createDive"},
    {OutboxKind::PatchDive, "patchDive"},
    {OutboxKind::UploadMedia, "uploadMedia"},
    {OutboxKind::AttachImport, "attachImport"},
};

bj::value optionalText(const std::optional<QString> &text)
{
    return text ? bj::value(json::toJsonString(*text)) : bj::value(nullptr);
}

} // namespace

QString outboxKindName(OutboxKind kind)
{
    for (const KindName &entry : kindNames) {
        if (entry.kind == kind)
            return QLatin1String(entry.name);
    }
    return QString();
}

QString outboxStatusName(OutboxStatus status)
{
    // Whatever is not Failed is written as pending, matching how fromJson() reads an unfamiliar
    // status.
    return status == OutboxStatus::Failed ? QStringLiteral("failed") : QStringLiteral("pending");
}

QString OutboxOp::unknownOperationText()
{
    return QStringLiteral("unknown operation");
}

OutboxOp OutboxOp::fromJson(const bj::object &json)
{
    OutboxOp op;
    op.id = json::requiredId(json, "id");
    op.diveId = json::requiredId(json, "dive_id");

    // An operation this version cannot name is never turned into another kind
    // (a create would send its payload as a new dive): it stays, failed, unsent.
    const bj::value *kind = json::member(json, "kind");
    op.kind = OutboxKind::Unknown;
    if (kind && kind->is_string()) {
        for (const KindName &entry : kindNames) {
            if (kind->get_string() == entry.name)
                op.kind = entry.kind;
        }
    }
    // A kind that is missing or not a string leaves this name empty.
    if (op.kind == OutboxKind::Unknown)
        op.unknownKindName = kind && kind->is_string() ? json::toQString(kind->get_string()) : QString();

    if (const bj::object *payload = json::optObject(json, "payload"))
        op.payload = *payload;
    op.fileName = json::optString(json, "file_name");
    op.error = json::optString(json, "error");
    op.mediaId = json::optString(json, "media_id");
    const bj::value *status = json::member(json, "status");
    op.status = status && status->is_string() && status->get_string() == "failed" ? OutboxStatus::Failed
                                                                                  : OutboxStatus::Pending;
    const bj::value *created = json::member(json, "created_at");
    op.createdAt = json::jsonDate(created).value_or(QDateTime::currentDateTimeUtc()).toUTC();

    // This has to come after the stored status and error are read, or they would replace it: kind
    // "mergeDive" with status "pending" gives Failed and "unknown operation".
    if (op.kind == OutboxKind::Unknown) {
        op.status = OutboxStatus::Failed;
        op.error = unknownOperationText();
    }
    return op;
}

bj::object OutboxOp::toJson() const
{
    bj::object out;
    // Eight fixed keys plus the optional media_id.
    out.reserve(9);
    out.emplace("id", json::toJsonString(id));
    out.emplace("kind", json::toJsonString(kind == OutboxKind::Unknown ? unknownKindName : outboxKindName(kind)));
    out.emplace("dive_id", json::toJsonString(diveId));
    out.emplace("payload", payload);
    out.emplace("file_name", optionalText(fileName));
    out.emplace("status", json::toJsonString(outboxStatusName(status)));
    out.emplace("error", optionalText(error));
    out.emplace("created_at", json::instantText(createdAt));
    // Left out rather than written as null, unlike file_name and error.
    if (mediaId)
        out.emplace("media_id", json::toJsonString(*mediaId));
    return out;
}
