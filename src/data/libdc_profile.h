#pragma once

// The libdivecomputer dump: the one JSON document ("kestrovane.libdc/1", one
// object per dive) in which computer dives travel between the outside tool,
// the import sheet, the dive editor and the server. These routines read one
// dive's profile from a dump and fill in the summaries a dump lacks. None of
// them throws: a dump they cannot read gives none, or comes back unchanged.

#include "api/dive_profile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The mark by which a dump is recognised.
inline constexpr char kLibdcFormat[] = "kestrovane.libdc/1";

// Profiles handed to the charts and the table editor hold at most this many points.
inline constexpr qsizetype kLibdcProfileMaxPoints = 800;

// Whether a profile read from a dump is thinned for a chart or holds every sample.
enum class ProfileDetail { Thinned, Full };

// The profile of the dive at index in the dump's "dives", labelled with model
// (else the dump's own "model"); none when the dump cannot be read, the index
// is out of range or the dive has no usable sample. Thinned, points beyond
// 800 are thinned to 800, keeping the first and the last.
std::optional<DiveProfile> profileFromLibdcDump(const QByteArray &bytes, qint64 index,
    const std::optional<QString> &model = std::nullopt, ProfileDetail detail = ProfileDetail::Thinned);

// The points as a chart takes them: at most 800, the first and the last kept.
QList<DiveProfilePoint> thinnedProfilePoints(const QList<DiveProfilePoint> &points);

// The dump with every dive's missing summaries ("max_depth_m", "duration_s",
// "mean_depth_m", "stop_time_s", "cylinders") computed from its samples. Keys
// the system does not know stay where they were; new keys go last. Bytes that
// are no readable dump come back byte for byte.
QByteArray enrichLibdcDump(const QByteArray &bytes);

// Time-weighted mean depth in metres; none with fewer than two points or no time.
std::optional<double> meanDepthFromPoints(const QList<DiveProfilePoint> &points);
// Seconds spent between 2.4 and 6.5 m after the last point deeper than 7 m;
// none below 30 s.
std::optional<qint64> stopTimeFromPoints(const QList<DiveProfilePoint> &points);
// First and last recorded tank pressure; both none with fewer than two readings.
std::pair<std::optional<double>, std::optional<double>> tankPressureFromPoints(const QList<DiveProfilePoint> &points);
