// The server's dive answers: lists, details, previews, profiles and the
// records that travel with them. A reader either gives a record or throws;
// a list item read back from what it writes is the same item.

#include "api/dive_detail.h"
#include "api/dive_profile.h"
#include "api/dive_records.h"
#include "api/dive_social_records.h"
#include "api/globe_marker.h"
#include "api/import_records.h"
#include "api/json.h"
#include "api/record_texts.h"
#include "api/signoff_records.h"
#include "api/taxon_hit.h"
#include "fuzz_support.h"

namespace bj = boost::json;

namespace {

template <typename Read> void tryRead(Read read)
{
    try {
        read();
    } catch (const std::exception &) {
        // An unreadable answer fails the call: that is the expected outcome.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = fuzz::bytes(data, size);
    tryRead([&] {
        const DiveListResult list = DiveListResult::fromJson(answer);
        for (const DiveListItem &item : list.items) {
            // What the store writes reads back as the same dive (the party is not stored).
            DiveListItem stored = item;
            stored.party.clear();
            FUZZ_CHECK(DiveListItem::fromJson(stored.toJson()) == stored);
        }
    });
    bj::value value;
    try {
        value = json::parse(answer);
    } catch (const std::exception &) {
        return 0;
    }
    tryRead([&] { DiveHeart::fromJson(value); });
    if (!value.is_object())
        return 0;
    const bj::object &object = value.get_object();
    {
        // Texts read into a record's shared block read as texts of their own.
        json::RecordTexts texts(object);
        for (const auto &entry : object)
            FUZZ_CHECK(texts.textForm(&entry.value()) == json::textForm(&entry.value()));
    }
    tryRead([&] { DiveListResult::fromJson(object); });
    tryRead([&] {
        const DiveListItem item = DiveListItem::fromJson(object);
        FUZZ_CHECK(!json::instantText(item.startedAt).empty());
        if (item.createdAt)
            FUZZ_CHECK(!json::instantText(*item.createdAt).empty());
    });
    tryRead([&] { DiveDetail::fromJson(object); });
    tryRead([&] { DivePreview::fromJson(object); });
    tryRead([&] { DiveProfile::fromJson(object); });
    tryRead([&] { DiveAdoptInvite::fromJson(object); });
    tryRead([&] { DiveSighting::fromJson(object); });
    tryRead([&] { ImportCandidate::fromJson(object); });
    tryRead([&] { ImportJob::fromJson(object); });
    tryRead([&] { DiveComputerVendor::fromJson(object); });
    tryRead([&] { DiveValidation::fromJson(object); });
    tryRead([&] { ValidationPreview::fromJson(object); });
    tryRead([&] { ValidationQr::fromJson(object); });
    tryRead([&] { GlobeMarker::fromJson(object); });
    tryRead([&] { TaxonHit::fromJson(object); });
    return 0;
}
