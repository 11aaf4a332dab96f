#pragma once

// The live link to a dive computer: how the import sheet finds computers,
// downloads their dives and decodes a raw dump file. The desktop's
// implementation (data/live_computer_scanner_io.h) reads Linux sysfs and
// starts the outside tool; the sheet only sees this interface.

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

// How a computer is reached.
enum class ComputerLinkKind {
    usb,
    bluetooth, // this desktop build finds nothing over Bluetooth
    dump, // no live link: a dump file the diver picks
};

// One computer found by a scan.
struct LiveComputerHit
{
    QString id; // "1493:0030": the sysfs vendor and product texts, lower-cased
    QString label; // what the diver sees
    ComputerLinkKind kind = ComputerLinkKind::usb;
    QString vendorId; // the catalogue brand id the scan was asked for
    QString model; // the catalogue model the scan was asked for

    friend bool operator==(const LiveComputerHit &, const LiveComputerHit &) = default;
};

// The dives of a computer as downloaded, with a file name for them.
struct DownloadedDump
{
    QByteArray bytes;
    QString name;
};

// Thrown by a run that was cancelled: the diver asked for it, so there is no
// failure to show.
class LiveRunCancelled : public std::runtime_error
{
public:
    LiveRunCancelled()
        : std::runtime_error("the dive-computer run was cancelled")
    { }
};

// Every operation fails with an ApiException whose message is the text to show.
class LiveComputerScanner
{
public:
    virtual ~LiveComputerScanner() = default;

    virtual QCoro::Task<QList<LiveComputerHit>> scan(ComputerLinkKind kind, QString model, QString brandId) = 0;
    virtual QCoro::Task<DownloadedDump> download(LiveComputerHit hit) = 0;
    // The bytes as a dump (data/libdc_profile.h): a dump as it is, anything
    // else decoded by the outside tool.
    virtual QCoro::Task<QByteArray> decodeDump(QByteArray bytes, QString model, QString brandId) = 0;
    // Stops a download or decode that is running; it then fails with
    // LiveRunCancelled. Does nothing when nothing runs.
    virtual void cancel() { }
};

// The platform's scanner; every opener of the import sheet makes a new one.
std::unique_ptr<LiveComputerScanner> createLiveComputerScanner();

// Whether the bytes are a dump: a UTF-8 JSON object whose "format" is exactly
// "kestrovane.libdc/1".
bool looksLikeLibdcJson(const QByteArray &bytes);
