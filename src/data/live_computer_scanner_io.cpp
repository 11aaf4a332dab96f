/*
 * Finds USB dive computers by reading device files, and downloads or decodes dives by running an
 * outside program and collecting its output. download() and decodeDump() clear the cancel flag,
 * then go through runDownloadTool or runParseTool, or through launchHelper's fallbacks when the
 * tool is absent; these paths end in runProgram. A shared RunControl links cancel() to the running
 * process: the flag turns the end of the process into LiveRunCancelled. Other failures surface as
 * ApiException with a text picked by helperError or by the step that failed.
 */
#include "data/live_computer_scanner_io.h"

#include "api/api_exception.h"
#include "api/json.h"
#include "data/computer_usb_ids.h"
#include "l10n/ui_copy.h"

#include <boost/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <optional>

#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;

// Held by both the scanner and the running coroutine through a shared pointer, so it lasts until
// the later of them is gone. It has room for one process, so runs of one scanner must not overlap:
// a second would replace the pointer and clear the flag of the first.
struct IoLiveComputerScanner::RunControl
{
    QPointer<QProcess> process; // the program running now, if any
    bool cancelled = false;
};

namespace {

constexpr auto kKillGrace = 3s;
const QString kToolName = QStringLiteral("kestrovane-libdc-parse");

QString appFile(const QString &applicationDir, const QString &name)
{
    return applicationDir + u'/' + name;
}

// Values that become arguments of the tool; one that starts with "-" would
// read as an option of its own ("--in", "--output").
bool looksLikeOption(const QString &value)
{
    return value.startsWith(u'-');
}

// Signals the program's whole process group: a tool that started children of
// its own takes them with it.
void signalRun(QProcess *process, int signal)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    const qint64 pid = process->processId();
    // A negative pid addresses the group that runProgram's child made with setpgid, whose number
    // is the child's pid. The test for a positive pid matters, as kill with 0 would signal this
    // application's own group. If the group cannot be signalled, for example because it does not
    // exist yet, the process alone is signalled below.
    if (pid > 0 && ::kill(pid_t(-pid), signal) == 0)
        return;
    if (signal == SIGKILL)
        process->kill();
    else
        process->terminate();
}

void stopRun(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    signalRun(process, SIGTERM);
    QPointer<QProcess> guarded(process);
    // The process is the timer's context object, so the timer is dropped with it. A program that
    // ended within the three seconds is not killed, since signalRun checks the state again.
    QTimer::singleShot(kKillGrace, process, [guarded] { signalRun(guarded, SIGKILL); });
}

// Resumes the awaiting coroutine from the event loop once the process's state
// satisfies reached; never from inside QProcess's own signal emission.
class ProcessStateAwaiter
{
public:
    using Reached = bool (*)(QProcess::ProcessState);

    ProcessStateAwaiter(QProcess *process, Reached reached)
        : m_process(process)
        , m_reached(reached)
    { }

    // A state already reached skips the suspension; otherwise a program that had ended before the
    // wait would send no further change to resume on.
    bool await_ready() const { return m_reached(m_process->state()); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        auto done = std::make_shared<bool>(false);
        QProcess *process = m_process;
        const Reached reached = m_reached;
        *connection = QObject::connect(
            process, &QProcess::stateChanged, process,
            [process, reached, handle, connection, done] {
                // Queued calls arrive late, so the handler looks at the state now rather than the
                // one signalled. Starting and ending in quick succession can leave two calls in
                // the queue; done lets the first resume the coroutine and makes the second return,
                // as resuming twice would be undefined behaviour.
                if (*done || !reached(process->state()))
                    return;
                *done = true;
                QObject::disconnect(*connection);
                handle.resume();
            },
            Qt::QueuedConnection);
    }

    void await_resume() const { }

private:
    QProcess *m_process;
    Reached m_reached;
};

// True for Running and NotRunning alike, so a failed start ends the wait too.
bool leftStarting(QProcess::ProcessState state)
{
    return state != QProcess::Starting;
}

bool ended(QProcess::ProcessState state)
{
    return state == QProcess::NotRunning;
}

struct ProcessDeleter
{
    // The coroutine is usually resumed from a handler that runs on this very process, so deleting
    // it directly would destroy an object in the middle of its own event.
    void operator()(QProcess *process) const { process->deleteLater(); }
};

