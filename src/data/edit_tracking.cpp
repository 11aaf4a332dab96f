#include "data/edit_tracking.h"

#include "data/checked_round.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

const QRegularExpression &numericEditText()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?\d+(?:[.,]\d+)?$)"));
    return pattern;
}

} // namespace

QString normEditText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!numericEditText().match(trimmed).hasMatch())
        return trimmed;
    QString plain = trimmed;
    plain.replace(u',', u'.');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return trimmed;
    const double rounded = std::round(value * 1000) / 1000; // halves away from zero
    if (rounded == 0)
        return QStringLiteral("0"); // never "-0"
    if (std::trunc(rounded) == rounded && std::abs(rounded) < 1e18)
        return QString::number(checkedRound<qint64>(rounded).value_or(0));
    if (std::trunc(rounded) == rounded)
        return QString::number(rounded, 'f', 0);
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    if (ec != std::errc())
        return trimmed;
    return QString::fromLatin1(buffer, end - buffer);
}

HydrationEditTracking::HydrationEditTracking()
    : m_alive(std::make_shared<const bool>(true))
{ }

HydrationEditTracking::~HydrationEditTracking() = default;

void HydrationEditTracking::captureEditBaseline()
{
    if (!tracksEdits())
        return;
    m_baseline = editSnapshot();
}

bool HydrationEditTracking::hasUnsavedEdits() const
{
    if (!tracksEdits())
        return false;
    const EditSnapshot now = editSnapshot();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto base = m_baseline.constFind(it.key());
        if (base == m_baseline.cend() || *base != it.value())
            return true;
    }
    // A key that is gone is an edit too: the last tank or party member removed.
    for (auto it = m_baseline.cbegin(); it != m_baseline.cend(); ++it) {
        if (!now.contains(it.key()))
            return true;
    }
    return false;
}

void HydrationEditTracking::absorb(const EditSnapshot &before, const EditSnapshot &after)
{
    // The baseline is copied only when the slice changed something; keys the
    // slice left alone keep their baseline, so earlier edits stay edits.
    std::optional<EditSnapshot> next;
    const auto edit = [&]() -> EditSnapshot & {
        if (!next)
            next = m_baseline;
        return *next;
    };
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend() || *old != it.value())
            edit().insert(it.key(), it.value());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()) && m_baseline.contains(it.key()))
            edit().remove(it.key());
    }
    if (next)
        m_baseline = std::move(*next);
}

HydrationEditTracking::HydrationScope::HydrationScope(HydrationEditTracking &editor)
    : m_editor(&editor)
    , m_alive(editor.m_alive)
{
    if (editor.tracksEdits())
        m_before = editor.editSnapshot();
}

HydrationEditTracking::HydrationScope::~HydrationScope()
{
    if (!m_before || m_alive.expired())
        return;
    // Runs while unwinding too: a failure to read the form must not replace
    // the exception that ends the slice.
    try {
        m_editor->absorb(*m_before, m_editor->editSnapshot());
    } catch (...) { }
}
