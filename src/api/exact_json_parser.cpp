#include "api/exact_json_parser.h"

#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cmath>
#include <string>

namespace json {

namespace bj = boost::json;

namespace {

// Whether Boost.JSON's own reading of the real's text is already correctly
// rounded: it converts the digits to a double and multiplies or divides once
// by a power of ten, which is exact for at most 15 digits (below 2^53) and a
// power of ten that a double holds exactly (up to 10^22).
bool boostReadsExactly(std::string_view text)
{
    int digits = 0;
    int fraction = 0;
    bool inFraction = false;
    std::size_t at = text.starts_with('-') ? 1 : 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            ++digits;
            fraction += inFraction ? 1 : 0;
        } else if (c == '.') {
            inFraction = true;
        } else {
            break;
        }
    }
    if (digits > 15)
        return false;
    int exponent = 0;
    if (at < text.size()) {
        ++at; // the e or E
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            ++at;
        for (; at < text.size(); ++at) {
            if (exponent > 1000)
                return false;
            exponent = exponent * 10 + (text[at] - '0');
        }
        exponent = negative ? -exponent : exponent;
    }
    const int scale = exponent - fraction;
    return scale >= -22 && scale <= 22;
}

} // namespace

// Builds the value as Boost.JSON's own parser does, except that a real whose
// reading may be a unit in the last place off is converted again from its
// whole text with std::from_chars.
struct ExactParser::Handler
{
    static constexpr std::size_t max_object_size = bj::object::max_size();
    static constexpr std::size_t max_array_size = bj::array::max_size();
    static constexpr std::size_t max_key_size = bj::string::max_size();
    static constexpr std::size_t max_string_size = bj::string::max_size();

    bj::value_stack stack;
    std::string number; // the parts of a number cut by the end of a write

    bool on_document_begin(bj::error_code &) { return true; }
    bool on_document_end(bj::error_code &) { return true; }
    bool on_array_begin(bj::error_code &) { return true; }
    bool on_array_end(std::size_t n, bj::error_code &)
    {
        stack.push_array(n);
        return true;
    }
    bool on_object_begin(bj::error_code &) { return true; }
    bool on_object_end(std::size_t n, bj::error_code &)
    {
        stack.push_object(n);
        return true;
    }
    bool on_string_part(bj::string_view s, std::size_t, bj::error_code &)
    {
        stack.push_chars(s);
        return true;
    }
    bool on_string(bj::string_view s, std::size_t, bj::error_code &)
    {
        stack.push_string(s);
        return true;
    }
    bool on_key_part(bj::string_view s, std::size_t, bj::error_code &)
    {
        stack.push_chars(s);
        return true;
    }
    bool on_key(bj::string_view s, std::size_t, bj::error_code &)
    {
        stack.push_key(s);
        return true;
    }
    bool on_number_part(bj::string_view s, bj::error_code &)
    {
        number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, bj::string_view, bj::error_code &)
    {
        number.clear();
        stack.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, bj::string_view, bj::error_code &)
    {
        number.clear();
        stack.push_uint64(u);
        return true;
    }
    bool on_double(double d, bj::string_view s, bj::error_code &)
    {
        // A number inside one write arrives whole; only one cut by the end of
        // a write is put together first.
        std::string_view text(s.data(), s.size());
        if (!number.empty()) {
            number.append(text);
            text = number;
        }
        if (!boostReadsExactly(text)) {
            double exact = 0;
            const char *end = text.data() + text.size();
            const auto [at, ec] = std::from_chars(text.data(), end, exact);
            if (ec == std::errc() && at == end)
                d = exact;
        }
        number.clear();
        // A real beyond the range of a double (1e999) reads as null, as the
        // writer writes a real that is not finite: read again, it stays null.
        if (std::isfinite(d))
            stack.push_double(d);
        else
            stack.push_null();
        return true;
    }
    bool on_bool(bool b, bj::error_code &)
    {
        stack.push_bool(b);
        return true;
    }
    bool on_null(bj::error_code &)
    {
        stack.push_null();
        return true;
    }
    bool on_comment_part(bj::string_view, bj::error_code &) { return true; }
    bool on_comment(bj::string_view, bj::error_code &) { return true; }
};

struct ExactParser::Impl
{
    Impl(const bj::parse_options &options, bj::storage_ptr storage)
        : parser(options)
        , storage(std::move(storage))
    { }
    bj::basic_parser<Handler> parser;
    bj::storage_ptr storage;
};

ExactParser::ExactParser(const bj::parse_options &options, bj::storage_ptr storage)
    : m_impl(std::make_unique<Impl>(options, std::move(storage)))
{
    m_impl->parser.handler().stack.reset(m_impl->storage);
}

ExactParser::~ExactParser() = default;

std::size_t ExactParser::writeSome(std::string_view text, boost::system::error_code &ec)
{
    m_impl->parser.reset();
    m_impl->parser.handler().stack.reset(m_impl->storage);
    m_impl->parser.handler().number.clear();
    return m_impl->parser.write_some(false, text.data(), text.size(), ec);
}

bj::value ExactParser::release()
{
    return m_impl->parser.handler().stack.release();
}

bj::value parseExact(
    std::string_view text, boost::system::error_code &ec, const bj::parse_options &options, bj::storage_ptr storage)
{
    ExactParser parser(options, std::move(storage));
    const std::size_t used = parser.writeSome(text, ec);
    if (ec)
        return nullptr;
    for (std::size_t at = used; at < text.size(); ++at) {
        const char c = text[at];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            ec = bj::error::extra_data;
            return nullptr;
        }
    }
    return parser.release();
}

} // namespace json
