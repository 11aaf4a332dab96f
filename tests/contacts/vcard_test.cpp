// The iCard writer's exact bytes, the reader against the cards of phones and
// mail programs, the character sets of files, and writer and reader held
// against each other over generated cards.

#include "contacts/vcard.h"

#include "api/logbook_records.h"
#include "support/qt_print.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

// Holds encodeVCard to fixed text, parseVCards to tables of hand-written input, and both to each
// other by reading back generated cards. Bytes of a file first pass through vcardTextFromBytes,
// which settles the character set, and the resulting text goes to parseVCards. Cards are mostly
// compared as whole BuddyCard values, so a field filled by mistake fails a test just as a missing
// one does. The printer here lets gtest show such a mismatch by field.
void PrintTo(const BuddyCard &card, std::ostream *out)
{
    // A field without a value is left out, while an empty one prints as email="". The two compare
    // as different, so the output has to tell them apart.
    const auto field = [out](const char *name, const std::optional<QString> &value) {
        if (value)
            *out << name << "=\"" << value->toStdString() << "\" ";
    };
    field("name", card.name);
    field("email", card.email);
    field("phone", card.phone);
    field("phoneWork", card.phoneWork);
    field("address", card.address);
    field("city", card.city);
    field("country", card.country);
    field("website", card.website);
    field("certification", card.certification);
    field("certNumber", card.certNumber);
    if (card.birthday)
        *out << "birthday=" << card.birthday->toString(Qt::ISODate).toStdString() << ' ';
    field("sex", card.sex);
}

namespace {

std::optional<QString> u8(const char *text)
{
    // The result is always a present value: u8("") is an empty string, not nullopt. Expected cards
    // leave a field out when it must be absent.
    return QString::fromUtf8(text);
}

// One card around the given property lines.
QString wrapped(const char *lines)
{
    // The line break after the last property is added here, so callers separate lines with \n but
    // do not end with one.
    return QStringLiteral("BEGIN:VCARD\nVERSION:3.0\n") + QString::fromUtf8(lines) + QStringLiteral("\nEND:VCARD\n");
}

} // namespace

TEST(EncodeVCard, WritesEveryLineInOrderWithItsEscapes)
{
    BuddyCard card;
    // Blanks at the ends go, but FN keeps the double blanks inside. N is built from the words: the
    // last, "Vries", becomes the family name and the others are joined by single blanks to "Anna
    // Maria de".
    card.name = u8("  Anna  Maria de  Vries ");
    card.email = u8(" anna@example.nl ");
    card.phone = u8("+31 6 1234");
    card.phoneWork = u8("020-555");
    // Holds all four characters that need an escape: backslash, semicolon, comma and line break.
    // An unescaped semicolon would push the rest of the street into the next component of ADR,
    // where the city belongs.
    card.address = u8("Dijk 1\\a;b,c\nd");
    card.city = u8("Zierikzee");
    card.country = u8("NL");
    card.website = u8("example.nl/anna");
    // A year below 1000 is padded to four digits, so 987 is written as 0987.
    card.birthday = QDate(987, 3, 5);
    card.sex = u8(" Man ");
    // The certification is written twice, under the application's own property and as TITLE. When
    // reading, the own property wins over TITLE, whichever comes first.
    card.certification = u8("CMAS ***, nitrox");
    card.certNumber = u8("NL;42");

    const char *golden = "BEGIN:VCARD\n"
                         "VERSION:3.0\n"
                         "PRODID:-//Kestrovane//iCard//NL\n"
                         "FN:Anna  Maria de  Vries\n"
                         "N:Vries;Anna Maria de;;;\n"
                         "EMAIL;TYPE=INTERNET:anna@example.nl\n"
                         "TEL;TYPE=CELL:+31 6 1234\n"
                         "TEL;TYPE=WORK:020-555\n"
                         "ADR;TYPE=HOME:;;Dijk 1\\\\a\\;b\\,c\\nd;Zierikzee;;;NL\n"
                         "URL:example.nl/anna\n"
                         "BDAY:0987-03-05\n"
                         "GENDER:M\n"
                         "X-KESTROVANE-CERT:CMAS ***\\, nitrox\n"
                         "TITLE:CMAS ***\\, nitrox\n"
                         "X-KESTROVANE-CERT-NUMBER:NL\\;42\n"
                         "END:VCARD\n";
    EXPECT_EQ(encodeVCard(card), QString::fromUtf8(golden));
}

