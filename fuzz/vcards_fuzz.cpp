// iCard files as a diver might pick them: any bytes give a list of named
// cards without a crash, and every card read comes back the same through the
// writer.

#include "contacts/vcard.h"
#include "fuzz_support.h"

namespace {

// The writer turns every line break of a value into one line feed.
std::optional<QString> oneLineFeed(std::optional<QString> value)
{
    if (value) {
        value->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        value->replace(u'\r', u'\n');
    }
    return value;
}

BuddyCard written(BuddyCard card)
{
    for (std::optional<QString> *field : {&card.name, &card.email, &card.phone, &card.phoneWork, &card.address,
             &card.city, &card.country, &card.website, &card.certification, &card.certNumber})
        *field = oneLineFeed(*field);
    return card;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<BuddyCard> cards = parseVCards(vcardTextFromBytes(fuzz::bytes(data, size)));
    for (const BuddyCard &card : cards) {
        FUZZ_CHECK(card.hasName());
        const QList<BuddyCard> again = parseVCards(encodeVCard(card));
        FUZZ_CHECK(again.size() == 1);
        FUZZ_CHECK(written(again.first()) == written(card));
    }
    return 0;
}
