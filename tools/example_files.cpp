// Writes the example files of the computer import into the directory given:
// "perdix-three-dives.libdc.json" (a dive computer's dump of three dives) and
// "old-profile.htm" (an old HTM profile export of one dive).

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
        && writeFile(dir.filePath(QStringLiteral("old-profile.htm")), htmProfilePage(42));
    return written ? 0 : 1;
}
