// Writes the example files into the directory given: for the computer import
// "perdix-three-dives.libdc.json" (a dive computer's dump of three dives) and
// "old-profile.htm" (an old HTM profile export of one dive); for the buddy
// cards "phone-contacts.vcf" (a phone's export of three contacts).

#include "data/libdc_profile.h"
#include "support/computer_dump_gen.h"

#include <QDir>
#include <QSaveFile>

#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "could not write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// Three contacts as a phone exports them: UTF-8 behind a byte-order mark, CR
// LF line ends, accented names, a folded line and a quoted-printable note.
QByteArray phoneContacts()
{
    const char *text = "\xEF\xBB\xBF"
                       "BEGIN:VCARD\r\n"
                       "VERSION:3.0\r\n"
                       "PRODID:-//Phone//Contacts 17.2//EN\r\n"
                       "N:Álvarez;José;;;\r\n"
                       "FN:José Álvarez\r\n"
                       "item1.EMAIL;type=INTERNET;type=pref:jose.alvarez@example.com\r\n"
                       "TEL;type=CELL;type=VOICE;type=pref:+34 612 345 678\r\n"
                       "item2.ADR;type=HOME;type=pref:;;Calle de la Playa 12\\, 3º;Cartagena;Murcia;30202;E\r\n"
                       " spaña\r\n"
                       "BDAY:1987-03-05\r\n"
                       "TITLE:Divemaster\r\n"
                       "END:VCARD\r\n"
                       "BEGIN:VCARD\r\n"
                       "VERSION:2.1\r\n"
                       "N;CHARSET=UTF-8:Wiśniewski;Łukasz;;;\r\n"
                       "FN;CHARSET=UTF-8:Łukasz Wiśniewski\r\n"
                       "TEL;WORK;VOICE:+48 22 555 01 23\r\n"
                       "EMAIL;INTERNET:lukasz@example.pl\r\n"
                       "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Instruktor nurkowania =E2=80=93 CMAS =\r\n"
                       "=E2=98=85=E2=98=85=E2=98=85\r\n"
                       "END:VCARD\r\n"
                       "BEGIN:VCARD\r\n"
                       "VERSION:3.0\r\n"
                       "N:Lefèvre;Chloé;;;\r\n"
                       "FN:Chloé Lefèvre\r\n"
                       "EMAIL;TYPE=INTERNET:chloe.lefevre@example.fr\r\n"
                       "TEL;TYPE=CELL:+33 6 12 34 56 78\r\n"
                       "ADR;TYPE=HOME:;;12 rue des Plongeurs;Marseille;;13001;FR\r\n"
                       "GENDER:F\r\n"
                       "URL:https://example.fr/chloe\r\n"
                       "END:VCARD\r\n";
    return QByteArray(text);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "could not create %s\n", argv[1]);
        return 1;
    }
    // Three dives of 50 minutes, one sample every two seconds.
    const bool written = writeFile(dir.filePath(QStringLiteral("perdix-three-dives.libdc.json")), computerDump(3, 1500))
        && writeFile(dir.filePath(QStringLiteral("old-profile.htm")), htmProfilePage(42))
        && writeFile(dir.filePath(QStringLiteral("phone-contacts.vcf")), phoneContacts());
    return written ? 0 : 1;
}
