/*
 * Supplies the desktop's scanner behind the LiveComputerScanner interface, and recognises a
 * finished dump by parsing the whole text, so a truncated dump that still carries the mark is
 * refused. The scanner's decodeDump applies that test to its input and to the tool's output.
 */
#include "data/live_computer.h"

#include "data/libdc_profile.h"
#include "data/live_computer_scanner_io.h"

#include <boost/json.hpp>

namespace bj = boost::json;

std::unique_ptr<LiveComputerScanner> createLiveComputerScanner()
{
    return std::make_unique<IoLiveComputerScanner>();
}

bool looksLikeLibdcJson(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    try {
        boost::system::error_code ec;
        const bj::value value = bj::parse(bj::string_view(bytes.constData(), size_t(bytes.size())), ec);
        if (ec || !value.is_object())
            return false;
        const bj::value *format = value.get_object().if_contains("format");
        return format && format->is_string() && format->get_string() == kLibdcFormat;
    } catch (const std::exception &) {
        return false;
    }
}
