#pragma once

#include <QLocale>
#include <QString>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

// The application's one table of user-interface texts, in five languages.
// Texts carry {name} placeholders that lookups fill in parameter order.
class UiCopy
{
public:
    using Param = std::pair<std::string_view, QString>;
    using Params = std::initializer_list<Param>;

    // The supported languages, in table order.
    static constexpr std::string_view languages[] = {"nl", "en", "de", "fr", "es"};

    // The text of key in language (an unsupported language counts as English),
    // falling back to English, then Dutch, then the key itself.
    static QString translate(std::string_view language, std::string_view key, Params params = {});
    // The text in the language of a widget's locale.
    static QString of(const QLocale &locale, std::string_view key, Params params = {});
    // The text in the bound language.
    static QString t(std::string_view key, Params params = {});
    // Binds the process-wide language from a language or locale code
    // (" NL_be" binds "nl"; an unsupported language binds "en").
    static void bind(const QString &code);
    static QString boundLanguage();

    // Whether language has a text of its own for key (no fallback).
    static bool has(std::string_view language, std::string_view key);
    // Every key of the table, sorted.
    static std::vector<std::string_view> keys();
};

// A number of dives in the bound language: "1 dive", "7 dives".
QString diveCountText(qint64 count);
