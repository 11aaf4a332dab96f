#pragma once

// A contact card read from an iCard (vCard) file: what the person panels of
// the dive editor and the buddy editor take from it. Never stored.

#include <QDate>
#include <QString>

#include <optional>

struct BuddyCard
{
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> phoneWork;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> website;
    std::optional<QString> certification;
    std::optional<QString> certNumber;
    std::optional<QDate> birthday;
    std::optional<QString> sex;

    bool hasName() const { return name && !name->trimmed().isEmpty(); }
};