struct ProcessRun
{
    bool started = false;
    QString startError;
    int code = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Starts program with arguments (no shell, stdin closed, its own process
// group) and awaits its end without a time limit.
QCoro::Task<ProcessRun> runProgram(std::shared_ptr<IoLiveComputerScanner::RunControl> control, QString program,
    QStringList arguments, std::optional<QProcessEnvironment> environment)
{
    ProcessRun run;
    // Also stops launchHelper's search: after a cancel during a failed start, the next candidate
    // ends here instead of being launched.
    if (control->cancelled)
        throw LiveRunCancelled();
    std::unique_ptr<QProcess, ProcessDeleter> process(new QProcess());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    if (environment)
        process->setProcessEnvironment(*environment);
    // Runs in the child between fork and exec, where calls that are not async-signal-safe are
    // ruled out; setpgid is allowed. It makes the child the leader of a new group, which signalRun
    // relies on.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    control->process = process.get();
    process->start();

    ProcessStateAwaiter startEnded(process.get(), &leftStarting);
    co_await startEnded;
    // A short program may have ended already and is NotRunning as well, so the error tells a
    // failed start from a finished run.
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        control->process = nullptr;
        run.startError = process->errorString();
        co_return run;
    }
    run.started = true;
    // A cancel that came while the program was starting stops it now.
    if (control->cancelled)
        stopRun(process.get());
    ProcessStateAwaiter finished(process.get(), &ended);
    co_await finished;
    control->process = nullptr;
    // Checked before the output is read, so a cancelled run gives no result even if the program
    // finished with code 0.
    if (control->cancelled)
        throw LiveRunCancelled();
    run.standardOutput = process->readAllStandardOutput();
    run.standardError = process->readAllStandardError();
    // A program killed by a signal has no exit code of its own: it failed.
    run.code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : 1;
    co_return run;
}

struct HelperCommand
{
    QString program;
    QStringList arguments;
    QString script; // the file that must exist for the command to be tried
};

// The fallback helpers, in the order they are tried. Every script lives in the
// application directory: a copy under the working directory would run whatever
// the directory the app was started from holds.
QList<HelperCommand> helperCommands(const QString &applicationDir, const QStringList &arguments)
{
    const QString helperProgram = appFile(applicationDir, QStringLiteral("libdc-helper"));
    const QString besideApp = appFile(applicationDir, QStringLiteral("libdc_helper.py"));
    const QString inHelperDir = appFile(applicationDir, QStringLiteral("helper/libdc_helper.py"));
    return {
        {helperProgram, arguments, helperProgram},
        {QStringLiteral("py"), QStringList{QStringLiteral("-3"), besideApp} + arguments, besideApp},
        {QStringLiteral("py"), QStringList{QStringLiteral("-3"), inHelperDir} + arguments, inHelperDir},
        {QStringLiteral("python3"), QStringList{inHelperDir} + arguments, inHelperDir},
        {QStringLiteral("python"), QStringList{inHelperDir} + arguments, inHelperDir},
    };
}

// Moves on when a script is missing or its program does not start; a helper that starts settles
// the result, even with a failing exit code. With just libdc_helper.py beside the application and
// no py installed, the start error of py is thrown at the end.
QCoro::Task<LiveRunResult> launchHelper(
    std::shared_ptr<IoLiveComputerScanner::RunControl> control, QString applicationDir, QStringList arguments)
{
    std::optional<QString> lastStartError;
    for (const HelperCommand &command : helperCommands(applicationDir, arguments)) {
        if (!QFileInfo(command.script).isFile())
            continue;
        const ProcessRun run = co_await runProgram(control, command.program, command.arguments, std::nullopt);
        if (!run.started) {
            lastStartError = run.startError;
            continue;
        }
        // The helper speaks in the system's encoding; the dump travels as UTF-8.
        LiveRunResult result;
        result.code = run.code;
        result.standardError = QString::fromLocal8Bit(run.standardError);
        result.standardOutput = QString::fromLocal8Bit(run.standardOutput).toUtf8();
        co_return result;
    }
    if (!lastStartError)
        throw ApiException(UiCopy::t("liveNoHelper"));
    throw ApiException(*lastStartError);
}

QString lastNonBlankLine(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    }
    return {};
}

