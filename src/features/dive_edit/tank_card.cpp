/*
 * Builds the tank cards and the gas summary of the dive editor and keeps both in step with one
 * shared DiveEditorState. The state's figures are in bar and litres; they turn into psi and cubic
 * feet only as they are written to a label. A card updates in layers: retranslate sets texts and
 * colours and ends in refresh, which applies units, level and chips and ends in updateConsumption.
 * Typing enters at the layer it needs, so a keystroke in a pressure field leaves the chips alone.
 * State and rows are held by reference and must outlive the widgets.
 */
#include "features/dive_edit/tank_card.h"

#include "data/checked_round.h"
#include "data/format.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/choice_chip.h"
#include "widgets/flow_layout.h"
#include "data/unit_factors.h"
#include "widgets/form_tiles.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kPropaneTank = 0xec58;
const QString kDot2 = QStringLiteral("  ·  ");
const QString kDot3 = QStringLiteral("   ·   ");

// Pairs the value kept in the row's material with the key of its text; the order here is the order
// of the chips. The constructor and retranslate both walk this table, so a new pair gets its
// button and its text with no other change.
const char *const kMaterials[][2] = {
    {"steel", "matSteel"},
    {"aluminium", "matAluminium"},
    {"carbon", "matCarbon"},
    {"other", "matOther"},
};

// Same shape as kMaterials. The value "nitrox" is also compared literally in refresh, so renaming
// it here alone would keep the nitrox block hidden.
const char *const kGases[][2] = {
    {"air", "diveAir"},
    {"nitrox", "nitrox"},
};

// The unit must follow the same imperial() test that picks kCuFtPerLiter for the number in front
// of it, or a figure would carry the wrong unit.
QString volumeUnit(const DiveEditorState &state)
{
    return state.imperial() ? QStringLiteral("cf") : QStringLiteral("L");
}

QString pressureUnit(const DiveEditorState &state)
{
    return state.imperial() ? QStringLiteral("psi") : QStringLiteral("bar");
}

// Positions count from zero: 0 and 1 give the numbered title with n = 1 and n = 2, while 2 and up
// share one title without a number.
QString tankTitle(int position)
{
    return position < 2 ? UiCopy::t("tankN", {{"n", QString::number(position + 1)}}) : UiCopy::t("tankD");
}

QString tankSubtitle(int position)
{
    return position < 2 ? UiCopy::t("tankMain", {{"n", QString::number(position + 1)}}) : UiCopy::t("tankSecondary");
}

} // namespace

// Joins the parts the state could work out and leaves out the others. In metric units a use of 150
// bar, 1800 litres, 3 bar and 36 litres a minute gives four parts; without the optional rates only
// the first two remain.
QString tankConsumptionLine(const DiveEditorState &state, const TankDraft &row)
{
    const std::optional<TankConsumption> use = state.tankUse(row);
    if (!use)
        return {};
    // One factor serves both the amount and the rate of a unit, since minutes are the same in
    // either system. In metric units the factor is 1.0 and the numbers pass through unchanged.
    const bool imperial = state.imperial();
    const double pressure = imperial ? kPsiPerBar : 1.0;
    const double volume = imperial ? kCuFtPerLiter : 1.0;
    const QString pu = pressureUnit(state);
    const QString vu = volumeUnit(state);
    QString line
        = UiCopy::t("tankUse") + QStringLiteral(": ") + formatInputDecimal(use->barUsed * pressure, 0) + u' ' + pu;
    // The litres are a plain number, not an optional, so zero is what marks them as not available;
    // the pressure part then stands without them.
    if (use->liters > 0)
        line += kDot2 + formatInputDecimal(use->liters * volume, 1) + u' ' + vu;
    if (use->barPerMinute)
        line += kDot2 + formatInputDecimal(*use->barPerMinute * pressure, 2) + u' ' + pu + QStringLiteral("/min");
    if (use->litersPerMinute)
        line += kDot2 + formatInputDecimal(*use->litersPerMinute * volume, 2) + u' ' + vu + QStringLiteral("/min");
    return line;
}

// ---- TankCard ----

