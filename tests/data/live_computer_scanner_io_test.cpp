/*
 * Checks IoLiveComputerScanner without a real dive computer, from matching USB ids up to complete
 * runs of outside programs. The scan tests write a small sysfs tree into a temporary directory and
 * compare the hits that are read from it. The run tests share a fixture that writes shell scripts
 * in place of the programs; a started script leaves its arguments and environment in a record
 * directory, and the test reads those files back once the call has ended. A later start overwrites
 * these records, so they have to be checked before the next run.
 */
#include "data/live_computer_scanner_io.h"

#include "api/api_exception.h"
#include "data/computer_usb_ids.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>

#include <signal.h>
#include <unistd.h>

namespace {

// The scripts print this text from between single quotes, so it must not contain a single quote
// itself.
const QByteArray kDump = R"({"format":"kestrovane.libdc/1","dives":[]})";

// Polls a condition for work that finishes in the event loop. qWait keeps that loop running
// between checks, where a plain sleep would block the very signals being waited for. The condition
// is tested before the deadline, so one that already holds returns true at once; a timeout returns
// false and leaves the failure to the caller.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Creates missing parent directories and replaces old content, so a test can rewrite a file in
// place. The ASSERT leaves only this helper: the calling test goes on after a failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A missing file reads the same as an empty one. Where that difference matters, the tests ask
// QFileInfo::exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Puts an environment variable for the length of a test.
class ScopedEnv
{
public:
    // The old state is taken in the initialisers, before the body overwrites the variable.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // An unset variable and an empty one both come back from qgetenv without content, so the
        // separate flag decides whether to put the old value back or to remove the variable.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // here do.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// The outside tool, the helper and the interpreters are small shell scripts
// written into a private application directory. Each records its arguments,
// its LD_LIBRARY_PATH and the mode and path of the file after "--in", then
// answers what the test asks for.
class LiveComputerRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Several tests compare literal English messages, so the language is fixed before each
        // one.
        UiCopy::bind(QStringLiteral("en"));
        ASSERT_TRUE(m_app.isValid() && m_record.isValid() && m_temp.isValid() && m_bin.isValid());
    }

    QString app(const QString &name) const { return m_app.filePath(name); }
    QString record(const QString &name) const { return m_record.filePath(name); }

