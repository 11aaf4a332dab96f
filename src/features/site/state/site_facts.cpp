/*
 * Turns a site record into the texts, links and photo list to be displayed, with each function
 * computing its result from its arguments plus the interface copy or deployment settings.
 * Positions pass through dmsPart once per axis, and both axes must succeed before a text is built.
 * The three stat functions start from a dash and overwrite it with a logged figure or, failing
 * that, a catalogue class, so an absent record keeps the dash. Source naming, note cutting and
 * link checking stand apart from these and can be called in any order.
 */
#include "features/site/state/site_facts.h"

#include "api/deployment.h"
#include "data/checked_round.h"
#include "data/format.h"
#include "data/reference_tables.h"
#include "editing/condition_options.h"
#include "l10n/ui_copy.h"

#include <cmath>

namespace {

// Empty for a value beyond limit (NaN too): that is no position.
QString dmsPart(double value, double limit, const QString &positive, const QString &negative)
{
    // Every comparison with NaN is false, so the negated form rejects it, while a plain "greater
    // than limit" test would let it through.
    if (!(std::abs(value) <= limit))
        return {};
    // Negative zero counts as zero.
    const QString &letter = value >= 0 ? positive : negative;
    // The sign now lives in the letter alone. For example -33.8568 becomes 2031.408 minutes, then
    // 33 degrees and 51.408 minutes, with the negative letter behind it.
    const double v = std::abs(value);
    // Round the whole position to thousandths of a minute first, so that the
    // split into degrees and minutes can never give 60.000 minutes.
    const double totalMinutes = std::round(v * 60.0 * 1000.0) / 1000.0;
    // The tiny addend lifts a quotient that lands a hair below a whole degree. The minutes can
    // then come out slightly under zero, which the clamp below sets back to 0.
    const double degrees = std::floor(totalMinutes / 60.0 + 1e-12);
    double minutes = totalMinutes - degrees * 60.0;
    if (minutes < 0)
        minutes = 0;
    return QString::number(checkedRound<int>(degrees).value_or(0)) + QStringLiteral("° ")
        + QString::number(minutes, 'f', 3) + QStringLiteral("' ") + letter;
}

QString catalogHint()
{
    return UiCopy::t("typicalCatalog");
}

} // namespace

// The letters come in the order e, n, s, w, but dmsPart takes the positive one first: n before s
// for latitude, e before w for longitude. Swapping a pair would mirror the position without any
// error.
QString formatDms(
    double latitude, double longitude, const QString &e, const QString &n, const QString &s, const QString &w)
{
    const QString north = dmsPart(latitude, 90, n, s);
    const QString east = dmsPart(longitude, 180, e, w);
    if (north.isEmpty() || east.isEmpty())
        return {};
    return north + QStringLiteral(" · ") + east;
}

QString formatDms(double latitude, double longitude)
{
    return formatDms(latitude, longitude, UiCopy::t("compassE"), UiCopy::t("compassN"), UiCopy::t("compassS"),
        UiCopy::t("compassW"));
}

QString typicalChipLabel(const QString &key)
{
    // Keys are compared as Latin-1, exactly and with case, while labels are decoded as UTF-8. A
    // new label may therefore hold accented letters, but a new key should stay plain ASCII.
    static const std::pair<const char *, const char *> labels[] = {
        {"avg_depth_class", "Gemiddelde diepte (klasse)"},
        {"max_depth_class", "Max. diepte (klasse)"},
        {"visibility", "Zicht"},
        {"current", "Stroming"},
        {"experience", "Experience"},
        {"danger", "Danger"},
        {"biology", "Biology"},
        {"access_ease", "Access ease"},
        {"access_time", "Access time"},
        {"week_freq", "Week frequency"},
        {"weekend_freq", "Weekend frequency"},
    };
    for (const auto &[k, label] : labels) {
        if (key == QLatin1String(k))
            return QString::fromUtf8(label);
    }
    return key;
}

std::optional<QString> catalogSourceLabel(const std::optional<SiteDetail> &detail)
{
    if (!detail)
        return std::nullopt;
    // A catalogue entry takes precedence, and externalSource is read only when there is no such
    // entry.
    std::optional<QString> raw;
    if (detail->catalog)
        raw = detail->catalog->source;
    else if (detail->externalSource)
        raw = detail->externalSource;
    // Trimming and lower case serve the comparison only, so " OpenDiveMap " still matches. Missing
    // and blank sources both end up empty here.
    const QString source = raw.value_or(QString()).trimmed().toLower();
    if (!source.isEmpty()) {
        if (source == QLatin1String("opendivemap"))
            return UiCopy::t("sourceOdm");
        if (source == QLatin1String("quornelby"))
            return UiCopy::t("sourceQuornelby");
        if (source == QLatin1String("catalog"))
            return UiCopy::t("catalogSource");
        // An unknown source is shown as it was received, not in its lowered form. Reading raw is
        // allowed because a non-empty source can only have come from it.
        return UiCopy::t("sourceColonRaw", {{"source", *raw}});
    }
    // Reached only when no usable name was found above. The record's own source field is matched
    // exactly, without trimming or lowering.
    if (detail->source == QLatin1String("catalog"))
        return UiCopy::t("catalogSource");
    return std::nullopt;
}

