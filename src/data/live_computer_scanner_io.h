#pragma once

// The desktop's live link: dive computers found over USB through Linux sysfs,
// downloads and raw-dump decoding through the outside tool
// "kestrovane-libdc-parse" beside the executable, or the fallback helper when
// the tool is missing. Programs start from the application directory by
// absolute path (interpreters by name), with an argument list and never a
// shell; their output is kept as bytes.

#include "data/live_computer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// What one run of the tool or the helper answered.
struct LiveRunResult
{
    int code = 0; // exit code
    QString standardError;
    QByteArray standardOutput;
};

class IoLiveComputerScanner : public LiveComputerScanner
{
public:
    // The running executable's directory and the system's USB devices.
    IoLiveComputerScanner();
    // Another application directory (where the tool and the helper live) and
    // another directory standing in for /sys/bus/usb/devices.
    IoLiveComputerScanner(QString applicationDir, QString usbDevicesDir);
    // A run still going is stopped.
    ~IoLiveComputerScanner() override;

    IoLiveComputerScanner(const IoLiveComputerScanner &) = delete;
    IoLiveComputerScanner &operator=(const IoLiveComputerScanner &) = delete;

    QCoro::Task<QList<LiveComputerHit>> scan(ComputerLinkKind kind, QString model, QString brandId) override;
    QCoro::Task<DownloadedDump> download(LiveComputerHit hit) override;
    QCoro::Task<QByteArray> decodeDump(QByteArray bytes, QString model, QString brandId) override;
    // Asks the running program to end (SIGTERM to its process group), and
    // kills it when it has not ended a few seconds later.
    void cancel() override;

    // The known computers among the USB devices, for the chosen model and
    // catalogue brand id. Throws ApiException when a device file that exists
    // cannot be read.
    QList<LiveComputerHit> scanUsbSysfsLinux(const QString &model, const QString &brandId) const;

    const QString &applicationDir() const { return m_applicationDir; }

    // The message of a failed run: the "error" of a JSON object on standard
    // output, else standard error, else the output, else a fixed text.
    static QString helperError(const QByteArray &standardOutput, const QString &standardError);
    // The message with the hint on USB permissions when it tells of a device
    // that could not be opened (and does not mention them already).
    static QString enrichUsbOpenError(const QString &message);
    // The file name of a download: the label with blanks as "_", lower-cased,
    // ".libdc.json"; always one plain file name.
    static QString downloadFileName(const QString &label);

    struct RunControl;

private:
    QString m_applicationDir;
    QString m_usbDevicesDir;
    std::shared_ptr<RunControl> m_control;
};
