/*
 * Runs the reader of Diving Log SQL dumps against picture files made on disk and checks which
 * pictures it attaches to which dive. Each test first puts files into a temporary folder, then
 * builds dump text whose paths name them, and passes both to readDivingLogLocalMedia. The result
 * maps a dive's index, not its database ID, to its photos, and counts the pictures that were named
 * but not usable. One test also hands a found photo on to readLocalImportPhoto, the later step
 * that loads the bytes.
 */
#include "data/divinglog_local_media.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Twelve bytes of each kind of picture, then padding to the size asked.
QByteArray picture(const char *kind, qint64 size = 64)
{
    QByteArray head;
    // The heads hold NUL bytes, so each is built with its length of 12; without it the text would
    // end at the first NUL. An unknown kind leaves the head empty and gives only zeros.
    if (qstrcmp(kind, "png") == 0)
        head = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\r", 12);
    else if (qstrcmp(kind, "jpeg") == 0)
        head = QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01", 12);
    else if (qstrcmp(kind, "webp") == 0)
        head = QByteArray("RIFF\x10\0\0\0WEBP", 12);
    else if (qstrcmp(kind, "gif") == 0)
        head = QByteArray("GIF89a\x01\0\x01\0\0\0", 12);
    else if (qstrcmp(kind, "bmp") == 0)
        head = QByteArray("BM\x3e\0\0\0\0\0\0\0\x3e\0", 12);
    // This also cuts: a size of 11 drops the last byte of the head, which is how a file too short
    // to be recognised is made. A negative size gives an empty array.
    head.resize(std::max<qint64>(size, 0), '\0');
    return head.left(size);
}

// Every test gets a fixture of its own and with it a new empty folder, so files of one test cannot
// be found by another. QTemporaryDir removes the folder when the fixture is destroyed.
class DivingLogLocalMediaTest : public ::testing::Test
{
protected:
    // Returns the full path of the new file. The checks here are EXPECT, as ASSERT can only be
    // used in a function that returns void.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        // Names such as "p/one.png" need their subfolder first, since opening a file for writing
        // does not create it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when it goes out of scope at the return, so the bytes are on hand for
        // whoever opens the path next.
        file.write(bytes);
        return path;
    }

    // A file of size bytes (sparse: the large ones cost no disk).
    QString writeSized(const QString &name, const QByteArray &head, qint64 size)
    {
        const QString path = write(name, head);
        QFile file(path);
        // Resizing by path needs no open file. Growing keeps the head at the start and fills the
        // rest with zeros, so the picture is still recognised by its first bytes.
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    QString folder() const { return m_dir.path(); }

    // Rows without a column list must follow the order given here: ID, Divedate for the logbook
    // and ID, LogID, Path for the pictures. An empty argument leaves that table defined but
    // without rows.
    static QByteArray dump(const QByteArray &logbookInserts, const QByteArray &pictureInserts)
    {
        return "CREATE TABLE `DL_Logbook` (\n  `ID` int(11) NOT NULL,\n  `Divedate` date,\n  PRIMARY KEY (`ID`)\n);\n"
               "CREATE TABLE `DL_Pictures` (\n  `ID` int NOT NULL,\n  `LogID` int,\n  `Path` varchar(255),\n"
               "  UNIQUE KEY `u` (`ID`)\n);\n"
            + logbookInserts + "\n" + pictureInserts + "\n";
    }

    QTemporaryDir m_dir;
};