QCoro::Task<LiveRunResult> runDownloadTool(std::shared_ptr<IoLiveComputerScanner::RunControl> control,
    QString applicationDir, QString deviceId, QString model, QString brandId)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString libDir = appFile(applicationDir, QStringLiteral("lib"));
    if (QFileInfo(libDir).isDir()) {
        const QString old = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
        // The application's lib directory goes first so its libraries are found ahead of others.
        // The colon is left out when there was no old value, because the loader takes an empty
        // entry as the current directory.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), old.isEmpty() ? libDir : libDir + u':' + old);
    }
    const QStringList arguments{QStringLiteral("download"), QStringLiteral("--vendor"), brandId,
        QStringLiteral("--model"), model, QStringLiteral("--device-id"), deviceId};
    const ProcessRun run = co_await runProgram(control, appFile(applicationDir, kToolName), arguments, environment);
    if (!run.started)
        throw ApiException(run.startError);
    const QString standardError = QString::fromLocal8Bit(run.standardError);
    if (run.code == 0 && !run.standardOutput.isEmpty())
        co_return LiveRunResult{0, standardError.trimmed(), run.standardOutput};

    // Picks the text to show: the last non-blank line of the error output, else the standard
    // output, else a fixed message. A program that exits with 0 but writes nothing comes here too.
    QString message = lastNonBlankLine(standardError.trimmed());
    if (message.isEmpty())
        message = QString::fromUtf8(run.standardOutput).trimmed();
    if (message.isEmpty())
        message = UiCopy::t("liveUsbDownloadFailed");
    message = IoLiveComputerScanner::enrichUsbOpenError(message);
    const boost::json::object error{{"error", json::toJsonString(message)}};
    // Exit code 0 becomes 1, because download() takes 0 for success. The message travels as an
    // "error" object, the form helperError looks for first.
    co_return LiveRunResult{run.code == 0 ? 1 : run.code, message, json::serialize(error)};
}

QCoro::Task<LiveRunResult> runParseTool(std::shared_ptr<IoLiveComputerScanner::RunControl> control,
    QString applicationDir, QString model, QString path, QString brandId)
{
    const QString tool = appFile(applicationDir, kToolName);
    if (!QFileInfo(tool).isFile()) {
        const QStringList arguments{QStringLiteral("parse"), QStringLiteral("--vendor"), brandId,
            QStringLiteral("--model"), model, QStringLiteral("--in"), path};
        co_return co_await launchHelper(control, applicationDir, arguments);
    }
    // The tool takes the options bare, while the helpers above need the word "parse" ahead of
    // them. A failing exit code is passed on rather than thrown; decodeDump turns it into a
    // message.
    const QStringList arguments{
        QStringLiteral("--vendor"), brandId, QStringLiteral("--model"), model, QStringLiteral("--in"), path};
    const ProcessRun run = co_await runProgram(control, tool, arguments, QProcessEnvironment::systemEnvironment());
    if (!run.started)
        throw ApiException(run.startError);
    co_return LiveRunResult{run.code, QString::fromLocal8Bit(run.standardError), run.standardOutput};
}

// A device file's text, trimmed. A file that exists but cannot be read, or is
// not UTF-8, fails the scan.
QString readDeviceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ApiException(path + QStringLiteral(": ") + file.errorString());
    // Device attributes are a line; a stand-in tree may hold anything.
    const QByteArray bytes = file.read(64 * 1024);
    if (file.error() != QFileDevice::NoError)
        throw ApiException(path + QStringLiteral(": ") + file.errorString());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ApiException(path + QStringLiteral(": not UTF-8 text"));
    return text.trimmed();
}

// Digits are checked by hand because toUInt with base 16 would also take a form such as "0x1493".
// Eight digits fit an unsigned int, and a value above 7fffffff is refused since the result is an
// int. "1493" gives 5267, "0030" gives 48.
std::optional<int> parseUsbId(const QString &text)
{
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || value > uint(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(value);
}

} // namespace

IoLiveComputerScanner::IoLiveComputerScanner()
    : IoLiveComputerScanner(QCoreApplication::applicationDirPath(), QStringLiteral("/sys/bus/usb/devices"))
{ }

IoLiveComputerScanner::IoLiveComputerScanner(QString applicationDir, QString usbDevicesDir)
    : m_applicationDir(std::move(applicationDir))
    , m_usbDevicesDir(std::move(usbDevicesDir))
    , m_control(std::make_shared<RunControl>())
{ }

IoLiveComputerScanner::~IoLiveComputerScanner()
{
    cancel();
}

