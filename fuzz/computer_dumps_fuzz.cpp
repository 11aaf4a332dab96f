// Files picked for a dive-computer import: libdivecomputer dumps and HTM
// profile exports. The readers never throw; enrichment keeps the samples and
// the format, and what it wrote has nothing left to add; a converted page reads
// back as a profile with the page's points.

#include "data/kestrovane_htm_profile.h"
#include "data/libdc_profile.h"
#include "data/live_computer.h"
#include "fuzz_support.h"

namespace {

bool samePoints(const std::optional<DiveProfile> &a, const std::optional<DiveProfile> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->points == b->points && a->sampleCount == b->sampleCount && a->events.size() == b->events.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);

    const bool dump = looksLikeLibdcJson(bytes);
    const QByteArray enriched = enrichLibdcDump(bytes);
    if (dump)
        FUZZ_CHECK(looksLikeLibdcJson(enriched));
    if (enriched != bytes) {
        FUZZ_CHECK(enrichLibdcDump(enriched) == enriched);
        for (qint64 index : {0, 1})
            FUZZ_CHECK(samePoints(profileFromLibdcDump(bytes, index), profileFromLibdcDump(enriched, index)));
    } else {
        for (qint64 index : {-1, 0, 1})
            (void)profileFromLibdcDump(bytes, index);
    }

    (void)looksLikeKestrovaneHtmProfile(bytes);
    const std::optional<DiveProfile> page = parseKestrovaneHtmProfile(bytes);
    const std::optional<QByteArray> converted = kestrovaneHtmToLibdcDump(bytes);
    FUZZ_CHECK(page.has_value() == converted.has_value());
    if (converted) {
        FUZZ_CHECK(looksLikeLibdcJson(*converted));
        const std::optional<DiveProfile> back = profileFromLibdcDump(*converted, 0);
        FUZZ_CHECK(back && back->sampleCount == page->points.size());
        FUZZ_CHECK(back->points.size() == std::min(page->points.size(), kLibdcProfileMaxPoints));
    }
    return 0;
}
