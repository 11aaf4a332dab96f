#pragma once

#include <boost/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

// One photo or file attached to a certification; "front" and "back" mark the
// two sides of the card. The bytes are its thumbnail, filled by the client.
struct CertificationMedia
{
    QString id;
    QString contentType = QStringLiteral("application/octet-stream");
    std::optional<QString> title;
    QString role = QStringLiteral("gallery");
    std::optional<QByteArray> bytes;

    CertificationMedia() = default;
    CertificationMedia(QString id, QString contentType, std::optional<QString> title, QString role,
        std::optional<QByteArray> bytes = std::nullopt);

    static CertificationMedia fromJson(const boost::json::object &json);
    bool operator==(const CertificationMedia &) const = default;
};