TankCard::TankCard(DiveEditorState &state, TankDraft &row, QWidget *parent)
    : QFrame(parent)
    , m_state(state)
    , m_row(row)
{
    // Object names and field keys all grow from this prefix, which keeps the cards apart: position
    // 0 gives "dive-tank-0", its size field "dive-tank-0-size" and the tile around that
    // "dive-tank-0-size-tile".
    const QString prefix = QStringLiteral("dive-tank-%1").arg(row.position);
    setObjectName(prefix);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    m_title = new QLabel;
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_subtitle = new QLabel;
    QFont small = m_subtitle->font();
    small.setPixelSize(12);
    m_subtitle->setFont(small);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);

    m_fields = new QWidget;
    m_fieldGrid = new QGridLayout(m_fields);
    m_fieldGrid->setContentsMargins(0, 0, 0, 0);
    m_fieldGrid->setSpacing(8);
    // Tiles start with an empty label because retranslate fills it in at the end of the
    // constructor; the working pressure gets its label in refresh, as that label contains the
    // unit.
    const auto numberTile = [&](const QString &suffix, std::optional<char16_t> icon, EditorText *text) {
        return new FieldTile(prefix + suffix + QStringLiteral("-tile"), icon, QString(), text,
            {.fieldKey = prefix + suffix, .keyboard = Qt::ImhFormattedNumbersOnly});
    };
    m_size = numberTile(QStringLiteral("-size"), kPropaneTank, row.size);
    m_start = numberTile(QStringLiteral("-start"), MaterialIcon::arrowUpward, row.startPressure);
    m_end = numberTile(QStringLiteral("-end"), MaterialIcon::arrowDownward, row.endPressure);
    column->addWidget(m_fields);
    // Fills the grid for the first time. resizeEvent places the fields only when the width class
    // changes, and m_wide starts as true, so a card that opens wide would never get its three
    // tiles without this call.
    placeFields(kWideWidth);

    m_work = numberTile(QStringLiteral("-work"), std::nullopt, row.workPressure);
    column->addWidget(m_work);

    m_materialCaption = new QLabel;
    column->addWidget(m_materialCaption);
    auto *materials = new QWidget;
    auto *materialFlow = new FlowLayout(materials, 8, 8);
    materialFlow->setContentsMargins(0, 0, 0, 0);
    for (const auto &material : kMaterials) {
        const QString value = QString::fromLatin1(material[0]);
        QPushButton *button = choiceChip(prefix + QStringLiteral("-material-") + value);
        // The value is captured by copy because the loop variable is gone by the time of a click.
        // The row is written first, so that notify and refresh both see the new material.
        connect(button, &QPushButton::clicked, this, [this, value] {
            m_row.material = value;
            m_state.notify();
            refresh(); // a tap on the chosen chip keeps it chosen
        });
        materialFlow->addWidget(button);
        m_materials[value] = button;
    }
    column->addWidget(materials);

    m_description = new FieldTile(prefix + QStringLiteral("-description-tile"), std::nullopt, QString(),
        row.description, {.keyboard = Qt::ImhNone});
    column->addWidget(m_description);

    m_gasCaption = new QLabel;
    column->addWidget(m_gasCaption);
    auto *gases = new QWidget;
    auto *gasRow = new QHBoxLayout(gases);
    gasRow->setContentsMargins(0, 0, 0, 0);
    gasRow->setSpacing(8);
    for (const auto &gas : kGases) {
        const QString value = QString::fromLatin1(gas[0]);
        QPushButton *button = choiceChip(prefix + QStringLiteral("-gas-") + value);
        connect(button, &QPushButton::clicked, this, [this, value] {
            // Unlike the material, the gas is chosen through the state, not written to the row
            // here; refresh then reads the row back and shows or hides the nitrox block.
            m_state.chooseTankGas(m_row, value);
            refresh();
        });
        gasRow->addWidget(button);
        m_gases[value] = button;
    }
    gasRow->addStretch(1);
    column->addWidget(gases);

    m_nitrox = new QWidget;
    auto *nitroxColumn = new QVBoxLayout(m_nitrox);
    nitroxColumn->setContentsMargins(0, 8, 0, 0); // with the column's spacing, 16 px
    nitroxColumn->setSpacing(6);
    auto *mix = new QHBoxLayout;
    mix->setSpacing(8);
    // Typing here has to refresh the card because the EAN label is derived from this text. The
    // ppO₂ field beside it hands its text to the state together with the row instead.
    m_o2 = new FieldTile(prefix + QStringLiteral("-o2-tile"), std::nullopt, QStringLiteral("O₂ %"), row.o2Percent,
        {.fieldKey = prefix + QStringLiteral("-o2"),
            .keyboard = Qt::ImhFormattedNumbersOnly,
            .onChanged = [this](const QString &) { refresh(); }});
    m_ppo2 = new FieldTile(prefix + QStringLiteral("-ppo2-tile"), std::nullopt, QStringLiteral("ppO₂"), row.ppo2,
        {.fieldKey = prefix + QStringLiteral("-ppo2"),
            .keyboard = Qt::ImhFormattedNumbersOnly,
            .onChanged = [this](const QString &text) { m_state.typePpo2(m_row, text); }});
    mix->addWidget(m_o2, 1);
    mix->addWidget(m_ppo2, 1);
    nitroxColumn->addLayout(mix);
    m_ean = new QLabel;
    m_ean->setObjectName(prefix + QStringLiteral("-ean"));
    m_ean->setFont(small);
    nitroxColumn->addWidget(m_ean);
    column->addWidget(m_nitrox);

    m_consumption = new QLabel;
    m_consumption->setObjectName(prefix + QStringLiteral("-consumption"));
    QFont line = small;
    line.setWeight(QFont::DemiBold);
    m_consumption->setFont(line);
    m_consumption->setWordWrap(true);
    column->addWidget(m_consumption);

    // The minutes belong to the whole dive, yet they decide the per-minute parts of this card's
    // line, so they are watched along with the row's own fields. With the card as receiver, Qt
    // drops these connections when it is destroyed.
    for (EditorText *watched : {row.size, row.startPressure, row.endPressure, &state.minutes})
        connect(watched, &EditorText::textChanged, this, &TankCard::updateConsumption);

    // Has to come last: it touches the labels, tiles and chips made above, and through refresh the
    // consumption line too.
    retranslate();
}

