#pragma once

// One dive computer's long recording as the profiles answer gives it: a
// sample a second with depth, temperature and tank pressure, descending and
// ascending over two minutes at either end, and optionally a bookmark every
// 3,700 s. The same bytes for every benchmark that needs a long profile.

#include <QByteArray>

#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

inline QByteArray longRecordingJson(int samples, int bookmarks)
{
    std::string out = R"([{"dive_id":"d-1","computer_id":"perdix","label":"Perdix","position":0,)"
                      R"("sample_count":)";
    out += std::to_string(samples);
    out += R"(,"downsampled":false,"points":[)";
    for (int i = 0; i < samples; ++i) {
        const double depth = i < 120 || i > samples - 120 ? i % 120 * 0.2 : 24 + 8 * std::sin(i / 900.0);
        char sample[96];
        std::snprintf(sample, sizeof sample, R"(%s{"t":%d,"d":%.2f,"c":%.1f,"p":%.1f})", i ? "," : "", i, depth,
            22.0 - depth / 10, 220.0 - i / 900.0);
        out += sample;
    }
    out += R"(],"events":[)";
    for (int i = 0; i < bookmarks; ++i) {
        char event[64];
        std::snprintf(event, sizeof event, R"(%s{"t":%d,"type":"bookmark"})", i ? "," : "", i * 3700 + 50);
        out += event;
    }
    out += "]}]";
    return QByteArray::fromStdString(out);
}

} // namespace bench
