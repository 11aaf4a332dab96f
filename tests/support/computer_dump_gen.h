#pragma once

// Computer dumps ("kestrovane.libdc/1") and old HTM profile pages made for
// tests, benchmarks and the build's example files: a dive computer's memory
// of dives dives, each samples samples two seconds apart, down to about 30 m
// and back up through a stop at 5 m. Dive d starts on 2024-05-(d % 28 + 1)
// at 08:30 UTC.

#include "api/json.h"

#include <boost/json.hpp>

#include <QByteArray>
#include <QString>

#include <cmath>

inline QByteArray computerDump(int dives, int samples)
{
    namespace bj = boost::json;
    bj::array list;
    list.reserve(size_t(dives));
    for (int d = 0; d < dives; ++d) {
        bj::array points;
        points.reserve(size_t(samples));
        for (int i = 0; i < samples; ++i) {
            const double depth = std::round((i < samples * 3 / 4 ? std::sin(i * 3.14159 / (samples * 0.75)) * 30.0
                                                                 : 5.0 * (samples - i) / (samples / 4.0))
                                     * 100.0)
                / 100.0;
            bj::object point{{"time_s", i * 2}, {"depth_m", depth}};
            if (i % 10 == 0)
                point["temp_c"] = 24.5 - (i % 300) / 100.0;
            if (i % 5 == 0)
                point["pressure_bar"] = 210.0 - i * 0.07;
            points.emplace_back(std::move(point));
        }
        list.emplace_back(bj::object{
            {"started_at",
                json::toJsonString(QStringLiteral("2024-05-%1T08:30:00Z").arg(d % 28 + 1, 2, 10, QLatin1Char('0')))},
            {"fingerprint", json::toJsonString(QStringLiteral("%1").arg(d * 7919, 8, 16, QLatin1Char('0')))},
            {"samples", std::move(points)},
            {"events", bj::array{bj::object{{"time_s", 600}, {"type", "warning"}, {"name", "Ascent"}}}},
        });
    }
    return QByteArray::fromStdString(
        bj::serialize(bj::object{{"format", "kestrovane.libdc/1"}, {"model", "Perdix"}, {"dives", std::move(list)}}));
}

// An old HTM profile export of one dive: a table with depth, time, tank
// pressure and temperature columns, one row per minute.
inline QByteArray htmProfilePage(int minutes)
{
    QByteArray page = "<html><head><meta charset=\"utf-8\"><title>Kestrovane profile</title></head><body>\n"
                      "<table border=1>\n<tr><th>Depth [m]</th><th>Time [sec]</th><th>Tank pressure [bar]</th>"
                      "<th>Temp [C]</th></tr>\n";
    for (int m = 0; m <= minutes; ++m) {
        const double depth = m == 0 || m == minutes ? 0.0
            : m >= minutes - 4                      ? 5.0
                                                    : std::round(std::sin(m * 3.14159 / (minutes - 4)) * 220.0) / 10.0;
        page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                    .arg(depth, 0, 'f', 1)
                    .arg(m * 60)
                    .arg(200 - m * 3)
                    .arg(m == 0 ? 24 : 22)
                    .toUtf8();
    }
    page += "</table></body></html>\n";
    return page;
}