TEST(EncodeVCard, AnEmptyCardHasOnlyTheFixedLines)
{
    EXPECT_EQ(encodeVCard(BuddyCard{}),
        QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Kestrovane//iCard//NL\nFN:\nN:;;;;\nEND:VCARD\n"));
    // A value of blanks only counts as absent and gives no line. FN and N are the exception: they
    // stay, with nothing in them.
    BuddyCard blanks;
    blanks.name = u8("   ");
    blanks.email = u8(" ");
    blanks.address = u8(" ");
    blanks.sex = u8("");
    EXPECT_EQ(encodeVCard(blanks), encodeVCard(BuddyCard{}));
}

TEST(EncodeVCard, SplitsTheNameAndCodesTheSex)
{
    // A single word is the given name and leaves the family name empty. Words are split at any
    // white space, so "a\tb  c" gives family name "c" and given name "a b", while FN keeps the
    // tab. The sex is recognised as a Dutch or English word or as a letter, in either case.
    const struct
    {
        const char *name;
        const char *sex;
        const char *nameLines;
        const char *genderLine;
    } cases[] = {
        {"Ann", "man", "FN:Ann\nN:;Ann;;;\n", "GENDER:M\n"},
        {"Ann Lee", "F", "FN:Ann Lee\nN:Lee;Ann;;;\n", "GENDER:F\n"},
        {"Łukasz 佐藤", "other", "FN:Łukasz 佐藤\nN:佐藤;Łukasz;;;\n", "GENDER:O\n"},
        {"a\tb  c", "Vrouw", "FN:a\tb  c\nN:c;a b;;;\n", "GENDER:F\n"},
        {"Ann", "x", "FN:Ann\nN:;Ann;;;\n", nullptr},
        {"Ann", "", "FN:Ann\nN:;Ann;;;\n", nullptr},
    };
    for (const auto &c : cases) {
        BuddyCard card;
        card.name = u8(c.name);
        card.sex = u8(c.sex);
        const QString text = encodeVCard(card);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.nameLines))) << c.name;
        // An unknown or empty sex leaves out the whole GENDER line, so the property's name itself
        // must not occur in the text.
        if (c.genderLine)
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.genderLine))) << c.sex;
        else
            EXPECT_FALSE(text.contains(QStringLiteral("GENDER"))) << c.sex;
    }
}

