#pragma once

#include "api/globe_marker.h"

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The answer of the globe's marker layer: the markers in the server's order
// and the layers it did not serve for this request.
struct GlobePageResult
{
    QList<GlobeMarker> items;
    QStringList skippedLayers;

    // "items" is a required list of marker objects: any other element makes
    // the whole answer unreadable. "skipped_layers" elements read in text form.
    static GlobePageResult fromJson(const boost::json::object &json);
    // The same from the answer's bytes, parsed into one arena that is dropped
    // once the markers are read.
    static GlobePageResult fromJson(const QByteArray &bytes);
};

// The colour of a temperature: from 0xFF1565C0 at 0 °C and below to
// 0xFFE65100 at 30 °C and above, each channel linear in between.
quint32 temperatureColour(double celsius);

// One cell of the globe's temperature layer.
struct GlobeTempCell
{
    double latitude = 0;
    double longitude = 0;
    double celsius = 0;
    QString mode = QStringLiteral("sst"); // "air" is an air temperature, anything else water
    QString kind = QStringLiteral("meteo"); // "meteo", "own" or "dives"
    qint64 diveCount = 0;
    QString depth = QStringLiteral("surface"); // or a depth band such as "10-20"

    // "lat", "lon" and "celsius" are required numbers.
    static GlobeTempCell fromJson(const boost::json::object &json);
    // The object elements of the answer's "items"; other elements are skipped.
    static QList<GlobeTempCell> listFromJson(const boost::json::object &json);
};
