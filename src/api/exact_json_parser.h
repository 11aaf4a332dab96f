#pragma once

// A JSON parser whose reals are read correctly rounded. Boost.JSON 1.81 reads
// some reals one unit in the last place off (186.68807003715798 becomes
// 186.68807003715801), so a file read and written again would change its
// numbers at every start. Files the app writes and reads back use this one.
// A real beyond the range of a double (1e999) reads as null, as a real that is
// not finite is written.

#include <boost/json.hpp>

#include <memory>
#include <string_view>

namespace json {

class ExactParser
{
public:
    // Values are made in the given storage (an arena for a large document).
    explicit ExactParser(const boost::json::parse_options &options = {}, boost::json::storage_ptr storage = {});
    ~ExactParser();
    ExactParser(const ExactParser &) = delete;
    ExactParser &operator=(const ExactParser &) = delete;

    // Reads one complete value from the start of text and returns how many
    // characters it used; what follows the value is left alone. Sets ec when
    // the value is broken, cut off or too deep.
    std::size_t writeSome(std::string_view text, boost::system::error_code &ec);
    // The value read by the last complete writeSome; the parser is ready for the next.
    boost::json::value release();

private:
    struct Handler;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The whole text as one JSON value, with nothing after it but blanks.
boost::json::value parseExact(std::string_view text, boost::system::error_code &ec,
    const boost::json::parse_options &options = {}, boost::json::storage_ptr storage = {});

} // namespace json