TEST(EncodeVCard, EveryLineBreakInAValueIsEscaped)
{
    // A carriage return left in a value would end the line for any reader
    // and make what follows a property of its own.
    BuddyCard card;
    card.name = u8("Ann\rEMAIL:evil@example.com");
    // Each kind of line break becomes one escaped \n. The pair \r\n counts as one break, so a\r\nb
    // gives a\nb and not two breaks in a row.
    card.address = u8("a\r\nb\rc\nd");
    const QString text = encodeVCard(card);
    EXPECT_FALSE(text.contains(u'\r'));
    EXPECT_TRUE(text.contains(QStringLiteral("FN:Ann\\nEMAIL:evil@example.com\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(";;a\\nb\\nc\\nd;;;;\n")));
    // Reading the text back shows that the EMAIL part stayed inside the name and did not become a
    // property.
    const QList<BuddyCard> back = parseVCards(text);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].email, std::nullopt);
}

TEST(ParseVCards, ReadsThePropertiesAsPhonesAndMailProgramsWriteThem)
{
    // A NOTE serves as certification only up to 80 characters. The two lengths sit on either side
    // of that limit: 80 is taken over, 81 is ignored.
    const QString note80(80, u'n');
    const QString note81(81, u'n');
    // Which line wins differs by property. For EMAIL and URL the first counts, and an empty first
    // EMAIL still blocks a later one. For BDAY and GENDER it is the first that can be understood,
    // so --0305, which has no year, gives way to 2001-12-31. For the certificate number the last
    // counts. A TEL marked WORK fills phoneWork, any other fills phone, and the first of each kind
    // stays.
    const struct
    {
        // Continuation lines lose exactly one leading blank or tab, so "Ann\n Lee" reads as AnnLee
        // and a second blank is kept. In quoted-printable text a = at the line's end joins the
        // lines before the bytes are decoded: =C3 and =A9 stand on different lines yet form one é.
        // A byte that is not valid UTF-8, such as a lone =E9, is read as Latin-1 even under
        // CHARSET=UTF-8, and =ZZ stays as written.
        QString text;
        // Fields not named here are nullopt, so each case also checks that the reader fills
        // nothing else.
        BuddyCard card;
    } cases[] = {
        {wrapped("N:Lee;Ann;;;\nFN:Ann B. Lee"), {.name = u8("Ann B. Lee")}},
        {wrapped("N:Lee;Ann;;;"), {.name = u8("Ann Lee")}},
        {wrapped("N:Lee\nFN:   "), {.name = u8("Lee")}},
        {wrapped("FN:x\nTEL;TYPE=cell,WORK:222\nTEL;TYPE=CELL:333\nTEL:444"),
            {.name = u8("x"), .phone = u8("333"), .phoneWork = u8("222")}},
        // TYPE is a set: every value counts, repeated, listed or bare.
        {wrapped("FN:x\nTEL;WORK:111\nTEL;type=work:222"), {.name = u8("x"), .phoneWork = u8("111")}},
        {wrapped("FN:x\nTEL;type=WORK;type=VOICE:111\nTEL;type=CELL;type=VOICE:222"),
            {.name = u8("x"), .phone = u8("222"), .phoneWork = u8("111")}},
        {wrapped("FN:x\nTEL;WORK;VOICE:111\nTEL;VOICE;CELL:222"),
            {.name = u8("x"), .phone = u8("222"), .phoneWork = u8("111")}},
        {wrapped("FN:x\nTEL;TYPE=\"voice,work\":111\nTEL;TYPE=HOMEWORK:222"),
            {.name = u8("x"), .phone = u8("222"), .phoneWork = u8("111")}},
        {wrapped("FN:x\nitem1.EMAIL;type=INTERNET:a@example.com\nEMAIL:b@example.com"),
            {.name = u8("x"), .email = u8("a@example.com")}},
        {wrapped("FN:x\nITEM2.EMAIL:c@example.com"), {.name = u8("x"), .email = u8("c@example.com")}},
        {wrapped("FN:x\nhome.EMAIL:d@example.com"), {.name = u8("x")}},
        {wrapped("FN:x\nEMAIL:\nEMAIL:e@example.com"), {.name = u8("x")}},
        {wrapped("FN:x\nBDAY:19870305"), {.name = u8("x"), .birthday = QDate(1987, 3, 5)}},
        {wrapped("FN:x\nBDAY:1987-03-05"), {.name = u8("x"), .birthday = QDate(1987, 3, 5)}},
        {wrapped("FN:x\nBDAY:1987-03-05T10:00:00Z"), {.name = u8("x"), .birthday = QDate(1987, 3, 5)}},
        {wrapped("FN:x\nBDAY:--0305"), {.name = u8("x")}},
        {wrapped("FN:x\nBDAY:--0305\nBDAY:2001-12-31"), {.name = u8("x"), .birthday = QDate(2001, 12, 31)}},
        {wrapped("FN:x\nGENDER:f"), {.name = u8("x"), .sex = u8("Vrouw")}},
        {wrapped("FN:x\nGENDER:x\nGENDER:M\nGENDER:O"), {.name = u8("x"), .sex = u8("Man")}},
        {wrapped("FN:x\nGENDER: o "), {.name = u8("x"), .sex = u8("Anders")}},
        {wrapped(("FN:x\nNOTE:" + note80.toStdString()).c_str()), {.name = u8("x"), .certification = note80}},
        {wrapped(("FN:x\nNOTE:" + note81.toStdString()).c_str()), {.name = u8("x")}},
        {wrapped("FN:x\nNOTE:   "), {.name = u8("x")}},
        {wrapped("FN:x\nTITLE:Divemaster\nNOTE:Rescue"), {.name = u8("x"), .certification = u8("Divemaster")}},
        {wrapped("FN:x\nNOTE:Rescue\nTITLE:Divemaster"), {.name = u8("x"), .certification = u8("Rescue")}},
        {wrapped("FN:x\nTITLE:Divemaster\nNOTE:Rescue\nX-KESTROVANE-CERT:CMAS **"),
            {.name = u8("x"), .certification = u8("CMAS **")}},
        {wrapped("FN:x\nx-kestrovane-cert:CMAS **\nTITLE:Divemaster"),
            {.name = u8("x"), .certification = u8("CMAS **")}},
        {wrapped("FN:x\nX-KESTROVANE-CERT-NUMBER:1\nX-KESTROVANE-CERT-NUMBER:2"),
            {.name = u8("x"), .certNumber = u8("2")}},
        {wrapped("FN:x\nNOTE;ENCODING=QUOTED-PRINTABLE:Caf=E9"), {.name = u8("x"), .certification = u8("Café")}},
        {wrapped("FN:x\nNOTE;QUOTED-PRINTABLE:a=ZZb=4"), {.name = u8("x"), .certification = u8("a=ZZb=4")}},
        {wrapped("FN:x\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9"),
            {.name = u8("x"), .certification = u8("Café")}},
        {wrapped("FN:x\nNOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Caf=E9"),
            {.name = u8("x"), .certification = u8("Café")}},
        {wrapped("FN:x\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=E9"),
            {.name = u8("x"), .certification = u8("Café")}},
        {wrapped("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=\n=A9 =C3=81lva=\nrez\nNOTE:after"),
            {.name = u8("José Álvarez"), .certification = u8("after")}},
        {wrapped("FN:Ann\n Lee"), {.name = u8("AnnLee")}},
        {wrapped("FN:Ann\n  Lee\n\tB."), {.name = u8("Ann LeeB.")}},
        {QStringLiteral("BEGIN:VCARD\r\nFN:Ann\r\n Lee\r\nEMAIL:a@example.com\rEND:VCARD\r"),
            {.name = u8("AnnLee"), .email = u8("a@example.com")}},
        {QStringLiteral("begin:vcard\nfn:Ann\nend:vcard"), {.name = u8("Ann")}},
        {wrapped("FN:x\nADR:;;Dijk 1;Zierikzee"), {.name = u8("x"), .address = u8("Dijk 1"), .city = u8("Zierikzee")}},
        // Each component comes from the first line that has it, even when empty there.
        {wrapped("FN:x\nADR;TYPE=HOME:;;;Goes\nADR:;;Dijk 1;Zierikzee;;;NL"),
            {.name = u8("x"), .city = u8("Goes"), .country = u8("NL")}},
        // A semicolon or a backslash and "n" in a component are the
        // component's own characters once escaped.
        {wrapped("FN:C:\\\\new\nADR:;;Dijk\\; achter 1;Goes\\, Zld;;;NL"),
            {.name = u8("C:\\new"), .address = u8("Dijk; achter 1"), .city = u8("Goes, Zld"), .country = u8("NL")}},
        {wrapped("FN:Ann\\nLee\\x\nN:a\\;b;c"), {.name = u8("Ann\nLee\\x")}},
        {wrapped("N:Lee\\;Ho;Ann"), {.name = u8("Ann Lee;Ho")}},
        {wrapped("FN:x\nURL:https://example.com/a\\,b\nURL:https://other.example"),
            {.name = u8("x"), .website = u8("https://example.com/a,b")}},
    };
    for (const auto &c : cases) {
        const QList<BuddyCard> cards = parseVCards(c.text);
        // Stops the test when the count is wrong, because cards[0] below needs a card to be there.
        ASSERT_EQ(cards.size(), 1) << c.text.toStdString();
        EXPECT_EQ(cards[0], c.card) << c.text.toStdString();
    }
}

TEST(ParseVCards, KeepsNamedCardsOnlyInFileOrder)
{
    // A card counts once it has a name and its END line. A new BEGIN drops a card that is still
    // open, so "Lost" disappears and "Kept" remains. Lines outside a card and a surplus END are
    // passed over. Blanks after BEGIN or END are accepted, but a blank before BEGIN means no card
    // is opened.
    const struct
    {
        const char *text;
        QStringList names;
    } cases[] = {
        {"BEGIN:VCARD\nFN:One\nEND:VCARD\nBEGIN:VCARD\nEMAIL:a@b\nEND:VCARD\nBEGIN:VCARD\nN:Three;;;;\nEND:VCARD\n",
            {"One", "Three"}},
        {"BEGIN:VCARD\nFN: \nN:;;;;\nEND:VCARD\n", {}},
        {" BEGIN:VCARD\nFN:Ann\nEND:VCARD\n", {}},
        {"BEGIN:VCARD\nFN:Lost\nBEGIN:VCARD\nFN:Kept\nEND:VCARD\n", {"Kept"}},
        {"BEGIN:VCARD\nFN:No end\n", {}},
        {"FN:Outside\nEND:VCARD\nBEGIN:VCARD  \nFN:Ann\nEND:VCARD\t\nEND:VCARD\n", {"Ann"}},
        {"BEGIN:VCARD\nFN\n:Ann\nFN:\nEND:VCARD\n", {}},
        {"", {}},
        // A soft break at a value's end does not swallow the card's end.
        {"BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:Ann=\nEND:VCARD\nBEGIN:VCARD\nFN:Bo\nEND:VCARD\n", {"Ann=", "Bo"}},
    };
    for (const auto &c : cases) {
        // Comparing the whole list of names checks the order and the dropped cards in one step.
        QStringList names;
        for (const BuddyCard &card : parseVCards(QString::fromUtf8(c.text)))
            names << card.name.value_or(QString());
        EXPECT_EQ(names, c.names) << c.text;
    }
}

TEST(ParseVCards, ReadsFilesInUtf8AndInLatin1)
{
    // The UTF-8 byte order mark. Left in the text it would stand before the first BEGIN:VCARD, and
    // that card would not be recognised.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray three = "BEGIN:VCARD\r\nFN:José Álvarez\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nFN:Łukasz\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nFN:佐藤\r\nEND:VCARD\r\n";
    const struct
    {
        // The byte E9 followed by a line break is not valid UTF-8, so that card is read as
        // Latin-1, where E9 is é. A byte order mark at the start does not change this. In the last
        // row René is Latin-1 while the cards around it stay UTF-8, so the choice cannot be made
        // once for the whole file.
        QByteArray bytes;
        QStringList names;
    } cases[] = {
        {bom + three, {QStringLiteral("José Álvarez"), QStringLiteral("Łukasz"), QStringLiteral("佐藤")}},
        {three, {QStringLiteral("José Álvarez"), QStringLiteral("Łukasz"), QStringLiteral("佐藤")}},
        {QByteArray("BEGIN:VCARD\nFN:Jos\xE9\nEND:VCARD\n"), {QStringLiteral("José")}},
        {bom + QByteArray("BEGIN:VCARD\nFN:Jos\xE9\nEND:VCARD\n"), {QStringLiteral("José")}},
        // Each card in its own character set.
        {three + QByteArray("BEGIN:VCARD\r\nFN:Ren\xE9\r\nEND:VCARD\r\nbegin:vcard\nFN:Zo\xC3\xAB\nEND:VCARD\n"),
            {QStringLiteral("José Álvarez"), QStringLiteral("Łukasz"), QStringLiteral("佐藤"), QStringLiteral("René"),
                QStringLiteral("Zoë")}},
    };
    for (const auto &c : cases) {
        QStringList names;
        for (const BuddyCard &card : parseVCards(vcardTextFromBytes(c.bytes)))
            names << card.name.value_or(QString());
        EXPECT_EQ(names, c.names) << c.bytes.toStdString();
    }

    // What earlier versions wrote: one byte per character.
    BuddyCard old;
    // All characters in this card exist in Latin-1, so toLatin1() below loses nothing. A name such
    // as Łukasz could not be used here, since Ł has no Latin-1 byte.
    old.name = u8("José Ñúñez");
    old.address = u8("Große Straße 5; hinten");
    old.city = u8("Zürich");
    old.certification = u8("Moniteur fédéral");
    old.sex = u8("Vrouw");
    const QList<BuddyCard> back = parseVCards(vcardTextFromBytes(encodeVCard(old).toLatin1()));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0], old);
}

