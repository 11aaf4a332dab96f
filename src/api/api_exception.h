#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

// A failure of an API call. Its message is the text to show, already in the
// user's language; the status is kept where the thrower knew it.
class ApiException : public std::exception
{
public:
    explicit ApiException(QString message, std::optional<int> status = std::nullopt)
        : m_message(std::move(message))
        , m_utf8(m_message.toStdString())
        , m_status(status)
    {
    }

    const QString &message() const { return m_message; }
    std::optional<int> status() const { return m_status; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
    std::optional<int> m_status;
};

// A transport failure: no connection, a failed host lookup, a dropped or timed-out
// request. Its text carries the usual words of such failures ("connection refused",
// "timed out", ...) so that the network test recognises it.
class NetworkError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