// Wide, the three tiles share row 0. Narrow, size and start stay there and end moves to row 1,
// column 0. The limit itself counts as wide: 520 gives one row, 519 gives two.
void TankCard::placeFields(int innerWidth)
{
    m_wide = innerWidth >= kWideWidth;
    for (FieldTile *tile : {m_size, m_start, m_end}) {
        // Removing a widget from a layout neither deletes nor hides it, and on the first call
        // there is nothing to remove. The tiles can therefore be placed again from scratch each
        // time.
        m_fieldGrid->removeWidget(tile);
        if (tile->iconLabel())
            tile->iconLabel()->setVisible(m_wide);
    }
    m_fieldGrid->addWidget(m_size, 0, 0);
    m_fieldGrid->addWidget(m_start, 0, 1);
    m_fieldGrid->addWidget(m_end, m_wide ? 0 : 1, m_wide ? 2 : 0);
    // The third column loses its stretch when narrow; otherwise it would keep a third of the width
    // empty beside size and start.
    for (int c = 0; c < 3; ++c)
        m_fieldGrid->setColumnStretch(c, m_wide || c < 2 ? 1 : 0);
}

void TankCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The width left for the fields, not that of the card: with no frame and side margins of 14, a
    // card of 548 px has exactly 520 inside and is still wide.
    const int inner = contentsRect().width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    // Compares the width class and not the width, so dragging a window edge rebuilds the grid only
    // when the limit is crossed.
    if ((inner >= kWideWidth) != m_wide)
        placeFields(inner);
}

void TankCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A theme change takes the same path as a language change because retranslate sets the text
    // colours as well as the texts.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

void TankCard::retranslate()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_title->setText(tankTitle(m_row.position));
    m_subtitle->setText(tankSubtitle(m_row.position));
    setTextColor(m_title, surfaces.ink);
    setTextColor(m_subtitle, surfaces.mutedInk);
    setTextColor(m_ean, surfaces.mutedInk);
    setTextColor(m_consumption, surfaces.ink);
    setTextColor(m_materialCaption, surfaces.ink);
    setTextColor(m_gasCaption, surfaces.ink);
    m_size->setLabel(UiCopy::t("tankVolume"));
    m_start->setLabel(UiCopy::t("tankStart"));
    m_end->setLabel(UiCopy::t("tankEnd"));
    m_materialCaption->setText(UiCopy::t("diveMaterial"));
    for (const auto &material : kMaterials) {
        // The lookup with at() throws for a missing key, so it relies on the constructor having
        // made a button for each entry of the same table.
        QPushButton *button = m_materials.at(QString::fromLatin1(material[0]));
        button->setText(UiCopy::t(material[1]));
        button->setAccessibleName(UiCopy::t(material[1]));
    }
    m_description->setLabel(UiCopy::t("description"));
    m_gasCaption->setText(UiCopy::t("gasMix"));
    for (const auto &gas : kGases) {
        QPushButton *button = m_gases.at(QString::fromLatin1(gas[0]));
        button->setText(UiCopy::t(gas[1]));
        button->setAccessibleName(UiCopy::t(gas[1]));
    }
    refresh();
}

void TankCard::refresh()
{
    const bool professional = m_state.level == QLatin1String("professional");
    const QString pu = pressureUnit(m_state);
    m_size->setSuffix(volumeUnit(m_state));
    m_start->setSuffix(pu);
    m_end->setSuffix(pu);
    m_work->setLabel(UiCopy::t("tankWork") + QStringLiteral(" (") + pu + u')');
    // Below the professional level the field is only hidden; the text in the row stays and shows
    // again when the level returns.
    m_work->setVisible(professional);
    // Chips are set from the row and not from the click, so exactly the stored value is checked. A
    // row whose value is in no table shows no chosen chip.
    for (const auto &[value, button] : m_materials)
        button->setChecked(value == m_row.material);
    for (const auto &[value, button] : m_gases)
        button->setChecked(value == m_row.gas);
    const bool nitrox = m_row.gas == QLatin1String("nitrox");
    m_nitrox->setVisible(nitrox);
    if (nitrox) {
        // Text that gives no number counts as 21, the oxygen share of air, so the label then reads
        // "EANx: EAN21"; a typed 32 reads "EANx: EAN32".
        const double percent = parseLocaleNumber(m_row.o2Percent->text()).value_or(21.0);
        m_ean->setText(QStringLiteral("EANx: EAN") + QString::number(clampedRound<qint64>(percent)));
    }
    updateConsumption();
}

