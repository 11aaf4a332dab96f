/*
 * Builds a zip archive wholly in memory and returns its bytes. libzip writes into a growable
 * buffer source, and the finished bytes are read back from that source once the archive has
 * closed. The order matters: the archive takes over one reference to the buffer, so a second is
 * taken before closing. Failures end in a std::runtime_error.
 */
#include "zip_archive.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace {

[[noreturn]] void fail(zip_error_t *error)
{
    std::string text = "zip: ";
    text += zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(text);
}

struct SourceFree
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

} // namespace

std::string storedZip(const std::vector<std::pair<std::string, std::string>> &entries)
{
    if (entries.empty()) {
        // libzip writes nothing at all for an empty archive; a download is
        // still a valid zip: the end record alone.
        std::string end("PK\x05\x06", 4);
        // The 4-byte signature plus 18 zero bytes make 22, the size of an end record without a
        // comment.
        end.append(18, '\0');
        return end;
    }
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        fail(&error);
    zip_t *archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive)
        fail(&error);
    // The archive takes the buffer and frees it when it closes; this keeps it
    // for reading the bytes written.
    zip_source_keep(buffer.get());
    // The sources only point at the caller's strings, whose bytes are read during zip_close, so
    // entries must stay unchanged until then. Of two entries with one name, the later replaces the
    // earlier.
    for (const auto &[name, data] : entries) {
        zip_source_t *entry = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index
            = entry ? zip_file_add(archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // A successful add hands the source to the archive; only after a failed one is it still
        // ours to free.
        if (index < 0) {
            if (entry)
                zip_source_free(entry);
            // The codes are copied out first because zip_discard destroys the archive together
            // with its error.
            zip_error_set(
                &error, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
            zip_discard(archive);
            fail(&error);
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) < 0) {
        zip_error_set(
            &error, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        fail(&error);
    }

    zip_stat_t stat;
    if (zip_source_stat(buffer.get(), &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(buffer.get()) < 0)
        fail(zip_source_error(buffer.get()));
    std::string bytes(stat.size, '\0');
    const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), stat.size);
    zip_source_close(buffer.get());
    if (read < 0 || zip_uint64_t(read) != stat.size)
        throw std::runtime_error("zip: the archive could not be read back");
    zip_error_fini(&error);
    return bytes;
}
