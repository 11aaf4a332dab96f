// Reading a phone's contact export: 5,000 cards, about 5 MB of UTF-8 with
// folded lines and quoted-printable notes, from the file's bytes to the named
// cards. The anchor is the least any reader does with those bytes in the same
// run: QString::fromUtf8 of them, split into lines. The ratio is to stay at
// most 4.

#include "contacts/vcard.h"
#include "interleaved_ratio.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <random>

namespace {

constexpr int kCards = 5000;

// Every card has the same set of properties and only the values vary, so the size grows linearly
// with kCards. The result is UTF-8, in which the accented and CJK names take more bytes than
// characters.
QByteArray phoneExport()
{
    // The fixed seed, with plain modulo instead of a library distribution, picks the same names on
    // every run, so results stay comparable.
    std::mt19937 random(83);
    const QStringList given{QStringLiteral("José"), QStringLiteral("Łukasz"), QStringLiteral("Anna"),
        QStringLiteral("Søren"), QStringLiteral("花子"), QStringLiteral("Zoë")};
    const QStringList family{QStringLiteral("Álvarez"), QStringLiteral("Nowak"), QStringLiteral("de Vries"),
        QStringLiteral("Øster"), QStringLiteral("佐藤"), QStringLiteral("Müller")};
    const QString note = QStringLiteral(
        "Dived together on the house reef in Dahab; prefers the early boat, carries a spare mask and a "
        "reel. Allergic to nothing, calm under stress, logs every dive and likes drift dives in the Red Sea. ");
    QString text;
    // Room for about 1,100 UTF-16 units a card, so the appends below need not keep regrowing a
    // string of millions of characters.
    text.reserve(kCards * 1100);
    for (int i = 0; i < kCards; ++i) {
        const QString first = given[qsizetype(random() % given.size())];
        const QString last = family[qsizetype(random() % family.size())];
        text += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//Contacts//EN\r\n");
        text += QStringLiteral("N:%1;%2;;;\r\nFN:%2 %1\r\n").arg(last, first);
        text += QStringLiteral("item1.EMAIL;type=INTERNET;type=pref:%1.%2@example.com\r\n").arg(i).arg(first);
        text += QStringLiteral("TEL;type=CELL;type=VOICE;type=pref:+31 6 %1\r\n").arg(10000000 + i);
        text += QStringLiteral("TEL;type=WORK;type=VOICE:+31 20 %1\r\n").arg(5000000 + i);
        // The backslash keeps the comma inside the street, while bare semicolons separate the
        // address parts.
        text += QStringLiteral("item2.ADR;type=HOME;type=pref:;;Dorpsstraat %1\\, achterhuis;Zierikzee;Zeeland;4301 "
                               "AB;Nederland\r\n")
                    .arg(i % 300);
        // Month stays within 01 to 09 and day within 10 to 19, so each date is valid: card 0 gives
        // 1950-01-10, card 4999 gives 1999-05-19.
        text += QStringLiteral("BDAY:19%1-0%2-1%3\r\n").arg(50 + i % 50).arg(1 + i % 9).arg(i % 10);
        // A long note, folded at 75 characters as phones write it.
        const QString longNote = QStringLiteral("X-ABLABEL:") + note + note;
        // Continuation lines are one space plus up to 74 characters, 75 in all. The space marks
        // the fold and is not part of the text, so words may be cut anywhere.
        for (qsizetype at = 0; at < longNote.size(); at += 74)
            text += (at == 0 ? QString() : QStringLiteral(" ")) + longNote.mid(at, 74) + QStringLiteral("\r\n");
        // Here a trailing "=" continues the line, with no leading space on the next one, and one
        // character spans several escapes: =C3=A9 is é.
        text += QStringLiteral("NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Brevet CMAS =E2=98=85=E2=98=85 en "
                               "nitrox, duikt sinds 2009 in Zeeland=\r\n=C3=A9n de Rode Zee\r\n");
        text += QStringLiteral("URL:https://example.com/divers/%1\r\nEND:VCARD\r\n").arg(i);
    }
    return text.toUtf8();
}

void BM_ParseVCardsPhoneExport(benchmark::State &state)
{
    // Built before measuring starts, so generating the export does not count for either side.
    const QByteArray bytes = phoneExport();
    qsizetype cards = 0;
    const auto anchor = [&bytes] {
        const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
        benchmark::DoNotOptimize(lines.size());
    };
    // Decoding the bytes is part of the work, as it is in the anchor. The count leaves through the
    // captured reference, so the counter shows the last run's cards.
    const auto work = [&bytes, &cards] {
        const QList<BuddyCard> read = parseVCards(vcardTextFromBytes(bytes));
        cards = read.size();
        benchmark::DoNotOptimize(cards);
    };
    bench::measureAgainstAnchor(state, 1, anchor, work);
    state.counters["cards"] = double(cards);
    state.counters["megabytes"] = double(bytes.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_ParseVCardsPhoneExport)->Unit(benchmark::kMillisecond);
