// The server's zip downloads open in an archive reader with every entry whole.

#include "zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>

namespace {

// name -> bytes of every entry, read back through libzip.
std::map<std::string, std::string> entriesOf(const std::string &archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // The last 0 tells libzip not to free the buffer: the bytes stay the caller's and must outlive
    // the archive handle.
    zip_source_t *source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    // Once opened, the archive owns the source and zip_close frees it. After a failed open the
    // source is still ours, which is why the branch below frees it.
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    std::map<std::string, std::string> entries;
    if (!zip) {
        if (source)
            zip_source_free(source);
        ADD_FAILURE() << zip_error_strerror(&error);
        zip_error_fini(&error);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
        std::string bytes(stat.size, '\0');
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(file, bytes.data(), stat.size), zip_int64_t(stat.size));
        zip_fclose(file);
        entries[stat.name] = bytes;
    }
    zip_close(zip);
    zip_error_fini(&error);
    return entries;
}

} // namespace

TEST(StoredZip, EntriesComeBackWholeWithTheirUtf8Names)
{
    // 70000 bytes do not fit a 16-bit length, and since 31 is odd the products run through all 256
    // byte values, zero included.
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += char(i * 31);
    const std::map<std::string, std::string> expected{
        {"dives.json", R"({"items":[]})"}, {"media/Blå hål.jpg", binary}, {"empty.txt", ""}};
    const std::string archive = storedZip({expected.begin(), expected.end()});
    EXPECT_EQ(archive.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(entriesOf(archive), expected);
}

TEST(StoredZip, NoEntriesIsStillAnArchive)
{
    const std::string archive = storedZip({});
    // 22 bytes is the zip end record on its own, without a comment.
    EXPECT_EQ(archive.size(), 22u);
    EXPECT_TRUE(entriesOf(archive).empty());
}
