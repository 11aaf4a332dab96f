#include "contacts/vcard.h"

#include "api/logbook_records.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// ---- Writing ----

// Backslash, semicolon, comma and every line break (LF, CR LF or a lone CR)
// as their escapes, in one pass: a CR left in a value would end the line for
// every reader and turn the rest into a property of its own.
QString escape(QStringView value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u';':
            out += QLatin1String("\\;");
            break;
        case u',':
            out += QLatin1String("\\,");
            break;
        case u'\r':
            if (i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
            out += QLatin1String("\\n");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString trimmedText(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

QString genderCode(const std::optional<QString> &sex)
{
    const QString code = trimmedText(sex).toLower();
    if (code == u"man" || code == u"m" || code == u"male")
        return QStringLiteral("M");
    if (code == u"vrouw" || code == u"f" || code == u"female")
        return QStringLiteral("F");
    if (code == u"anders" || code == u"o" || code == u"other")
        return QStringLiteral("O");
    return {};
}

// ---- Reading ----

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= u'9')
        return u - u'0';
    if (u <= u'F')
        return u - u'A' + 10;
    return u - u'a' + 10;
}

// The decoder of a quoted-printable value's bytes by its CHARSET parameter,
// made once per value; without a name (or one Qt does not know), none, and
// each byte is one character.
class ValueCharset
{
public:
    explicit ValueCharset(QStringView name)
        : m_name(name)
    { }

    // One run of "=XX" bytes; bytes that are not valid in the named set are
    // read one character per byte too.
    void append(QString &out, const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        if (!m_name.isEmpty() && !m_decoder) {
            const QByteArray name = m_name.toLatin1();
            m_decoder.emplace(name.constData(), QStringDecoder::Flag::Stateless);
        }
        if (m_decoder && m_decoder->isValid()) {
            m_decoder->resetState();
            const QString decoded = m_decoder->decode(bytes);
            if (!m_decoder->hasError()) {
                out += decoded;
                return;
            }
        }
        out += QString::fromLatin1(bytes);
    }

private:
    QStringView m_name;
    std::optional<QStringDecoder> m_decoder;
};

// Quoted-printable: "=" and two hex digits is a byte, "=" before a line feed
// (a soft break, kept when continuation lines were joined) is dropped, any
// other character stays. Runs of bytes are decoded together, so a letter of
// several UTF-8 bytes survives a soft break between its bytes.
QString quotedPrintable(QStringView value, QStringView charset)
{
    ValueCharset decoder(charset);
    QString out;
    out.reserve(value.size());
    QByteArray run;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'=') {
            if (i + 2 < value.size() && isHex(value[i + 1]) && isHex(value[i + 2])) {
                run += char(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
                i += 2;
                continue;
            }
            if (i + 1 < value.size() && value[i + 1] == u'\n') {
                ++i;
                continue;
            }
        }
        decoder.append(out, run);
        run.clear();
        out += c;
    }
    decoder.append(out, run);
    return out;
}

