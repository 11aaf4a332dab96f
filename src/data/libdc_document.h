#pragma once

// The JSON document of a dive-computer dump, for the code that reads or
// rewrites one (the profile readers, enrichment, the dive editor's rewrites).

#include <boost/json/storage_ptr.hpp>
#include <boost/json/value.hpp>

#include <QByteArray>

#include <optional>

// The dump as a JSON object, or none when it is no JSON object. Boost.JSON
// refuses malformed UTF-8 inside strings and any byte outside them that JSON
// does not allow, so this is the strict UTF-8 decoding too. Reals are read
// correctly rounded, so a dump rewritten and read again keeps its numbers; one
// beyond a double's range (1e829) reads as null, as not recorded. The values
// are made in storage: an arena for a large dump.
std::optional<boost::json::value> parseLibdcDocument(const QByteArray &bytes, boost::json::storage_ptr storage = {});
