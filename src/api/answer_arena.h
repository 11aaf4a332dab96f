#pragma once

// Long answers read once: their JSON tree in one arena, dropped at once.

#include "api/json.h"

#include <boost/json/monotonic_resource.hpp>

#include <QByteArray>

namespace json {

// An answer parsed into an arena of its own. Parsed the plain way, a list of
// hundreds of records allocates (and later frees) every object and text on its
// own, which costs more than reading the records; the arena takes them in a
// few blocks. Fails as parse does. The value lives as long as the answer.
class ArenaAnswer
{
public:
    explicit ArenaAnswer(const QByteArray &text);
    ArenaAnswer(const ArenaAnswer &) = delete;
    ArenaAnswer &operator=(const ArenaAnswer &) = delete;

    const bj::value &value() const { return m_value; }

private:
    bj::monotonic_resource m_arena;
    bj::value m_value;
};

} // namespace json