// Backslash escapes in one pass from left to right: "\n" and "\N" are a line
// feed, "\," "\;" and "\\" the character itself; any other backslash stays.
QString unescape(QStringView value)
{
    if (!value.contains(u'\\'))
        return value.toString();
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value[i + 1];
            if (next == u'n' || next == u'N') {
                out += u'\n';
                ++i;
                continue;
            }
            if (next == u',' || next == u';' || next == u'\\') {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The components of a structured value (N, ADR), cut at semicolons that no
// backslash escapes; the escapes stay for unescape. A value ending in a
// semicolon ends with an empty component.
QList<QStringView> splitSemi(QStringView value)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            ++i;
            continue;
        }
        if (value[i] == u';') {
            parts.append(value.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(value.sliced(start));
    return parts;
}

bool allDigits(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}

// A birthday: eight digits first (yyyymmdd, anything after them ignored), else
// the ISO date before a "T". No year, or a day that does not exist, is none.
std::optional<QDate> parseDay(QStringView raw)
{
    const QStringView value = raw.trimmed();
    if (value.size() >= 8 && allDigits(value.first(8))) {
        const QDate day(value.first(4).toInt(), value.sliced(4, 2).toInt(), value.sliced(6, 2).toInt());
        if (day.isValid())
            return day;
        return std::nullopt;
    }
    const qsizetype t = value.indexOf(u'T');
    const QStringView date = t >= 0 ? value.first(t) : value;
    if (date.size() != 10 || date[4] != u'-' || date[7] != u'-' || !allDigits(date.first(4))
        || !allDigits(date.sliced(5, 2)) || !allDigits(date.sliced(8, 2)))
        return std::nullopt;
    const QDate day(date.first(4).toInt(), date.sliced(5, 2).toInt(), date.sliced(8, 2).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day;
}

std::optional<QString> blank(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

enum class Property {
    Other,
    FullName,
    Name,
    Email,
    Phone,
    Address,
    Url,
    Birthday,
    Gender,
    Cert,
    Title,
    Note,
    CertNumber,
};

char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// Names and parameters are ASCII: compared letter by letter in either case,
// without the Unicode case tables a general compare goes through.
bool sameName(QStringView name, QLatin1StringView upper)
{
    if (name.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (asciiUpper(name[i].unicode()) != char16_t(upper[i].unicode()))
            return false;
    }
    return true;
}

bool containsName(QStringView text, QLatin1StringView upper)
{
    for (qsizetype at = 0; at + upper.size() <= text.size(); ++at) {
        if (asciiUpper(text[at].unicode()) == char16_t(upper[0].unicode())
            && sameName(text.sliced(at, upper.size()), upper))
            return true;
    }
    return false;
}

// Picked by length first: most lines of a phone's export name properties this
// reader does not take, and each is passed over after one or two compares.
Property propertyOf(QStringView name)
{
    switch (name.size()) {
    case 1:
        return sameName(name, QLatin1StringView("N")) ? Property::Name : Property::Other;
    case 2:
        return sameName(name, QLatin1StringView("FN")) ? Property::FullName : Property::Other;
    case 3:
        if (sameName(name, QLatin1StringView("TEL")))
            return Property::Phone;
        if (sameName(name, QLatin1StringView("ADR")))
            return Property::Address;
        return sameName(name, QLatin1StringView("URL")) ? Property::Url : Property::Other;
    case 4:
        if (sameName(name, QLatin1StringView("BDAY")))
            return Property::Birthday;
        return sameName(name, QLatin1StringView("NOTE")) ? Property::Note : Property::Other;
    case 5:
        if (sameName(name, QLatin1StringView("EMAIL")))
            return Property::Email;
        return sameName(name, QLatin1StringView("TITLE")) ? Property::Title : Property::Other;
    case 6:
        return sameName(name, QLatin1StringView("GENDER")) ? Property::Gender : Property::Other;
    case 17:
        return sameName(name, QLatin1StringView("X-KESTROVANE-CERT")) ? Property::Cert : Property::Other;
    case 24:
        return sameName(name, QLatin1StringView("X-KESTROVANE-CERT-NUMBER")) ? Property::CertNumber : Property::Other;
    default:
        return Property::Other;
    }
}

// What the lines of one card have given so far.
struct CardBuilder
{
    std::optional<QString> fullName;
    std::optional<QString> family;
    std::optional<QString> given;
    BuddyCard card;

    void take(QStringView line);
    BuddyCard finish() const;
};

void CardBuilder::take(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0)
        return;
    QStringView head = line.first(colon);
    const QStringView raw = line.sliced(colon + 1);

    // The group prefix some address books write ("item1.EMAIL"); any other
    // group names a property this reader does not know.
    const qsizetype dot = head.indexOf(u'.');
    if (dot >= 4 && sameName(head.first(4), QLatin1StringView("ITEM")))
        head = head.sliced(dot + 1);

    const qsizetype semi = head.indexOf(u';');
    const Property property = propertyOf(semi >= 0 ? head.first(semi) : head);
    if (property == Property::Other)
        return;

    // vCard 3.0 reads TYPE as a set: every value counts, whether repeated
    // ("TEL;type=WORK;type=VOICE"), listed ("TYPE=WORK,VOICE") or written
    // bare as vCard 2.1 does ("TEL;WORK;VOICE").
    bool work = false;
    const auto takeTypes = [&work](QStringView values) {
        values = values.trimmed();
        if (values.size() >= 2 && values.front() == u'"' && values.back() == u'"')
            values = values.sliced(1, values.size() - 2);
        for (QStringView value : values.split(u',')) {
            if (sameName(value.trimmed(), QLatin1StringView("WORK")))
                work = true;
        }
    };
    QStringView charset;
    bool quoted = false;
    if (semi >= 0) {
        QStringView rest = head.sliced(semi + 1);
        // As an ENCODING value or a bare parameter; the property's own name
        // never holds it.
        quoted = containsName(rest, QLatin1StringView("QUOTED-PRINTABLE"));
        while (true) {
            const qsizetype next = rest.indexOf(u';');
            const QStringView piece = next >= 0 ? rest.first(next) : rest;
            const qsizetype equals = piece.indexOf(u'=');
            if (equals > 0) {
                const QStringView name = piece.first(equals);
                if (sameName(name, QLatin1StringView("TYPE")))
                    takeTypes(piece.sliced(equals + 1));
                else if (sameName(name, QLatin1StringView("CHARSET")))
                    charset = piece.sliced(equals + 1);
            } else if (equals < 0) {
                takeTypes(piece);
            }
            if (next < 0)
                break;
            rest = rest.sliced(next + 1);
        }
    }

    QString decodedStore;
    QStringView value = raw;
    if (quoted) {
        decodedStore = quotedPrintable(raw, charset);
        value = decodedStore;
    }
    value = value.trimmed();

    switch (property) {
    case Property::FullName:
        fullName = unescape(value);
        break;
    case Property::Name: {
        const QList<QStringView> parts = splitSemi(value);
        family = unescape(parts.value(0));
        given = parts.size() > 1 ? std::optional<QString>(unescape(parts[1])) : std::nullopt;
        break;
    }
    case Property::Email:
        if (!card.email)
            card.email = unescape(value);
        break;
    case Property::Phone: {
        std::optional<QString> &field = work ? card.phoneWork : card.phone;
        if (!field)
            field = unescape(value);
        break;
    }
    case Property::Address: {
        const QList<QStringView> parts = splitSemi(value);
        if (parts.size() >= 3 && !card.address)
            card.address = unescape(parts[2]);
        if (parts.size() >= 4 && !card.city)
            card.city = unescape(parts[3]);
        if (parts.size() >= 7 && !card.country)
            card.country = unescape(parts[6]);
        break;
    }
    case Property::Url:
        if (!card.website)
            card.website = unescape(value);
        break;
    case Property::Birthday:
        if (!card.birthday)
            card.birthday = parseDay(unescape(value));
        break;
    case Property::Gender:
        if (!card.sex) {
            const QString code = unescape(value).trimmed().toUpper();
            if (code == u"M")
                card.sex = QStringLiteral("Man");
            else if (code == u"F")
                card.sex = QStringLiteral("Vrouw");
            else if (code == u"O")
                card.sex = QStringLiteral("Anders");
        }
        break;
    case Property::Cert:
        card.certification = unescape(value);
        break;
    case Property::Title:
        if (!card.certification)
            card.certification = unescape(value);
        break;
    case Property::Note:
        if (!card.certification) {
            const QString note = unescape(value);
            if (note.size() <= 80 && !note.trimmed().isEmpty())
                card.certification = note.trimmed();
        }
        break;
    case Property::CertNumber:
        card.certNumber = unescape(value);
        break;
    case Property::Other:
        break;
    }
}

BuddyCard CardBuilder::finish() const
{
    BuddyCard out;
    if (const std::optional<QString> full = blank(fullName)) {
        out.name = full;
    } else {
        QStringList parts;
        if (const std::optional<QString> first = blank(given))
            parts << *first;
        if (const std::optional<QString> last = blank(family))
            parts << *last;
        if (!parts.isEmpty())
            out.name = parts.join(u' ');
    }
    out.email = blank(card.email);
    out.phone = blank(card.phone);
    out.phoneWork = blank(card.phoneWork);
    out.address = blank(card.address);
    out.city = blank(card.city);
    out.country = blank(card.country);
    out.website = blank(card.website);
    out.certification = blank(card.certification);
    out.certNumber = blank(card.certNumber);
    out.birthday = card.birthday;
    out.sex = card.sex;
    return out;
}

bool isQuotedPrintable(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    return colon > 0 && containsName(line.first(colon), QLatin1StringView("QUOTED-PRINTABLE"));
}

// Reads the unfolded lines in order; a card runs from BEGIN to END.
class CardReader
{
public:
    void line(QStringView raw)
    {
        QStringView text = raw;
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        const bool begin = sameName(text, QLatin1StringView("BEGIN:VCARD"));
        const bool end = sameName(text, QLatin1StringView("END:VCARD"));
        if (m_joining) {
            // A quoted-printable value continues after a soft break: the next
            // line is part of it, unless the card ends or a new one starts.
            if (!begin && !end) {
                m_joined += u'\n';
                m_joined += text;
                if (!m_joined.endsWith(u'='))
                    flushJoined();
                return;
            }
            flushJoined();
        }
        if (begin) {
            m_builder = CardBuilder{};
            m_open = true;
            return;
        }
        if (end) {
            if (m_open) {
                BuddyCard card = m_builder.finish();
                if (card.hasName())
                    m_cards.append(std::move(card));
            }
            m_open = false;
            return;
        }
        if (!m_open || text.isEmpty())
            return;
        if (text.endsWith(u'=') && isQuotedPrintable(text)) {
            m_joined = text.toString();
            m_joining = true;
            return;
        }
        m_builder.take(text);
    }

    QList<BuddyCard> finish()
    {
        if (m_joining)
            flushJoined();
        return std::move(m_cards);
    }

private:
    void flushJoined()
    {
        m_joining = false;
        m_builder.take(m_joined);
        m_joined.clear();
    }

    CardBuilder m_builder;
    bool m_open = false;
    bool m_joining = false;
    QString m_joined;
    QList<BuddyCard> m_cards;
};

} // namespace

QString encodeVCard(const BuddyCard &card)
{
    const QString name = trimmedText(card.name);
    QString family;
    QString given = name;
    const QStringList words = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.size() >= 2) {
        family = words.last();
        given = words.first(words.size() - 1).join(u' ');
    }

    QString out;
    const auto line = [&out](QStringView text) {
        out += text;
        out += u'\n';
    };
    const auto optionalLine = [&line](QStringView prefix, const std::optional<QString> &value) {
        const QString text = trimmedText(value);
        if (!text.isEmpty())
            line(prefix.toString() + escape(text));
    };
    line(u"BEGIN:VCARD");
    line(u"VERSION:3.0");
    line(u"PRODID:-//Kestrovane//iCard//NL");
    line(QStringLiteral("FN:") + escape(name));
    line(QStringLiteral("N:") + escape(family) + u';' + escape(given) + QStringLiteral(";;;"));
    optionalLine(u"EMAIL;TYPE=INTERNET:", card.email);
    optionalLine(u"TEL;TYPE=CELL:", card.phone);
    optionalLine(u"TEL;TYPE=WORK:", card.phoneWork);
    const QString street = trimmedText(card.address);
    const QString place = trimmedText(card.city);
    const QString country = trimmedText(card.country);
    if (!street.isEmpty() || !place.isEmpty() || !country.isEmpty())
        line(QStringLiteral("ADR;TYPE=HOME:;;") + escape(street) + u';' + escape(place) + QStringLiteral(";;;")
            + escape(country));
    optionalLine(u"URL:", card.website);
    if (card.birthday && card.birthday->isValid())
        line(QStringLiteral("BDAY:%1-%2-%3")
                 .arg(card.birthday->year(), 4, 10, QLatin1Char('0'))
                 .arg(card.birthday->month(), 2, 10, QLatin1Char('0'))
                 .arg(card.birthday->day(), 2, 10, QLatin1Char('0')));
    const QString gender = genderCode(card.sex);
    if (!gender.isEmpty())
        line(QStringLiteral("GENDER:") + gender);
    optionalLine(u"X-KESTROVANE-CERT:", card.certification);
    optionalLine(u"TITLE:", card.certification);
    optionalLine(u"X-KESTROVANE-CERT-NUMBER:", card.certNumber);
    line(u"END:VCARD");
    return out;
}

QList<BuddyCard> parseVCards(const QString &text)
{
    CardReader reader;
    // One pass over the text: CR LF and a lone CR end a line like LF, and a
    // line that begins with a blank or a tab continues the one before it
    // without that character.
    QString folded; // the current line once a continuation was appended to it
    QStringView current;
    bool haveLine = false;
    bool isFolded = false;
    const auto flush = [&] {
        if (haveLine)
            reader.line(isFolded ? QStringView(folded) : current);
        haveLine = false;
        isFolded = false;
    };
    const QStringView all(text);
    qsizetype start = 0;
    // The next LF and the next CR at or after start, each searched again only
    // once passed, so the text is searched once for each.
    qsizetype nextLf = all.indexOf(u'\n');
    qsizetype nextCr = all.indexOf(u'\r');
    while (start <= all.size()) {
        if (nextLf >= 0 && nextLf < start)
            nextLf = all.indexOf(u'\n', start);
        if (nextCr >= 0 && nextCr < start)
            nextCr = all.indexOf(u'\r', start);
        qsizetype end = all.size();
        if (nextLf >= 0)
            end = nextLf;
        if (nextCr >= 0 && nextCr < end)
            end = nextCr;
        const QStringView piece = all.sliced(start, end - start);
        if (haveLine && !piece.isEmpty() && (piece[0] == u' ' || piece[0] == u'\t')) {
            if (!isFolded) {
                folded = current.toString();
                isFolded = true;
            }
            folded += piece.sliced(1);
        } else {
            flush();
            current = piece;
            haveLine = true;
        }
        if (end >= all.size())
            break;
        start = end + 1;
        if (all[end] == u'\r' && start < all.size() && all[start] == u'\n')
            ++start;
    }
    flush();
    return reader.finish();
}

namespace {

// One card's bytes (or what lies before the first): UTF-8 when valid, else
// one character per byte.
void appendCardText(QString &text, QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (utf8.hasError())
        text += QString::fromLatin1(bytes);
    else
        text += decoded;
}

bool beginsCard(QByteArrayView line)
{
    static constexpr QByteArrayView begin("BEGIN:VCARD");
    return line.size() >= begin.size() && line.first(begin.size()).compare(begin, Qt::CaseInsensitive) == 0;
}

} // namespace

QString vcardTextFromBytes(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // The character set is chosen per card: an address book merged from
    // several programs holds a Latin-1 card among UTF-8 ones, and one such
    // card must not turn every other name into "JosÃ©". A card's line
    // "BEGIN:VCARD" is ASCII in both, so the cards are found in the bytes.
    QString text;
    text.reserve(view.size());
    qsizetype cardStart = 0;
    for (qsizetype at = 0; at < view.size(); ++at) {
        const char c = view[at];
        if (c != '\n' && c != '\r')
            continue;
        const qsizetype next = at + 1;
        if (next < view.size() && beginsCard(view.sliced(next))) {
            appendCardText(text, view.sliced(cardStart, next - cardStart));
            cardStart = next;
        }
    }
    appendCardText(text, view.sliced(cardStart));
    return text;
}

BuddyCard buddyCardFromFiche(const BuddyFiche &fiche)
{
    BuddyCard card;
    card.name = fiche.name;
    card.email = fiche.email;
    card.phone = fiche.phone;
    card.phoneWork = fiche.phoneWork;
    card.address = fiche.address;
    card.city = fiche.city;
    card.country = fiche.country;
    card.website = fiche.website;
    card.certification = fiche.certification;
    card.certNumber = fiche.certNumber;
    card.birthday = fiche.birthday;
    card.sex = fiche.sex;
    return card;
}

bool operator==(const BuddyCard &a, const BuddyCard &b)
{
    return a.name == b.name && a.email == b.email && a.phone == b.phone && a.phoneWork == b.phoneWork
        && a.address == b.address && a.city == b.city && a.country == b.country && a.website == b.website
        && a.certification == b.certification && a.certNumber == b.certNumber && a.birthday == b.birthday
        && a.sex == b.sex;
}