TEST_F(DivingLogLocalMediaTest, ReadsQuotedValuesAndColumnListsAsTheDumpWritesThem)
{
    write(QStringLiteral("a,b (1).png"), picture("png"));
    write(QStringLiteral("o'neil.jpg"), picture("jpeg"));
    write(QStringLiteral("back\\slash.webp"), picture("webp"));
    // The name on disk holds a backslash and the letter n, not a line break. The dump writes the
    // same two characters, so the file is found only if the reader leaves this pair as it is,
    // while a doubled backslash becomes one.
    write(QStringLiteral("x\\ny.png"), picture("png"));
    // The INSERT's own column list puts Path first although CREATE TABLE
    // named LogID first; DECIMAL(10,2) is one column and key clauses none.
    const QByteArray bytes = "CREATE TABLE DL_Logbook (ID int, Depth DECIMAL(10,2), CONSTRAINT pk PRIMARY KEY (ID));\n"
                             "CREATE TABLE DL_Pictures (LogID int, Path text, KEY k (LogID));\n"
                             "INSERT INTO DL_Logbook VALUES (7, 12.50);\n"
                             "INSERT INTO `DL_Pictures` (`Path`, `LogID`) VALUES\n"
                             " ('a,b (1).png', 7), ('o''neil.jpg', 7), ('o\\'neil.jpg', 7),\n"
                             " ('back\\\\slash.webp', 7), ('x\\ny.png', 7);\n";
    // The only logbook row has ID 7 but is the first, so its photos are under index 0.
    const DivingLogLocalMediaResult result = readDivingLogLocalMedia(bytes, folder());
    ASSERT_EQ(result.photosByDive.size(), 1);
    QStringList names;
    for (const LocalImportPhoto &photo : result.photosByDive.value(0))
        names.append(photo.fileName);
    // Both spellings of the quote, doubled and after a backslash, give the same name. The file is
    // then listed twice: rows naming one file are not merged.
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("a,b (1).png"), QStringLiteral("o'neil.jpg"), QStringLiteral("o'neil.jpg"),
            QStringLiteral("slash.webp"), QStringLiteral("ny.png")}))
        << "a backslash in a name counts as a folder separator of the file name";
    // Only fileName is cut at the backslash; path keeps the whole name, as that is what the file
    // is called on disk.
    EXPECT_EQ(result.photosByDive.value(0).at(3).path, QDir(folder()).filePath(QStringLiteral("back\\slash.webp")));
    EXPECT_EQ(result.missing, 0);
    EXPECT_EQ(result.embedded(), 5);
}

TEST_F(DivingLogLocalMediaTest, CountsDiveIndexesOverRowsWithAnIdAcrossStatements)
{
    write(QStringLiteral("p/one.png"), picture("png"));
    write(QStringLiteral("p/two.jpg"), picture("jpeg"));
    write(QStringLiteral("p/three.webp"), picture("webp"));
    // A DL_Logbook row too short to have an ID takes no index.
    const QByteArray bytes = "CREATE TABLE DL_Logbook (Divedate date, ID int);\n"
                             "CREATE TABLE DL_Pictures (ID int, LogID int, Path text);\n"
                             "INSERT INTO DL_Logbook VALUES ('2020-01-01', 10), ('2020-01-02');\n"
                             "INSERT INTO DL_Logbook VALUES ('2020-01-03', 11) , ('2020-01-04', 12);\n"
                             "INSERT INTO DL_Pictures VALUES (1, 12, 'p/one.png'), (2, 10, 'p/two.jpg');\n"
                             "-- a comment ends the statement\n"
                             "INSERT INTO DL_Pictures VALUES (3, 12, 'p/three.webp'), (4, 99, 'p/none.png');\n";
    const DivingLogLocalMediaResult result = readDivingLogLocalMedia(bytes, folder());
    // ID 10 gets index 0, the short row none, 11 gets 1 and 12 gets 2. Had the short row been
    // counted, ID 12 would be at 3. Dive 11 has no pictures and so no key.
    ASSERT_EQ(result.photosByDive.keys(), (QList<qint64>{0, 2}));
    EXPECT_EQ(result.photosByDive.value(0).at(0).fileName, QStringLiteral("two.jpg"));
    EXPECT_EQ(result.photosByDive.value(2).size(), 2);
    // The second photo of dive 12 comes from a later INSERT, so photos are gathered across
    // statements in the order of their rows.
    EXPECT_EQ(result.photosByDive.value(2).at(1).mimeType, QStringLiteral("image/webp"));
    EXPECT_EQ(result.missing, 0) << "a picture of no known dive is not missing";
    EXPECT_EQ(result.folders(), QStringList{QDir(folder()).filePath(QStringLiteral("p"))});
}

