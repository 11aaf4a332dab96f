#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

// Query texts of the site, globe and directory endpoints: pairs in their
// given order, keys and values form-encoded (UTF-8; letters, digits and
// "-", "." "_", "~" unchanged; a blank as "+", so a comma travels as %2C),
// a pair with an empty value as its bare key.
using QueryPairs = QList<std::pair<QString, QString>>;
QString formEncodedQuery(const QueryPairs &pairs);
// url with the query text; a query without pairs leaves the url without "?".
QUrl withFormQuery(QUrl url, const QueryPairs &pairs);

// A real in the number form of queries: the shortest decimal that reads back
// to the same value, always with a digit after the point (2 is "2.0"), and in
// exponent form below one millionth or from 10^21 on.
QString queryReal(double value);