// Asks externalSource first and the catalogue second, the opposite order from catalogSourceLabel.
// The comparison ignores case but does not trim.
bool isOpenDiveMap(const SiteDetail &detail)
{
    std::optional<QString> raw = detail.externalSource;
    if (!raw && detail.catalog)
        raw = detail.catalog->source;
    return raw && raw->toLower() == QLatin1String("opendivemap");
}

StatText depthStat(const std::optional<SiteDetail> &detail, bool imperial)
{
    StatText out{QStringLiteral("—"), std::nullopt};
    if (!detail)
        return out;
    const std::optional<qint64> typical
        = detail->catalog ? detail->catalog->typicalDepthClass : std::optional<qint64>();
    // Value and hint are chosen separately. A mean of 12 with limits 5 and 20 shows the mean as
    // value and the range as hint, and the range needs both limits.
    if (detail->depthMeanM)
        out.value = formatDepth(detail->depthMeanM, imperial);
    else if (typical)
        out.value = quornelbyScaleLabelCompact(QStringLiteral("avg_depth_class"), int(*typical));
    if (detail->depthMinM && detail->depthMaxM)
        out.hint
            = formatDepth(detail->depthMinM, imperial) + QStringLiteral("–") + formatDepth(detail->depthMaxM, imperial);
    else if (!detail->depthMeanM && typical)
        out.hint = catalogHint();
    return out;
}

StatText visibilityStat(const std::optional<SiteDetail> &detail, bool imperial)
{
    StatText out{QStringLiteral("—"), std::nullopt};
    if (!detail)
        return out;
    const std::optional<qint64> typical
        = detail->catalog ? detail->catalog->typicalVisibility : std::optional<qint64>();
    // Visibility is a distance too, so it shares the depth formatter and its unit switch. The
    // catalogue hint is set together with the catalogue value, so a logged mean carries no hint.
    if (detail->visibilityMeanM)
        out.value = formatDepth(detail->visibilityMeanM, imperial);
    else if (typical) {
        out.value = quornelbyScaleLabelCompact(QStringLiteral("visibility"), int(*typical));
        out.hint = catalogHint();
    }
    return out;
}

StatText currentStat(const std::optional<SiteDetail> &detail)
{
    StatText out{QStringLiteral("—"), std::nullopt};
    if (!detail)
        return out;
    const std::optional<qint64> typical = detail->catalog ? detail->catalog->typicalCurrent : std::optional<qint64>();
    bool found = false;
    if (detail->currentTypical) {
        for (const ConditionOption &option : currentOptions()) {
            // Options without a level cannot match, and the first option with the logged level
            // supplies the text.
            if (option.level && *option.level == *detail->currentTypical) {
                out.value = UiCopy::t(option.copyKey().toStdString());
                found = true;
                break;
            }
        }
    }
    // The flag decides here, not the presence of currentTypical: a logged level that matches no
    // option also falls back to the catalogue class.
    if (!found && typical)
        out.value = quornelbyScaleLabelCompact(QStringLiteral("current"), int(*typical));
    if (!detail->currentTypical && typical)
        out.hint = catalogHint();
    return out;
}

QString notesHead(const QString &notes)
{
    // Notes of exactly kNotesCut units come back whole. notesAreCut uses the same bound, so the
    // two must change together.
    if (notes.size() <= kNotesCut)
        return notes;
    qsizetype cut = kNotesCut;
    // The index is in range because the text is longer than the cut. If unit 1999 opens a pair,
    // 1999 units are returned instead of 2000.
    if (notes.at(cut - 1).isHighSurrogate())
        --cut; // the pair's second half lies beyond the cut: the whole pair goes
    return notes.left(cut);
}

bool notesAreCut(const QString &notes)
{
    return notes.size() > kNotesCut;
}

std::optional<QUrl> openableWebUrl(const std::optional<QString> &address)
{
    if (!address || address->trimmed().isEmpty())
        return std::nullopt;
    // Strict parsing makes Qt report a malformed address as invalid instead of repairing it. A
    // bare host name without a scheme parses as a relative path, so the host check refuses it.
    const QUrl url(address->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Having a host is not enough: ftp, for instance, can have one too and is turned away here.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    return url;
}

QString odmAttributionText(const SiteDetail &detail)
{
    // No catalogue, no attribution and an attribution of only spaces all lead to the same general
    // credit.
    const QString attribution
        = detail.catalog && detail.catalog->attribution ? detail.catalog->attribution->trimmed() : QString();
    return attribution.isEmpty() ? UiCopy::t("odmContributors") : attribution;
}

QUrl odmHomeUrl()
{
    return QUrl(Deployment::current().odmHomeUrl + QStringLiteral("/"));
}

QUrl odbLicenceUrl()
{
    // The appended path starts with a slash, so a base that already ended in one would give a
    // double slash.
    return QUrl(Deployment::current().odblBaseUrl + QStringLiteral("/licenses/odbl/1-0/"));
}

QStringList sitePhotos(const std::optional<QString> &hero, const QStringList &gallery)
{
    QStringList photos;
    // An empty hero address counts as no hero. The flag also guards each later read of the
    // optional.
    const bool hasHero = hero && !hero->isEmpty();
    if (hasHero)
        photos.append(*hero);
    for (const QString &address : gallery) {
        // Only copies of the hero are dropped, and repeats within the gallery stay: hero a with
        // gallery b, a, c, b gives a, b, c, b.
        if (!hasHero || address != *hero)
            photos.append(address);
    }
    return photos;
}