    // Puts the recording part in front of the given answer, so the records exist even when the
    // answer exits with an error, and the answer decides the exit code. The loop remembers the
    // previous argument: for "--model Perdix --in /tmp/a.bin" it reaches /tmp/a.bin while prev is
    // "--in" and stores it in $in, which the answer may use too. "${LD_LIBRARY_PATH-unset}" writes
    // "unset" only for a missing variable; an empty one stays empty.
    void writeScript(const QString &path, const QByteArray &answer)
    {
        const QByteArray rec = m_record.path().toUtf8();
        QByteArray script = "#!/bin/sh\n"
                            "printf '%s\\n' \"$0\" \"$@\" > '"
            + rec
            + "/args'\n"
              "printf '%s' \"${LD_LIBRARY_PATH-unset}\" > '"
            + rec
            + "/ldpath'\n"
              "in=''; prev=''\n"
              "for a in \"$@\"; do [ \"$prev\" = '--in' ] && in=\"$a\"; prev=\"$a\"; done\n"
              "if [ -n \"$in\" ]; then stat -c %a \"$in\" > '"
            + rec + "/mode'; printf '%s' \"$in\" > '" + rec + "/in'; fi\n" + answer + "\n";
        writeFile(path, script);
        // The file needs the execute bit for its owner, or it could not be started as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the last program started was given: its own path, then its arguments.
    QStringList recordedArgs() const
    {
        // The script writes one argument per line. The last newline is cut off first, as split
        // would otherwise add an empty argument at the end; an argument that holds a newline
        // itself would show up as two.
        QString text = QString::fromUtf8(readFile(record(QStringLiteral("args"))));
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    // The record stays until it is removed, so this tells about the whole test so far and not just
    // the last call.
    bool anythingRan() const { return QFileInfo::exists(record(QStringLiteral("args"))); }

    QStringList tempDumps() const
    {
        // TMPDIR points at this directory during the test, so a dump file left behind by a run
        // shows up here.
        return QDir(m_temp.path()).entryList({QStringLiteral("kestrovane-libdc-*")}, QDir::Files);
    }

    QTemporaryDir m_app;
    QTemporaryDir m_record;
    QTemporaryDir m_temp;
    QTemporaryDir m_bin;
    // The directories must be declared before the members that use their paths. Destruction runs
    // the other way round, so the environment is restored before the directories are deleted.
    ScopedEnv m_tmpdir{"TMPDIR", m_temp.path().toUtf8()};
    // A recognisable old value shows whether a run got the library path unchanged or with
    // something put in front.
    ScopedEnv m_ldPath{"LD_LIBRARY_PATH", "/old/lib"};
    // The USB root does not exist, so devices plugged into the test machine have no influence on
    // these tests.
    IoLiveComputerScanner m_scanner{m_app.path(), QStringLiteral("/nonexistent/usb")};
};

const QString kTool = QStringLiteral("kestrovane-libdc-parse");

// Label and model differ on purpose: "Perdix 2" ends up in the file name of the download, "Perdix"
// in the arguments of the program.
LiveComputerHit perdixHit()
{
    return LiveComputerHit{QStringLiteral("2e6a:0004"), QStringLiteral("Perdix 2"), ComputerLinkKind::usb,
        QStringLiteral("shearwater"), QStringLiteral("Perdix")};
}

} // namespace

TEST(ComputerUsbIds, MatchesBySlugVendorAndModel)
{
    const auto rows = knownUsbDevices();
    // The expected results are row numbers, so a row added to or removed from the table means
    // going over the cases below again.
    ASSERT_EQ(rows.size(), 28u);
    // Turns matches back into row numbers counted from 1, in the order of the matches. Rows
    // already found are skipped: if rows 3 and 4 were equal, the first match would give 3 and the
    // second 4, not 3 twice.
    const auto numbers = [&](const QList<KnownUsbDevice> &matches) {
        QList<int> found;
        for (const KnownUsbDevice &match : matches) {
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i] == match && !found.contains(int(i) + 1)) {
                    found.append(int(i) + 1);
                    break;
                }
            }
        }
        return found;
    };
    const struct
    {
        const char *model;
        int product;
        int vendor;
        const char *brand;
        QList<int> rows;
    } cases[] = {
        {"EON Steel", 0x0030, 0x1493, "Suunto", {6, 7, 8, 9, 10, 12}},
        {"Perdix", 0x0004, 0x2E6A, "shearwater", {1, 3, 4}},
        {"Cobalt", 0x0888, 0x0471, "atomic-aquatics", {27, 28}},
        {"", 0x1234, 0x091E, "Garmin", {13, 14, 15}},
        {"Perdix", 0x0004, 0x2E6A, "suunto", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            numbers(matchKnownUsb(QString::fromUtf8(c.model), c.product, c.vendor, QString::fromUtf8(c.brand))), c.rows)
            << c.model << " " << c.brand;
}