TEST_F(DivingLogLocalMediaTest, KeepsOnlyRegularPicturesOfAnAllowedSize)
{
    // The limit itself is allowed and one byte more is not, which pins down the comparison at the
    // boundary.
    const QString kept = writeSized(QStringLiteral("exact.png"), picture("png"), kDivingLogPhotoMaxBytes);
    writeSized(QStringLiteral("over.png"), picture("png"), kDivingLogPhotoMaxBytes + 1);
    write(QStringLiteral("empty.png"), {});
    write(QStringLiteral("anim.gif"), picture("gif"));
    write(QStringLiteral("old.bmp"), picture("bmp"));
    write(QStringLiteral("short.png"), picture("png", 11));
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.png"));
    // A plain open of a pipe that has no writer waits for one, so a reader that treated it like a
    // file could hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Absolute, relative and missing paths; NULL counts missing, '' does not.
    const QByteArray rows = "INSERT INTO DL_Pictures VALUES (1, 1, '" + kept.toUtf8()
        + "'), (2, 1, 'over.png'), (3, 1, 'empty.png'), (4, 1, 'anim.gif'), (5, 1, 'old.bmp'), "
          "(6, 1, 'short.png'), (7, 1, 'pipe.png'), (8, 1, NULL), (9, 1, ''), (10, 1, 'gone.jpg'), (11, 1, '  ');";
    const DivingLogLocalMediaResult result
        = readDivingLogLocalMedia(dump("INSERT INTO DL_Logbook VALUES (1, '2021-05-05');", rows), folder());
    // Of the eleven rows one is kept, eight are missing, and the two with an empty or blank path
    // count as neither.
    ASSERT_EQ(result.photosByDive.value(0).size(), 1);
    const LocalImportPhoto photo = result.photosByDive.value(0).at(0);
    EXPECT_EQ(photo.path, kept);
    EXPECT_EQ(photo.size, kDivingLogPhotoMaxBytes);
    EXPECT_EQ(result.missing, 8) << "over, empty, gif, bmp, short, fifo, NULL, gone";

    // The bytes are read only at upload, checked again then.
    const std::optional<QByteArray> bytes = readLocalImportPhoto(photo);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), kDivingLogPhotoMaxBytes);
    // The photo is filled in by hand with a plausible type and size, so the refusal must come from
    // looking at the file itself.
    EXPECT_EQ(readLocalImportPhoto(LocalImportPhoto{fifo, QStringLiteral("pipe.png"), QStringLiteral("image/png"), 1}),
        std::nullopt);
}

TEST_F(DivingLogLocalMediaTest, GivesTheEmptyResultForWhatIsNoDivingLogDump)
{
    // The file named in the cases exists, so an empty result comes from the dump and not from a
    // picture that could not be found.
    write(QStringLiteral("a.png"), picture("png"));
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"19 bytes", "DL_Pictures 3456789"},
        {"no pictures table named", dump("INSERT INTO DL_Logbook VALUES (1, 'x');", {}).replace("DL_Pictures", "Pics")},
        {"no logbook IDs", dump({}, "INSERT INTO DL_Pictures VALUES (1, 1, 'a.png');")},
        {"Scan1Path without DL_Pictures",
            "CREATE TABLE DL_Logbook (ID int, Scan1Path text);\n"
            "INSERT INTO DL_Logbook VALUES (1, 'a.png');"},
        {"pictures without a Path column",
            dump("INSERT INTO DL_Logbook VALUES (1, 'x');", "INSERT INTO DL_Pictures (ID, LogID) VALUES (1, 1);")},
    };
    for (const auto &c : cases) {
        const DivingLogLocalMediaResult result = readDivingLogLocalMedia(c.bytes, folder());
        EXPECT_TRUE(result.photosByDive.isEmpty()) << c.what;
        EXPECT_EQ(result.missing, 0) << c.what;
    }
    // A short input is still read: the shortest dump that names the pictures
    // table, cut off inside its first row, fails as a cut-off row.
    const QByteArray shortest = "INSERT INTO DL_Pictures VALUES ('";
    // There is no logbook table here either, yet the cut-off row is reported as an error rather
    // than giving the empty result of the cases above.
    EXPECT_THROW(readDivingLogLocalMedia(shortest, folder()), DivingLogFormatError);
}

TEST_F(DivingLogLocalMediaTest, ReadsLatin1AndFailsOnACutOffRow)
{
    write(QString::fromUtf8("caf\xc3\xa9.png"), picture("png"));
    // The single byte E9 is é in Latin-1 but not valid UTF-8 before a full stop. The name must be
    // decoded as Latin-1 to match the file, which was written under its Unicode name.
    const QByteArray latin1 = dump("INSERT INTO DL_Logbook VALUES (1, 'x');",
        QByteArray("INSERT INTO DL_Pictures VALUES (1, 1, 'caf") + "\xe9" + ".png');");
    const DivingLogLocalMediaResult result = readDivingLogLocalMedia(latin1, folder());
    ASSERT_EQ(result.embedded(), 1);
    EXPECT_EQ(result.photosByDive.value(0).at(0).fileName, QString::fromUtf8("caf\xc3\xa9.png"));

    // Caught by hand because the message is checked too. The row has its closing quote but no
    // closing bracket, so the value list is what stays open.
    try {
        readDivingLogLocalMedia(
            dump("INSERT INTO DL_Logbook VALUES (1, 'x');", "INSERT INTO DL_Pictures VALUES (1, 1, 'a.png'"), folder());
        ADD_FAILURE() << "a cut-off row was read";
    } catch (const DivingLogFormatError &error) {
        EXPECT_STREQ(error.what(), "Unterminated INSERT value list");
    }
}

} // namespace