TEST(ParseVCards, ReadsBackWhatTheWriterWrote)
{
    // No name is blank or has blanks at its ends: the writer trims them and the reader drops a
    // card without a name, so such a name could not come back equal. The runs of blanks in "Ann
    // de   Lee" survive because the reader prefers FN to N.
    const char *names[] = {"José Álvarez", "Łukasz", "佐藤 花子", "Ann  de   Lee", "Ünal Öztürk-Şahin", "Ὀδυσσεύς",
        "a;b,c\\d", "C:\\new folder"};
    // These values go wrong when escapes are undone in the wrong order. "\\n" is a backslash and
    // the letter n, written as two backslashes and n, and must not come back as a line break.
    // "end\\" puts a backslash right before the semicolon that closes an ADR component, and "x;;y"
    // must stay within one component.
    const char *texts[] = {"Dijk 1", "Rue de l'Église 3; app. 2", "a,b", "C:\\new", "line one\nline two", "\\", "end\\",
        "\\n", "Straße", "東京都", "x;;y", "🐠 reef"};
    // These are the words the reader gives for M, F and O. Another spelling, such as "man", would
    // be written but come back as "Man" and fail the comparison.
    const char *sexes[] = {"Man", "Vrouw", "Anders"};
    // The fixed seed gives the same cards on every run, so a failure can be repeated.
    QRandomGenerator random(83);
    const auto pick
        = [&random](const auto &list) { return QString::fromUtf8(list[random.bounded(int(std::size(list)))]); };
    const auto maybe = [&](const auto &list) -> std::optional<QString> {
        // About one field in five stays absent, which also tests that the reader adds nothing for
        // a missing line.
        if (random.bounded(5) == 0)
            return std::nullopt;
        return pick(list);
    };
    for (int i = 0; i < 400; ++i) {
        BuddyCard card;
        // The name uses pick and not maybe, because a card without a name would be dropped and the
        // size check below would fail.
        card.name = pick(names);
        card.email = maybe(texts);
        card.phone = maybe(texts);
        card.phoneWork = maybe(texts);
        card.address = maybe(texts);
        card.city = maybe(texts);
        card.country = maybe(texts);
        card.website = maybe(texts);
        card.certification = maybe(texts);
        card.certNumber = maybe(texts);
        // Years run from 1000 to 2099. Days stop at 28, so every drawn date exists, also in
        // February.
        if (random.bounded(4) != 0)
            card.birthday = QDate(1000 + random.bounded(1100), 1 + random.bounded(12), 1 + random.bounded(28));
        if (random.bounded(4) != 0)
            card.sex = pick(sexes);
        const QString text = encodeVCard(card);
        const QList<BuddyCard> back = parseVCards(vcardTextFromBytes(text.toUtf8()));
        // The written text is printed on failure, since the generated card is not visible in the
        // source.
        ASSERT_EQ(back.size(), 1) << text.toStdString();
        EXPECT_EQ(back[0], card) << text.toStdString();
    }
}