void TankCard::updateConsumption()
{
    // Other levels get an empty line, the same result as a row without a usable consumption, so
    // one test below hides the label in both cases and it takes no space.
    const QString line
        = m_state.level == QLatin1String("professional") ? tankConsumptionLine(m_state, m_row) : QString();
    m_consumption->setText(line);
    m_consumption->setVisible(!line.isEmpty());
}

void TankCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(m_row.color);
    QColor tint = accent;
    tint.setAlphaF(0.08f);
    QPainterPath path;
    // The inset of 0.8 is half the pen width of 1.6. The stroke is centred on the path, so without
    // the inset its outer half would fall outside the widget and be cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.8, 0.8, -0.8, -0.8), 16, 16);
    painter.fillPath(path, tint);
    painter.setPen(QPen(accent, 1.6));
    painter.drawPath(path);
}

// ---- GasUsageSummary ----

GasUsageSummary::GasUsageSummary(DiveEditorState &state, QWidget *parent)
    : QFrame(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("dive-gas-usage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    m_title = new QLabel;
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_usage = new QLabel;
    m_usage->setObjectName(QStringLiteral("dive-air-usage"));
    m_sac = new QLabel;
    m_sac->setObjectName(QStringLiteral("dive-sac"));
    QFont line = m_usage->font();
    line.setPixelSize(13);
    m_usage->setFont(line);
    m_sac->setFont(line);
    m_hint = new QLabel;
    m_hint->setWordWrap(true);
    QFont hint = m_hint->font();
    hint.setPixelSize(11);
    m_hint->setFont(hint);
    for (QLabel *label : {m_title, m_usage, m_sac, m_hint})
        column->addWidget(label);

    for (EditorText *watched : {&state.depth, &state.meanDepth, &state.minutes})
        connect(watched, &EditorText::textChanged, this, &GasUsageSummary::update);
    // The rows are connected once, for the tanks the state holds at this moment. Oxygen is watched
    // too, so a changed mix also recalculates the summary.
    for (const auto &row : state.tanks) {
        for (EditorText *watched : {row->size, row->startPressure, row->endPressure, row->o2Percent})
            connect(watched, &EditorText::textChanged, this, &GasUsageSummary::update);
    }
    retranslate();
}

void GasUsageSummary::retranslate()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    setTextColor(m_usage, surfaces.ink);
    setTextColor(m_sac, surfaces.ink);
    setTextColor(m_hint, surfaces.mutedInk);
    m_title->setText(UiCopy::t("useAllTanks"));
    update();
}

// Hides QWidget::update, so a plain update() on this class recalculates the texts. It asks the
// state for fresh figures on each call and keeps no copy.
void GasUsageSummary::update()
{
    const DiveGasUsage usage = m_state.gasUsage(m_state.level == QLatin1String("professional"));
    const double volume = m_state.imperial() ? kCuFtPerLiter : 1.0;
    const QString vu = volumeUnit(m_state);
    const QString none = QStringLiteral("—");
    const auto perMinute = [&](const std::optional<double> &value) {
        // A missing figure shows a dash instead of dropping its part, so unlike a tank's line the
        // summary keeps its shape while the fields are still being filled in.
        return value ? formatInputDecimal(*value * volume, 2) + u' ' + vu + QStringLiteral("/min") : none;
    };
    m_usage->setText(UiCopy::t("airUsage") + QStringLiteral(": ")
        + (usage.liters ? formatInputDecimal(*usage.liters * volume, 0) + u' ' + vu : none) + kDot3
        + perMinute(usage.litersPerMinute));
    m_sac->setText(UiCopy::t("sac") + QStringLiteral(": ") + perMinute(usage.sac));
    m_hint->setText(UiCopy::t(usage.sacFromMeanDepth ? "gasUsageHintMean" : "gasUsageHintMax"));
    // Requests the repaint from the base class by name; an unqualified update() would call this
    // method again without end.
    QFrame::update();
}

void GasUsageSummary::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

void GasUsageSummary::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = VelkoSurfaces::of(this).ink;
    // Only a faint wash of the ink colour, 4 percent, and no outline, which sets the summary apart
    // from the cards with their coloured border.
    tint.setAlphaF(0.04f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(path, tint);
}
