/*
 * Checks and tidies what is typed to suggest a link for the timeline. timelineSuggestUrlError
 * gives the text to show, or nothing when the link will do; timelineSuggestDraft only trims and
 * does not check the link, so the check belongs before it.
 */
#include "features/globe/state/timeline_suggestion.h"

#include "l10n/ui_copy.h"

#include <QUrl>

std::optional<QString> timelineSuggestUrlError(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return UiCopy::t("timelineSuggestUrlEmpty");
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != u"https" || parsed.host().isEmpty())
        return UiCopy::t("timelineSuggestUrlHttps");
    return std::nullopt;
}

TimelineSuggestDraft timelineSuggestDraft(const QString &url, const QString &name, const QString &country)
{
    TimelineSuggestDraft draft{.url = url.trimmed(), .name = std::nullopt, .countryCode = std::nullopt};
    if (const QString n = name.trimmed(); !n.isEmpty())
        draft.name = n;
    if (const QString c = country.trimmed().toUpper(); !c.isEmpty())
        draft.countryCode = c;
    return draft;
}