// One tree grows through the whole test, so every scan also meets the devices written earlier and
// has to leave out those of other brands.
TEST(LiveComputerScan, ReadsAWrittenSysfsTree)
{
    QTemporaryDir sysfs;
    // Without a label no product file is written at all, which is a different case from a file
    // that holds only blanks.
    const auto device = [&](const QString &name, const QByteArray &vendor, const QByteArray &product,
                            std::optional<QByteArray> label) {
        writeFile(sysfs.filePath(name + QStringLiteral("/idVendor")), vendor);
        writeFile(sysfs.filePath(name + QStringLiteral("/idProduct")), product);
        if (label)
            writeFile(sysfs.filePath(name + QStringLiteral("/product")), *label);
    };
    IoLiveComputerScanner scanner(QStringLiteral("/nonexistent"), sysfs.path());
    const auto scan = [&](const char *model, const char *brand) {
        return run(scanner.scan(ComputerLinkKind::usb, QString::fromUtf8(model), QString::fromUtf8(brand)));
    };

    // The first two devices carry the same ids and must give a single hit, whether or not the
    // files end in a newline. Device 1-3 has a vendor that is not hexadecimal and usb1 has no
    // idProduct; both are passed over without failing the scan.
    device(QStringLiteral("1-1"), "1493\n", "0030\n", std::nullopt);
    device(QStringLiteral("1-2"), "1493", "0030", QByteArray("Suunto EON Steel Black\n"));
    device(QStringLiteral("1-3"), "zz93\n", "0030\n", std::nullopt);
    writeFile(sysfs.filePath(QStringLiteral("usb1/idVendor")), "1493");
    QList<LiveComputerHit> hits = scan("EON Steel", "Suunto");
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].id, QStringLiteral("1493:0030"));
    // Either of the two equal devices may supply the label, so the test accepts both outcomes.
    EXPECT_TRUE(
        hits[0].label == QStringLiteral("EON Steel") || hits[0].label == QStringLiteral("Suunto EON Steel Black"))
        << hits[0].label.toStdString();
    EXPECT_EQ(hits[0].vendorId, QStringLiteral("Suunto"));
    EXPECT_EQ(hits[0].model, QStringLiteral("EON Steel"));
    EXPECT_EQ(hits[0].kind, ComputerLinkKind::usb);
    // Only 1-1 is left now, which has no product file, so the label falls back to the model that
    // was asked for.
    QDir(sysfs.filePath(QStringLiteral("1-2"))).removeRecursively();
    EXPECT_EQ(scan("EON Steel", "Suunto").at(0).label, QStringLiteral("EON Steel"));

    // The id comes out in lower case although the file says 2E6A. A product text that lacks the
    // model is put in brackets after it, giving "Perdix (Shearwater Serial)"; "Perdix 2" already
    // contains the model and is used as it stands.
    device(QStringLiteral("2-1"), "2E6A\n", "0004\n", QByteArray("Shearwater Serial\n"));
    hits = scan("Perdix", "shearwater");
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].id, QStringLiteral("2e6a:0004"));
    EXPECT_EQ(hits[0].label, QStringLiteral("Perdix (Shearwater Serial)"));
    writeFile(sysfs.filePath(QStringLiteral("2-1/product")), "Perdix 2\n");
    EXPECT_EQ(scan("Perdix", "shearwater").at(0).label, QStringLiteral("Perdix 2"));

    // A product text of blanks counts as none.
    device(QStringLiteral("3-1"), "0471", "0888", QByteArray("  "));
    hits = scan("Cobalt", "atomic-aquatics");
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].label, QStringLiteral("Cobalt"));

    EXPECT_TRUE(scan("Perdix", "garmin").isEmpty());

    // Bluetooth and dump scans read nothing, not even a tree that would fail.
    QDir().mkpath(sysfs.filePath(QStringLiteral("4-1/idVendor")));
    // Here idVendor is a directory, so it exists but cannot be read as a file.
    writeFile(sysfs.filePath(QStringLiteral("4-1/idProduct")), "0001");
    EXPECT_TRUE(run(scanner.scan(ComputerLinkKind::bluetooth, QStringLiteral("Perdix"), QStringLiteral("shearwater")))
                    .isEmpty());
    EXPECT_TRUE(
        run(scanner.scan(ComputerLinkKind::dump, QStringLiteral("Perdix"), QStringLiteral("shearwater"))).isEmpty());
    // The USB scan does reach that entry. An id that cannot be read fails the whole scan, unlike
    // the malformed id of 1-3, which was skipped.
    EXPECT_NE(failureText(scanner.scan(ComputerLinkKind::usb, QStringLiteral("Perdix"), QStringLiteral("shearwater"))),
        QStringLiteral("(no failure)"));

    // A missing sysfs root means no devices and is not an error.
    IoLiveComputerScanner nowhere(QStringLiteral("/nonexistent"), sysfs.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(
        run(nowhere.scan(ComputerLinkKind::usb, QStringLiteral("Perdix"), QStringLiteral("shearwater"))).isEmpty());
}