void IoLiveComputerScanner::cancel()
{
    // The flag goes first, so the coroutine sees it however soon the process ends. It stays set
    // until the next download or decode that gets as far as a run clears it.
    m_control->cancelled = true;
    stopRun(m_control->process);
}

QCoro::Task<QList<LiveComputerHit>> IoLiveComputerScanner::scan(ComputerLinkKind kind, QString model, QString brandId)
{
    if (kind != ComputerLinkKind::usb)
        co_return QList<LiveComputerHit>{};
    co_return scanUsbSysfsLinux(model, brandId);
}

// An id file that cannot be read or is not UTF-8 throws from readDeviceText and loses the hits
// found so far, whereas an id that is no hex number just skips its entry. A missing device
// directory gives an empty list.
QList<LiveComputerHit> IoLiveComputerScanner::scanUsbSysfsLinux(const QString &model, const QString &brandId) const
{
    QList<LiveComputerHit> hits;
    const QDir devices(m_usbDevicesDir);
    if (!devices.exists())
        return hits;
    const QString chosen = model.toLower();
    QSet<QString> seen;
    const QStringList entries
        = devices.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries) {
        const QString path = devices.filePath(entry);
        const QString vendorPath = path + QStringLiteral("/idVendor");
        const QString productPath = path + QStringLiteral("/idProduct");
        // USB interfaces appear in sysfs beside the devices and have no id files of their own, so
        // they drop out here.
        if (!QFileInfo::exists(vendorPath) || !QFileInfo::exists(productPath))
            continue;
        const QString vendorText = readDeviceText(vendorPath);
        const QString productText = readDeviceText(productPath);
        const std::optional<int> vendorId = parseUsbId(vendorText);
        const std::optional<int> productId = parseUsbId(productText);
        if (!vendorId || !productId)
            continue;
        const QList<KnownUsbDevice> rows = matchKnownUsb(model, *productId, *vendorId, brandId);
        if (rows.isEmpty())
            continue;
        // Built from the texts, not the numbers, which keeps leading zeros: "1493:0030" rather
        // than "1493:30". Two connected computers with the same ids make one hit, from the first
        // one found.
        const QString id = vendorText.toLower() + u':' + productText.toLower();
        if (seen.contains(id))
            continue;
        seen.insert(id);

        QString label;
        const QString namePath = path + QStringLiteral("/product");
        if (QFileInfo::exists(namePath))
            label = readDeviceText(namePath);
        if (label.isEmpty())
            label = model;
        // The first row that names the chosen model settles the label: with model "X1", a product
        // text "USB Serial" becomes "X1 (USB Serial)", while "X1 Link" already holds the name and
        // stays. Without such a row the product text is shown unchanged.
        for (const KnownUsbDevice &row : rows) {
            const QString rowModel = row.model ? QString::fromLatin1(row.model).toLower() : QString();
            if (rowModel != chosen)
                continue;
            if (!label.toLower().contains(chosen))
                label = model + QStringLiteral(" (") + label + u')';
            break;
        }
        hits.append(LiveComputerHit{id, label, ComputerLinkKind::usb, brandId, model});
    }
    return hits;
}

QCoro::Task<DownloadedDump> IoLiveComputerScanner::download(LiveComputerHit hit)
{
    if (looksLikeOption(hit.id) || looksLikeOption(hit.vendorId) || looksLikeOption(hit.model))
        throw ApiException(UiCopy::t("liveUsbDownloadFailed"));
    // runProgram throws at once while the flag is set, so a cancel of an earlier run must be
    // cleared before this one starts.
    m_control->cancelled = false;
    // Everything the run needs is copied: the scanner may go before it ends.
    const std::shared_ptr<RunControl> control = m_control;
    const QString applicationDir = m_applicationDir;
    LiveRunResult result;
    // The helpers stand in for a missing tool, not for a failing one: if the tool file exists, its
    // error is final.
    if (!QFileInfo(appFile(applicationDir, kToolName)).isFile()) {
        const QStringList arguments{QStringLiteral("download"), QStringLiteral("--device-id"), hit.id,
            QStringLiteral("--vendor"), hit.vendorId, QStringLiteral("--model"), hit.model};
        result = co_await launchHelper(control, applicationDir, arguments);
    } else {
        result = co_await runDownloadTool(control, applicationDir, hit.id, hit.model, hit.vendorId);
    }
    if (result.code != 0)
        throw ApiException(helperError(result.standardOutput, result.standardError));
    // Reached by a helper that exits with 0 and prints nothing; runDownloadTool has already turned
    // that case into a failure.
    if (result.standardOutput.isEmpty())
        throw ApiException(UiCopy::t("liveHelperEmptyDump"));
    co_return DownloadedDump{result.standardOutput, downloadFileName(hit.label)};
}