TEST(ParseVCards, HostileInputEndsQuickly)
{
    // Each of these would take quadratic time or never end with a careless
    // reader; together they stay a few megabytes of work.
    QString endless;
    // None of these cards is closed. Each BEGIN drops the one before it, so the whole input yields
    // no card.
    for (int i = 0; i < 10000; ++i)
        endless += QStringLiteral("BEGIN:VCARD\nFN:x\n");
    // Every line ends in a soft break, so the name runs on over 10000 lines until END:VCARD closes
    // the card. Copying the whole value again for each joined line would make the work quadratic.
    QString softBreaks = QStringLiteral("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:a=\n");
    for (int i = 0; i < 10000; ++i)
        softBreaks += QStringLiteral("=ZZ=\n");
    softBreaks += QStringLiteral("END:VCARD\n");
    const QString inputs[] = {
        QStringLiteral("BEGIN:VCARD\nFN:") + QString(1 << 20, u'a') + QStringLiteral("\nEND:VCARD\n"),
        QStringLiteral("BEGIN:VCARD\nFN:a\nNOTE;QUOTED-PRINTABLE:") + QString(1 << 20, u'=')
            + QStringLiteral("\nEND:VCARD"),
        QStringLiteral("BEGIN:VCARD\nFN:") + QString(1 << 20, u' ') + QStringLiteral("\nEND:VCARD\n"),
        QString(1 << 20, u'\r'),
        QString(1 << 20, QChar(0)),
        QStringLiteral("BEGIN:VCARD\n") + QString(1 << 20, u'\n') + QStringLiteral("FN:a\n") + QString(1 << 19, u' '),
        endless,
        softBreaks,
    };
    // Three inputs give a card: the name of a million letters, the name "a" followed by a NOTE
    // full of equals signs, and the soft breaks. The others have a blank name, no card at all or
    // no END.
    qsizetype named = 0;
    for (const QString &input : inputs)
        named += parseVCards(input).size();
    EXPECT_EQ(named, 3);
}

