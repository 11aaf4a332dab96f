#include "data/settings_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool clearStaleSettingsLock(const QString &settingsFile)
{
    if (settingsFile.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(settingsFile + QStringLiteral(".lock"));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false; // no lock file, or none we may look at
    bool removed = false;
    // A live QLockFile holds this flock: then the write it guards ends soon and
    // the lock is left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        removed = ::unlink(path.constData()) == 0;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return removed;
}
