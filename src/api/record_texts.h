#pragma once

// Reading the member texts of one record without an allocation per text.

#include <boost/json/string_view.hpp>
#include <boost/json/value.hpp>

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace json {

namespace bj = boost::json;

// The texts of one record decoded into one shared block: each text is a
// QString over its own part of the block, so a record's dozen member texts
// cost one allocation instead of one each. Long lists read a record per item
// and spend a fifth of their time allocating and freeing member texts
// otherwise. The readers are the value readers of api/json.h, made from the block.
class RecordTexts
{
public:
    // Sized for the texts of record's own members, of its lists and of the
    // records in its lists.
    explicit RecordTexts(const bj::object &record);
    // Sized by the caller, in UTF-16 units: the records of one list are alike,
    // so a list reader sizes each block from the room its previous record used
    // and saves a walk over every record. A text that does not fit still reads
    // right, into a string of its own.
    explicit RecordTexts(qsizetype room);
    RecordTexts(const RecordTexts &) = delete;
    RecordTexts &operator=(const RecordTexts &) = delete;

    // The text as a QString sharing the block (a string of its own once the
    // block is full, and for the empty text).
    QString text(bj::string_view utf8);
    std::optional<QString> optString(const bj::value *value, std::string_view key);
    std::optional<QString> optId(const bj::value *value, std::string_view key);
    std::optional<QString> textForm(const bj::value *value);
    QStringList textFormList(const bj::value *value, std::string_view key);
    // The room the texts read so far take in the block.
    qsizetype used() const { return m_block.data() ? qsizetype(m_next - m_block.data()) : 0; }

private:
    void allocate(qsizetype room);

    QString::DataPointer m_block;
    char16_t *m_next = nullptr;
    char16_t *m_end = nullptr;
};

} // namespace json