TEST(BuddyCardFromFiche, CopiesTheContactDataAsTheyAre)
{
    BuddyFiche fiche;
    // The id, the agency and the linked user have no place in a BuddyCard. They are set to show
    // that they do not end up in another field.
    fiche.id = QStringLiteral("b1");
    // The blanks around the name must survive the copy; trimming happens only when encodeVCard
    // writes the card.
    fiche.name = QStringLiteral(" Tobias Reyes ");
    fiche.email = QStringLiteral("tobias@example.com");
    fiche.phone = QStringLiteral("1");
    fiche.phoneWork = QStringLiteral("2");
    fiche.certification = QStringLiteral("AOWD");
    fiche.certNumber = QStringLiteral("3");
    fiche.professionalAgency = QStringLiteral("PADI");
    fiche.address = QStringLiteral("Dijk 1");
    fiche.city = QStringLiteral("Goes");
    fiche.country = QStringLiteral("NL");
    // An empty website is copied as a present, empty value and does not become nullopt.
    fiche.website = QStringLiteral("");
    fiche.birthday = QDate(1990, 1, 2);
    fiche.sex = QStringLiteral("Man");
    fiche.linkedUserId = QStringLiteral("u1");
    const BuddyCard expected{.name = u8(" Tobias Reyes "),
        .email = u8("tobias@example.com"),
        .phone = u8("1"),
        .phoneWork = u8("2"),
        .address = u8("Dijk 1"),
        .city = u8("Goes"),
        .country = u8("NL"),
        .website = u8(""),
        .certification = u8("AOWD"),
        .certNumber = u8("3"),
        .birthday = QDate(1990, 1, 2),
        .sex = u8("Man")};
    EXPECT_EQ(buddyCardFromFiche(fiche), expected);
}
