#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

// Tripadvisor's search page for a place: https on the deployment's Tripadvisor
// host, path "/Search", one query parameter "q" with the trimmed name, city and
// country that are not empty, in that order, joined by single blanks (blanks
// inside a part stay). The query is form-encoded, blanks as "+".
QUrl tripadvisorSearchUri(const QString &city, const QString &country, const QString &name);
// The address to open for a place: its search page.
QUrl tripadvisorOpenUri(const QString &city, const QString &country, const QString &name);
// Opens that address through launchContactUri; the launcher's answer.
QCoro::Task<bool> openTripadvisor(QString country, QString name, QString city = {});