// Labels are put in lower case, and blanks, slashes and control characters become underscores.
// Dots stay, but without a slash they no longer lead to another directory: "../../.ssh/x" turns
// into ".._.._.ssh_x".
TEST(LiveComputerScan, DownloadNamesStayPlainFileNames)
{
    const struct
    {
        const char *label;
        const char *name;
    } cases[] = {
        {"Perdix 2", "perdix_2.libdc.json"},
        {"EON Steel", "eon_steel.libdc.json"},
        {"../../.ssh/x", ".._.._.ssh_x.libdc.json"},
        {"a\tb\nc", "a_b_c.libdc.json"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IoLiveComputerScanner::downloadFileName(QString::fromUtf8(c.label)), QString::fromUtf8(c.name));
}

// The hint follows messages about a failed open, in Dutch or English. One that already mentions
// udev stays as it is, and so does a message about something else, such as a timeout.
TEST(LiveComputerScan, UsbPermissionHintIsAddedOnce)
{
    const QString hint = UiCopy::t("liveUsbPermissionHint");
    const struct
    {
        const char *message;
        bool hinted;
    } cases[] = {
        {"USB-HID openen mislukt (errno 13)", true},
        {"libdc: Failed to open the USB device", true},
        {"Apparaat openen mislukt", true},
        {"USB-HID openen mislukt: controleer udev", false},
        {"Timeout", false},
    };
    for (const auto &c : cases) {
        const QString message = QString::fromUtf8(c.message);
        const QString enriched = IoLiveComputerScanner::enrichUsbOpenError(message);
        EXPECT_EQ(enriched, c.hinted ? message + u' ' + hint : message) << c.message;
        // Enriching twice must give the same text as enriching once, since a message may pass
        // through here again.
        EXPECT_EQ(IoLiveComputerScanner::enrichUsbOpenError(enriched), enriched) << c.message;
    }
}

TEST_F(LiveComputerRunTest, ToolDownloadEndsWithTheDeviceAndExtendsTheLibraryPath)
{
    writeScript(app(kTool), "printf '%s' '" + kDump + "'");
    QDir().mkpath(app(QStringLiteral("lib")));
    const DownloadedDump dump = run(m_scanner.download(perdixHit()));
    EXPECT_EQ(dump.bytes, kDump);
    EXPECT_EQ(dump.name, QStringLiteral("perdix_2.libdc.json"));
    EXPECT_EQ(recordedArgs(),
        (QStringList{
            app(kTool), "download", "--vendor", "shearwater", "--model", "Perdix", "--device-id", "2e6a:0004"}));
    // The lib directory beside the program goes in front of the old value, separated by a colon,
    // so its libraries are found first.
    EXPECT_EQ(readFile(record(QStringLiteral("ldpath"))), app(QStringLiteral("lib")).toUtf8() + ":/old/lib");

    {
        // With an empty old value no colon may be added: the dynamic loader takes an empty entry
        // in this list as the current directory.
        ScopedEnv empty("LD_LIBRARY_PATH", "");
        run(m_scanner.download(perdixHit()));
        EXPECT_EQ(readFile(record(QStringLiteral("ldpath"))), app(QStringLiteral("lib")).toUtf8());
    }
    // Decoding gets the environment as it is.
    run(m_scanner.decodeDump("raw", QStringLiteral("Perdix"), QStringLiteral("shearwater")));
    EXPECT_EQ(readFile(record(QStringLiteral("ldpath"))), QByteArray("/old/lib"));
    // Without lib/ nothing is added.
    QDir(app(QStringLiteral("lib"))).removeRecursively();
    run(m_scanner.download(perdixHit()));
    EXPECT_EQ(readFile(record(QStringLiteral("ldpath"))), QByteArray("/old/lib"));
}

TEST_F(LiveComputerRunTest, HelperDownloadHasTheDeviceAfterTheModeWord)
{
    // There is no tool in the application directory in this test, so the download falls to
    // libdc-helper.
    writeScript(app(QStringLiteral("libdc-helper")), "printf '%s' '" + kDump + "'");
    QDir().mkpath(app(QStringLiteral("lib")));
    EXPECT_EQ(run(m_scanner.download(perdixHit())).bytes, kDump);
    EXPECT_EQ(recordedArgs(),
        (QStringList{app(QStringLiteral("libdc-helper")), "download", "--device-id", "2e6a:0004", "--vendor",
            "shearwater", "--model", "Perdix"}));
    // The lib directory exists here too, yet the path is unchanged: only a download by the tool
    // extends it.
    EXPECT_EQ(readFile(record(QStringLiteral("ldpath"))), QByteArray("/old/lib"));
}

TEST_F(LiveComputerRunTest, ToolParseHasNoModeWordAndAPrivateTempFileThatGoes)
{
    // The script copies its input while it runs, because the temporary file is gone by the time
    // the call returns.
    writeScript(app(kTool), "cat \"$in\" > '" + m_record.path().toUtf8() + "/content'; printf '%s' '" + kDump + "'");
    EXPECT_EQ(run(m_scanner.decodeDump("raw memory", QStringLiteral("Perdix"), QStringLiteral("shearwater"))), kDump);
    const QString in = QString::fromUtf8(readFile(record(QStringLiteral("in"))));
    // The arguments start right after the program path, without the word "download" or "parse"
    // that other calls have. The temporary path differs per run, so the expected list takes it
    // from the record.
    EXPECT_EQ(recordedArgs(), (QStringList{app(kTool), "--vendor", "shearwater", "--model", "Perdix", "--in", in}));
    EXPECT_EQ(QFileInfo(in).absolutePath(), QFileInfo(m_temp.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(in).fileName().startsWith(QLatin1String("kestrovane-libdc-"))) << in.toStdString();
    EXPECT_TRUE(in.endsWith(QLatin1String(".bin"))) << in.toStdString();
    // Mode 600 lets only the owner read and write the dump.
    EXPECT_EQ(readFile(record(QStringLiteral("mode"))).trimmed(), QByteArray("600"));
    EXPECT_EQ(readFile(record(QStringLiteral("content"))), QByteArray("raw memory"));
    EXPECT_TRUE(tempDumps().isEmpty());

    // A failing program must not leave the file behind either.
    writeScript(app(kTool), "echo 'unknown model' >&2; exit 4");
    EXPECT_EQ(failureText(m_scanner.decodeDump("raw", QStringLiteral("Perdix"), QStringLiteral("shearwater"))),
        QStringLiteral("unknown model"));
    EXPECT_TRUE(QFileInfo::exists(record(QStringLiteral("mode"))));
    EXPECT_TRUE(tempDumps().isEmpty());
}

// Runs one program per case and compares the message that reaches the user. For a download the
// last stderr line with text wins: "opening", "Device busy" and an empty line give "Device busy".
// An error object on the helper's stdout goes before its stderr, and a silent program gets a
// standard text that depends on the program and the call. Exit code 0 without a usable dump is a
// failure as well.
TEST_F(LiveComputerRunTest, FailuresReadAsTheTextsOfTheRun)
{
    const QString hint = UiCopy::t("liveUsbPermissionHint");
    const QString decodeFailed = QStringLiteral("Could not decode the dump. Check brand and model.");
    enum Call { download, decode };
    const struct
    {
        const char *what;
        const char *program;
        Call call;
        QByteArray answer;
        QString message;
    } cases[] = {
        {"last stderr line", "tool", download, "echo 'opening' >&2; echo 'Device busy' >&2; echo '' >&2; exit 2",
            "Device busy"},
        {"stdout of the tool as it is", "tool", download, "printf '%s' '  plain failure  '; exit 3", "plain failure"},
        {"empty output with code 0", "tool", download, "exit 0", "USB-HID download failed."},
        {"udev hint added once", "tool", download, "echo 'USB-HID openen mislukt (errno 13)' >&2; exit 1",
            "USB-HID openen mislukt (errno 13) " + hint},
        {"hint not added twice", "tool", download, "echo 'USB-HID openen mislukt: zie udev' >&2; exit 1",
            "USB-HID openen mislukt: zie udev"},
        {"stdout error of the helper", "helper", download,
            "echo 'noise' >&2; printf '%s' '{\"error\":\"Computer zegt nee\"}'; exit 1", "Computer zegt nee"},
        {"helper stderr", "helper", download, "echo ' stuck ' >&2; exit 1", "stuck"},
        {"helper says nothing", "helper", download, "exit 5",
            "Live reading failed. Check USB permissions (udev/plugdev) or choose a dump file."},
        {"helper gives an empty dump", "helper", download, "exit 0", "The helper returned an empty dump."},
        {"parse gives no dump", "tool", decode, "printf '%s' '{\"format\":\"other\"}'", decodeFailed},
        {"parse gives nothing", "helper", decode, "exit 0", decodeFailed},
        {"parse says why", "tool", decode, "echo ' wrong model ' >&2; exit 0", "wrong model"},
        {"parse error object", "tool", decode, "printf '%s' '{\"error\":\"Onbekend type\"}'; exit 9", "Onbekend type"},
    };
    for (const auto &c : cases) {
        // Both programs are removed first; one left from the previous case could otherwise be
        // picked instead of the one under test.
        QFile::remove(app(kTool));
        QFile::remove(app(QStringLiteral("libdc-helper")));
        // The view compares the characters; two plain char pointers would compare addresses.
        writeScript(app(c.program == QByteArrayView("tool") ? kTool : QStringLiteral("libdc-helper")), c.answer);
        const QString message = c.call == download
            ? failureText(m_scanner.download(perdixHit()))
            : failureText(m_scanner.decodeDump("raw", QStringLiteral("Perdix"), QStringLiteral("shearwater")));
        EXPECT_EQ(message, c.message) << c.what;
    }
    EXPECT_TRUE(tempDumps().isEmpty());
}

TEST_F(LiveComputerRunTest, StartsNothingForADumpOrAnOptionLikeValue)
{
    writeScript(app(kTool), "printf '%s' '" + kDump + "'");
    // A dump is recognised by its content and not by its first bytes: "format" comes last here.
    const QByteArray dump = R"({"dives":[{"samples":[]}],"format":"kestrovane.libdc/1"})";
    // Bytes that already are a dump come back unchanged before model and brand matter, so even
    // "--in" as a model does no harm.
    EXPECT_EQ(run(m_scanner.decodeDump(dump, QStringLiteral("--in"), QStringLiteral("x"))), dump);
    // Raw bytes do need a program, and a value starting with a dash could be read there as an
    // option. The call is refused before anything starts.
    EXPECT_EQ(failureText(m_scanner.decodeDump("raw", QStringLiteral("--in"), QStringLiteral("shearwater"))),
        UiCopy::t("liveDumpDecodeFailed"));
    EXPECT_EQ(failureText(m_scanner.decodeDump("raw", QStringLiteral("Perdix"), QStringLiteral("-x"))),
        UiCopy::t("liveDumpDecodeFailed"));
    LiveComputerHit hit = perdixHit();
    // The device id ends up on the command line too, so the same rule holds for it.
    hit.id = QStringLiteral("--in=/etc/shadow");
    EXPECT_EQ(failureText(m_scanner.download(hit)), UiCopy::t("liveUsbDownloadFailed"));
    hit = perdixHit();
    hit.model = QStringLiteral("--output");
    EXPECT_EQ(failureText(m_scanner.download(hit)), UiCopy::t("liveUsbDownloadFailed"));
    EXPECT_FALSE(anythingRan());
    EXPECT_TRUE(tempDumps().isEmpty());
}

TEST_F(LiveComputerRunTest, HelpersAreTriedInOrderFromTheApplicationDirectoryOnly)
{
    // Interpreters come from PATH; these stand in for them and record how they were called.
    for (const char *interpreter : {"python3", "python"})
        writeScript(m_bin.filePath(QString::fromUtf8(interpreter)), "printf '%s' '" + kDump + "'");
    // The system directories stay on the path because the scripts call stat.
    ScopedEnv path("PATH", m_bin.path().toUtf8() + ":/usr/bin:/bin");
    const QString inHelperDir = app(QStringLiteral("helper/libdc_helper.py"));

    // A helper script in the working directory is never run.
    QTemporaryDir workingDir;
    writeFile(workingDir.filePath(QStringLiteral("helper/libdc_helper.py")), "print('planted')");
    const QString before = QDir::currentPath();
    QDir::setCurrent(workingDir.path());
    const QString noHelper = failureText(m_scanner.download(perdixHit()));
    // The working directory belongs to the whole process, so it is put back before the results are
    // checked.
    QDir::setCurrent(before);
    EXPECT_EQ(noHelper, UiCopy::t("liveNoHelper"));
    EXPECT_EQ(noHelper, QStringLiteral("No libdc-helper found. Put libdc-helper next to the app or choose a dump."));
    EXPECT_FALSE(anythingRan());

    // No "py" on the path: commands 2 and 3 fail to start, python3 runs the copy under helper/.
    writeFile(app(QStringLiteral("libdc_helper.py")), "print('beside')");
    writeFile(inHelperDir, "print('helper dir')");
    EXPECT_EQ(run(m_scanner.decodeDump("raw", QStringLiteral("Perdix"), QStringLiteral("shearwater"))), kDump);
    // The first entry is the path of the interpreter script. It is taken off, so that the rest can
    // be compared as the arguments proper.
    QStringList args = recordedArgs();
    ASSERT_FALSE(args.isEmpty());
    EXPECT_EQ(QFileInfo(args.takeFirst()).fileName(), QStringLiteral("python3"));
    // Only the first six are compared; after them come "--in" and a temporary path that changes
    // per run.
    EXPECT_EQ(args.mid(0, 6), (QStringList{inHelperDir, "parse", "--vendor", "shearwater", "--model", "Perdix"}));

    // With "py" it is the script beside the application, after "-3".
    writeScript(m_bin.filePath(QStringLiteral("py")), "printf '%s' '" + kDump + "'");
    run(m_scanner.download(perdixHit()));
    args = recordedArgs();
    ASSERT_FALSE(args.isEmpty());
    EXPECT_EQ(QFileInfo(args.takeFirst()).fileName(), QStringLiteral("py"));
    EXPECT_EQ(args,
        (QStringList{"-3", app(QStringLiteral("libdc_helper.py")), "download", "--device-id", "2e6a:0004", "--vendor",
            "shearwater", "--model", "Perdix"}));

    // An interpreter that starts but fails ends the search with its own answer.
    writeScript(m_bin.filePath(QStringLiteral("py")), "echo 'SyntaxError' >&2; exit 1");
    // The next command is tried only when one cannot be started. The python3 script would still
    // answer with a good dump, but it is not asked.
    EXPECT_EQ(failureText(m_scanner.download(perdixHit())), QStringLiteral("SyntaxError"));

    // No interpreter at all: the last start error.
    ScopedEnv nothing("PATH", m_record.path().toUtf8());
    // The earlier runs in this test left a record, which would make the last check fail.
    QFile::remove(record(QStringLiteral("args")));
    EXPECT_FALSE(failureText(m_scanner.download(perdixHit())).isEmpty());
    EXPECT_FALSE(anythingRan());
}

TEST_F(LiveComputerRunTest, ACancelledRunLeavesNoProcessAndNoFile)
{
    // The script starts a child of its own and waits for it, so ending just the shell would leave
    // the sleep running.
    writeScript(app(kTool), "echo $$ > '" + m_record.path().toUtf8() + "/pid'; sleep 60 & wait");
    std::optional<QByteArray> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto driver = testsupport::drive(
        m_scanner.decodeDump("raw", QStringLiteral("Perdix"), QStringLiteral("shearwater")), result, error, done, loop);
    // The file may be seen before the number is in it; the newline that echo writes last shows
    // that it is complete.
    ASSERT_TRUE(waitFor([&] { return readFile(record(QStringLiteral("pid"))).endsWith('\n'); }));
    const pid_t pid = pid_t(readFile(record(QStringLiteral("pid"))).trimmed().toLongLong());
    // The number is negated for kill below, and 0 would then address the process group of the test
    // itself.
    ASSERT_GT(pid, 0);
    // The file exists during the run, which gives meaning to the check at the end that it is gone.
    ASSERT_EQ(tempDumps().size(), 1);

    m_scanner.cancel();
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(result);
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), LiveRunCancelled);
    // The script and the sleep it started are gone, with their process group.
    EXPECT_TRUE(waitFor([&] { return ::kill(-pid, 0) != 0 && errno == ESRCH; }));
    EXPECT_TRUE(tempDumps().isEmpty());
}
