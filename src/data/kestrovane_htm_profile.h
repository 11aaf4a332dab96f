#pragma once

// Profiles exported as HTM pages by the older version of this logbook: a
// table with a "depth [m]" and a "time [sec]" column, one row per sample.
// They are read into a profile and converted into a libdivecomputer dump
// (data/libdc_profile.h), so they enter by the same road as a computer's dives.
// None of these throws.

#include "api/dive_profile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The page as text: UTF-8, or Latin-1 when it is not valid UTF-8.
QString decodeKestrovaneHtm(const QByteArray &bytes);
// Whether the page names both a "depth [m]" and a "time [sec]" column.
bool looksLikeKestrovaneHtmProfile(const QByteArray &bytes);
// The profile of the page, labelled "Kestrovane"; none without a readable row.
std::optional<DiveProfile> parseKestrovaneHtmProfile(const QByteArray &bytes);
// The page as an enriched dump holding one dive; none when it has no profile.
std::optional<QByteArray> kestrovaneHtmToLibdcDump(const QByteArray &bytes);