QCoro::Task<QByteArray> IoLiveComputerScanner::decodeDump(QByteArray bytes, QString model, QString brandId)
{
    if (looksLikeLibdcJson(bytes))
        co_return bytes;
    if (looksLikeOption(model) || looksLikeOption(brandId))
        throw ApiException(UiCopy::t("liveDumpDecodeFailed"));
    m_control->cancelled = false;
    const std::shared_ptr<RunControl> control = m_control;
    const QString applicationDir = m_applicationDir;

    // A name no other user can guess or plant beforehand: created exclusively,
    // readable by the owner only, removed when this call ends in any way.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kestrovane-libdc-XXXXXX.bin"));
    if (!file.open())
        throw ApiException(file.errorString());
    // The program opens the file by its name, so bytes still in Qt's buffer would be missing
    // without the flush.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Copied before remove(), which can replace the error text.
        const QString error = file.errorString();
        file.remove();
        throw ApiException(error);
    }
    const QString path = file.fileName();
    const LiveRunResult result = co_await runParseTool(control, applicationDir, model, path, brandId);
    file.remove();
    if (result.code != 0)
        throw ApiException(helperError(result.standardOutput, result.standardError));
    // An exit code of 0 is not enough: output without the dump mark fails too, with the program's
    // own error text if it wrote one.
    if (result.standardOutput.isEmpty() || !looksLikeLibdcJson(result.standardOutput)) {
        const QString error = result.standardError.trimmed();
        throw ApiException(error.isEmpty() ? UiCopy::t("liveDumpDecodeFailed") : error);
    }
    co_return result.standardOutput;
}

// Takes the first text available: the "error" of a JSON object on the standard output, the error
// output, the raw standard output, a fixed message. An output of {"error":"no dives"} gives "no
// dives" even when the error output also holds text; malformed JSON falls through to the next
// choice.
QString IoLiveComputerScanner::helperError(const QByteArray &standardOutput, const QString &standardError)
{
    const QString output = QString::fromUtf8(standardOutput).trimmed();
    if (output.startsWith(u'{')) {
        boost::system::error_code ec;
        // Named, because the string view passed to the parser points into it.
        const QByteArray utf8 = output.toUtf8();
        const boost::json::value value
            = boost::json::parse(boost::json::string_view(utf8.constData(), size_t(utf8.size())), ec);
        if (!ec && value.is_object()) {
            if (const boost::json::value *error = value.get_object().if_contains("error"); error && error->is_string())
                return json::toQString(error->get_string());
        }
    }
    const QString error = standardError.trimmed();
    if (!error.isEmpty())
        return error;
    if (!output.isEmpty())
        return output;
    return UiCopy::t("liveReadFailed");
}

// A message that already speaks of udev or write access comes back as it is, so it gets no second
// hint. The text is lower-cased before matching, so phrases listed here must be in lower case:
// "Failed to open the USB device" then gets the hint.
QString IoLiveComputerScanner::enrichUsbOpenError(const QString &message)
{
    const QString lower = message.toLower();
    if (lower.contains(QLatin1String("schrijfrechten")) || lower.contains(QLatin1String("udev"))
        || lower.contains(QLatin1String("fix-usb-access")))
        return message;
    if (lower.contains(QLatin1String("usb-hid openen mislukt"))
        || lower.contains(QLatin1String("failed to open the usb device"))
        || lower.contains(QLatin1String("openen mislukt")))
        return message + u' ' + UiCopy::t("liveUsbPermissionHint");
    return message;
}

// Each replaced character becomes one underscore, and runs are not merged: "X1 (USB Serial)" gives
// "x1_(usb_serial).libdc.json". The 11 extra characters reserved are the length of the suffix.
QString IoLiveComputerScanner::downloadFileName(const QString &label)
{
    QString name;
    name.reserve(label.size() + 11);
    for (const QChar c : label.toLower()) {
        // A product text read from the device names no directory.
        if (c.isSpace() || c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            name.append(u'_');
        else
            name.append(c);
    }
    return name + QStringLiteral(".libdc.json");
}
