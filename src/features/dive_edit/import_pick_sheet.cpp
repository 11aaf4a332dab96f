/*
 * Lets the user choose which dives of an import to take, and for those that overlap a logged dive
 * whether to overwrite it. The choice lives in m_picked and m_overwrite, not in the buttons: a
 * click goes through toggle(), which changes the lists, and sync() then writes them back to the
 * rows. Confirming closes the sheet with picks() as its result, which showImportPickSheet() hands
 * to the caller. Texts are set by retranslate() and colours by recolor(), so both can change while
 * the sheet is open.
 */
#include "features/dive_edit/import_pick_sheet.h"

#include "data/checked_round.h"
#include "data/format.h"
#include "l10n/ui_copy.h"
#include "theme/velko_surfaces.h"
#include "widgets/editor_sheet.h"
#include "widgets/overlay_host.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// In pixels; a longer list scrolls inside the sheet.
constexpr int kListMaxHeight = 420;

QLabel *mutedLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    // A marker that recolor() looks for to tell these labels from the title.
    label->setProperty("muted", true);
    return label;
}

// The shortest text of the number, with ".0" on a whole one: 18 reads 18.0.
QString depthText(double metres)
{
    // Infinity equals its own floor, so it has to be ruled out first. Whole numbers from 1e15 up
    // also take the shortest form below, which may use an exponent.
    if (std::isfinite(metres) && std::floor(metres) == metres && std::fabs(metres) < 1e15)
        return QString::number(metres, 'f', 1);
    return QString::number(metres, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString importPickStartText(const QDateTime &startedAt)
{
    return formatDiveStart(startedAt);
}

// Joins only the values the candidate has. Without a site, with 18 m and 2700 s, it gives "18.0 m
// · 45 min"; with none of the three it gives the "noExtraData" text.
QString importPickDetailText(const ImportCandidate &candidate)
{
    QStringList parts;
    if (candidate.siteName)
        parts.append(*candidate.siteName);
    if (candidate.maxDepthM)
        parts.append(depthText(*candidate.maxDepthM) + QStringLiteral(" m"));
    // Dividing by 60.0 and not by 60 keeps the fraction of a minute, so that the rounding has
    // something to work on.
    if (candidate.durationS)
        parts.append(
            QString::number(clampedRound<qint64>(double(*candidate.durationS) / 60.0)) + QStringLiteral(" min"));
    return parts.isEmpty() ? UiCopy::t("noExtraData") : parts.join(QStringLiteral(" · "));
}

ImportPickSheet::ImportPickSheet(QList<ImportCandidate> candidates, std::optional<int> pickLimit, QWidget *parent)
    : QWidget(parent)
    , m_candidates(std::move(candidates))
    , m_limit(pickLimit)
{
    setObjectName(QStringLiteral("import-pick-sheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("import-pick-title"));
    QFont bold = m_title->font();
    bold.setPixelSize(18);
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    m_count = mutedLabel(this);
    layout->addWidget(m_count);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // Rows are appended in the order of the candidates, and retranslate() relies on that to match
    // them by position. Clicks, picks and overwrite choices go by candidate.index instead, so that
    // number must be unique within the list.
    for (const ImportCandidate &candidate : m_candidates) {
        Row row;
        row.index = candidate.index;
        row.overlaps = candidate.overlaps();
        if (single())
            row.pick = new QRadioButton(list);
        else
            row.pick = new QCheckBox(list);
        row.pick->setObjectName(QStringLiteral("import-pick-") + QString::number(candidate.index));
        row.pick->setText(importPickStartText(candidate.startedAt));
        // Radio buttons with one parent would otherwise exclude each other by themselves, and Qt
        // then refuses to uncheck the checked one. Here sync() alone decides what is checked.
        row.pick->setAutoExclusive(false);
        row.pick->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        rows->addWidget(row.pick, 0, Qt::AlignLeft);
        row.detail = mutedLabel(list);
        row.detail->setContentsMargins(26, 0, 0, 0);
        rows->addWidget(row.detail);
        const qint64 index = candidate.index;
        // clicked comes from the user and not from setChecked(), so sync() can't set off another
        // toggle(). The index is captured as a copy because row and candidate are gone after the
        // loop.
        connect(row.pick, &QAbstractButton::clicked, this, [this, index] { toggle(index); });
        // Only a candidate that overlaps gets this box, so for the others the overwrite pointers
        // stay unused and have to be tested before use. sync() shows the box only while its row is
        // picked.
        if (row.overlaps) {
            row.overwriteBox = new QWidget(list);
            auto *box = new QVBoxLayout(row.overwriteBox);
            box->setContentsMargins(26, 0, 0, 4);
            box->setSpacing(2);
            row.overwrite = new QCheckBox(row.overwriteBox);
            row.overwrite->setObjectName(QStringLiteral("import-overwrite-") + QString::number(index));
            row.overwrite->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            box->addWidget(row.overwrite, 0, Qt::AlignLeft);
            row.overwriteDetail = mutedLabel(row.overwriteBox);
            box->addWidget(row.overwriteDetail);
            rows->addWidget(row.overwriteBox);
            connect(row.overwrite, &QCheckBox::toggled, this, [this, index](bool on) {
                if (on)
                    m_overwrite.insert(index);
                else
                    m_overwrite.remove(index);
            });
        }
        m_rows.append(row);
    }
    rows->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("import-pick-list"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(kListMaxHeight);
    // Measured before retranslate() fills in the detail texts, so 120 is added as room for them. A
    // hint of 200 gives 320, while a hint of 350 would give 470 and is held at 420.
    scroll->setMinimumHeight(std::min(kListMaxHeight, list->sizeHint().height() + 120));
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("import-pick-cancel"));
    m_cancel->setFlat(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { OverlayHost::close(this); });
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("import-pick-confirm"));
    m_confirm->setMinimumHeight(40);
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: #14B8A6; color: white; border-radius: 10px; "
                                            "padding: 6px 18px; font-weight: 600; } QPushButton:disabled { "
                                            "background: rgba(20, 184, 166, 90); color: rgba(255, 255, 255, 150); }"));
    // The type wrapped here must match the one showImportPickSheet() awaits. Cancel closes without
    // a value.
    connect(m_confirm, &QPushButton::clicked, this, [this] { OverlayHost::close(this, QVariant::fromValue(picks())); });
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    // Both calls need every row and button to exist, so they come last. sync() also keeps the
    // confirm button disabled until something is picked.
    retranslate();
    sync();
}

// The picks come in the order they were clicked, not in list order: choosing 3 and then 1 returns
// 3, 1. Overwrite choices of dives that are not picked are left out, as only m_picked is walked.
QList<ImportPick> ImportPickSheet::picks() const
{
    QList<ImportPick> picks;
    for (const qint64 index : m_picked)
        picks.append(ImportPick{index, m_overwrite.contains(index)});
    return picks;
}

// Asks for a fixed width of 560; the height follows the content.
QSize ImportPickSheet::sizeHint() const
{
    return {560, QWidget::sizeHint().height()};
}

// In the single case a click replaces the pick, and clicking the picked row again keeps it.
// Otherwise a click adds or removes, and removing also forgets the overwrite choice. With a limit
// of 3 and three picks, a fourth click changes nothing in the lists.
void ImportPickSheet::toggle(qint64 index)
{
    if (single()) {
        m_picked = {index}; // an overwrite choice stays for when the pick comes back
    } else if (m_picked.contains(index)) {
        m_picked.removeAll(index);
        m_overwrite.remove(index);
    } else if (!m_limit || m_picked.size() < *m_limit) {
        m_picked.append(index);
    }
    // Needed even when nothing changed: Qt has already flipped the clicked button, and this sets
    // it back to what m_picked says.
    sync();
}

void ImportPickSheet::sync()
{
    for (const Row &row : m_rows) {
        const bool picked
            = single() ? !m_picked.isEmpty() && m_picked.first() == row.index : m_picked.contains(row.index);
        // Writing the state back should not look like a change by the user, so the signals of both
        // buttons are held while they are set.
        const QSignalBlocker block(row.pick);
        row.pick->setChecked(picked);
        if (row.overwriteBox) {
            // Hiding the box does not clear its choice; in the single case it shows again as it
            // was when the row is picked once more.
            row.overwriteBox->setVisible(picked);
            const QSignalBlocker blockSwitch(row.overwrite);
            row.overwrite->setChecked(m_overwrite.contains(row.index));
        }
    }
    m_confirm->setEnabled(!m_picked.isEmpty());
}

void ImportPickSheet::retranslate()
{
    m_title->setText(UiCopy::t(single() ? "pickOneDive" : "pickDivesToImport"));
    m_count->setText(UiCopy::t("importPickCount", {{"count", QString::number(m_candidates.size())}}));
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        row.detail->setText(importPickDetailText(m_candidates.at(i)));
        // Built from the detail label, so it has to come after that label's text is set. A screen
        // reader then reads start and details together.
        row.pick->setAccessibleName(row.pick->text() + QStringLiteral(", ") + row.detail->text());
        if (row.overwrite) {
            row.overwrite->setText(UiCopy::t("overwriteExisting"));
            row.overwrite->setAccessibleName(row.overwrite->text());
            // Any match other than "identical" is described as almost the same dive; the text
            // shows only on rows that overlap.
            row.overwriteDetail->setText(
                UiCopy::t(m_candidates.at(i).match == QLatin1String("identical") ? "alreadyInLog" : "almostSameDive"));
        }
    }
    m_cancel->setText(UiCopy::t("cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    m_confirm->setText(UiCopy::t(single() ? "importTakeOver" : "moreImport"));
    m_confirm->setAccessibleName(m_confirm->text());
}

void ImportPickSheet::recolor()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->property("muted").toBool())
            setTextColor(label, surfaces.mutedInk);
    }
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        // The confirm button has its colours, including the disabled ones, in its own style sheet.
        if (button != m_confirm)
            setTextColor(button, surfaces.ink);
    }
}

void ImportPickSheet::paintEvent(QPaintEvent *)
{
    // Nearly opaque: lists and texts behind the sheet would show through the glass.
    paintSheetBody(this);
}

void ImportPickSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        recolor();
    QWidget::changeEvent(event);
}

void ImportPickSheet::showEvent(QShowEvent *event)
{
    // The constructor sets no text colours, so this gives them before the sheet is first seen.
    recolor();
    QWidget::showEvent(event);
}

// Completes when the sheet closes, with the picks or with no value. The candidates are taken by
// value and moved into the sheet, so the caller's list need not outlive the wait.
QCoro::Task<std::optional<QList<ImportPick>>> showImportPickSheet(
    QList<ImportCandidate> candidates, QWidget *context, std::optional<int> pickLimit)
{
    // Looked up before the sheet is created, so that without a host no widget is left without an
    // owner.
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return std::nullopt;
    auto *sheet = new ImportPickSheet(std::move(candidates), pickLimit);
    co_return co_await host->push<QList<ImportPick>>(sheet, OverlayOptions::sheet(640));
}
