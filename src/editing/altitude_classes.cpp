#include "editing/altitude_classes.h"

const std::vector<std::pair<QString, QString>> &altitudeClasses()
{
    static const std::vector<std::pair<QString, QString>> classes = {
        {QStringLiteral("0..850"), QStringLiteral("0..850 [m]")},
        {QStringLiteral("850..1650"), QStringLiteral("850..1650 [m]")},
        {QStringLiteral("1650..2650"), QStringLiteral("1650..2650 [m]")},
        {QStringLiteral("2650..4000"), QStringLiteral("2650..4000 [m]")},
        {QStringLiteral(">4000"), QStringLiteral(">4000 [m]")},
    };
    return classes;
}
