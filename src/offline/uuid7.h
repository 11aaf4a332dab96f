#pragma once

#include <QString>

// A new UUIDv7 as 36 lower-case hex digits in groups of 8-4-4-4-12: 48 bits of
// Unix time in milliseconds, the version and variant bits, and random bits
// from the operating system's cryptographically secure source.
//
// Identifiers made by one thread never go backwards: within one millisecond
// (or when the clock steps back) the next one counts up from the last one, so
// sorting them as text sorts them by creation.
QString uuid7();
