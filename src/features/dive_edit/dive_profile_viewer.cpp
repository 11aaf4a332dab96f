/*
 * Shows the recorded profiles of one dive in a sheet: a chart, a switch for the tissue overlay, a
 * row to pick or compare profiles, and a card with the values of the picked sample. The
 * constructor builds the fixed widgets once, and rebuild() then fills them from the members. The
 * controls, load() and a change of language or palette set those members first and call rebuild()
 * after. Picking a sample takes a shorter way through rebuildSamplePanel(), which rewrites values
 * in place while the cards keep their tiles. load() starts from the event loop after construction
 * and may replace the caller's profiles, gas and model, so whatever is cached from them is keyed
 * or dropped there.
 */
#include "features/dive_edit/dive_profile_viewer.h"

#include "api/dive_detail.h"
#include "api/http_api.h"
#include "data/buhlmann.h"
#include "data/checked_round.h"
#include "data/format.h"
#include "data/profile_chart_metrics.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/dive_profile_chart.h"
#include "widgets/editor_sheet.h"
#include "widgets/flow_layout.h"
#include "widgets/overlay_host.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kChartHeight = 360;

QLabel *viewerLabel(QWidget *parent, int pixelSize, int weight = 400)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

// A label of blanks counts as none, and the name then comes from the place in the list: position 0
// gives "Computer 1". A usable label is returned untrimmed.
QString profileName(const DiveProfile &profile, qsizetype position)
{
    if (profile.label && !profile.label->trimmed().isEmpty())
        return *profile.label;
    return QStringLiteral("Computer %1").arg(position + 1);
}

// A sample's tile: its label over its value.
class SampleTile : public QWidget
{
public:
    SampleTile(
        const QString &key, const QString &label, const QString &value, const VelkoSurfaces &surfaces, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(key);
        setAccessibleName(label + QStringLiteral(": ") + value);
        // Set before the value label is made, because that label takes its own fixed width from
        // width().
        setFixedWidth(96);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        QLabel *top = viewerLabel(this, 10);
        top->setText(label);
        setTextColor(top, surfaces.mutedInk);
        m_value = viewerLabel(this, 13, 700);
        // The suffix keeps the label's name apart from the tile's, since rebuildSamplePanel()
        // looks tiles up by their key.
        m_value->setObjectName(key + QStringLiteral("-value"));
        m_value->setText(value);
        // The tile's width and one line: a pointer moved across the chart
        // sets new values at every step, and a label of fixed size repaints
        // itself without laying out the whole sheet again.
        m_value->setFixedSize(width(), QFontMetrics(m_value->font()).height());
        setTextColor(m_value, surfaces.ink);
        column->addWidget(top);
        column->addWidget(m_value);
    }

    void setValue(const QString &label, const QString &value)
    {
        // Most steps of a drag leave some values as they were; those tiles skip the repaint and
        // the accessibility update.
        if (m_value->text() == value)
            return;
        m_value->setText(value);
        setAccessibleName(label + QStringLiteral(": ") + value);
    }

private:
    QLabel *m_value;
};

// The rounded box of one profile's sample card.
class SampleCardFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Read at every paint, so the frame follows the theme by itself, unlike the texts inside
        // it, whose colours are set once when the card is built.
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(surfaces.panelBorder, 1));
        painter.setBrush(surfaces.panelFill);
        // The half pixel inset puts the 1 px outline on pixel centres and inside the widget, so it
        // is neither blurred nor cut off at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

QString pressureText(double bar)
{
    const bool whole = std::floor(bar) == bar;
    return QString::number(bar, 'f', whole ? 0 : 1) + QStringLiteral(" bar");
}

} // namespace

DiveProfileViewer::DiveProfileViewer(
    HttpKestrovaneApi &api, Session session, DiveProfileViewerInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("dive-profile-viewer-sheet"));
    m_profiles = m_inputs.profiles.value_or(QList<DiveProfile>{});
    // A missing list and an empty one are treated alike: the progress page shows until load()
    // ends, whether it succeeds or not.
    m_loading = m_profiles.isEmpty();
    m_explorer = m_inputs.explorer;
    m_tissueModel = m_inputs.tissueModel.value_or(QStringLiteral("ZH-L16C"));
    m_o2 = m_inputs.o2Fraction;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new GlassPanel(12, this);
    panel->setObjectName(QStringLiteral("dive-profile-viewer"));
    panel->setRadii({24, 24, 0, 0});
    panel->setPadding(QMargins(16, 12, 16, 16));
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *icon = new QLabel(panel);
    icon->setFont(materialIconFont(22));
    icon->setText(QString(QChar(MaterialIcon::showChart)));
    setTextColor(icon, kTeal);
    m_title = viewerLabel(panel, 20, 700);
    m_title->setObjectName(QStringLiteral("dive-profile-title"));
    m_title->setText(m_inputs.title);
    heading->addWidget(icon);
    heading->addWidget(m_title, 1);
    heading->addWidget(new VelkoSheetCloseButton(QStringLiteral("dive-profile-close"), {}, panel));
    column->addLayout(heading);

    m_segmentRow = new QWidget(panel);
    m_segmentLayout = new QHBoxLayout(m_segmentRow);
    m_segmentLayout->setContentsMargins(0, 8, 0, 0);
    m_segmentLayout->setSpacing(0);
    // The chip is a child of the row but not yet in its layout; rebuildSegments() places it behind
    // the segments once there are two or more profiles.
    m_compareChip = new QPushButton(UiCopy::t("profileCompare"), m_segmentRow);
    m_compareChip->setObjectName(QStringLiteral("dive-profile-compare"));
    m_compareChip->setAccessibleName(m_compareChip->text());
    m_compareChip->setCheckable(true);
    connect(m_compareChip, &QPushButton::toggled, this, [this](bool on) {
        m_compare = on;
        if (on)
            m_tissueShown = false; // the overlay belongs to one profile
        rebuild();
    });
    column->addWidget(m_segmentRow);

    m_tissueRow = new QWidget(panel);
    m_tissueRow->setObjectName(QStringLiteral("dive-profile-tissue"));
    auto *tissueLayout = new QHBoxLayout(m_tissueRow);
    tissueLayout->setContentsMargins(0, 6, 0, 6);
    auto *tissueTexts = new QVBoxLayout;
    tissueTexts->setSpacing(0);
    m_tissueTitle = viewerLabel(m_tissueRow, 13);
    m_tissueHint = viewerLabel(m_tissueRow, 11);
    m_tissueHint->setWordWrap(true);
    tissueTexts->addWidget(m_tissueTitle);
    tissueTexts->addWidget(m_tissueHint);
    tissueLayout->addLayout(tissueTexts, 1);
    m_tissueSwitch = new QCheckBox(m_tissueRow);
    m_tissueSwitch->setObjectName(QStringLiteral("dive-profile-tissue-switch"));
    connect(m_tissueSwitch, &QCheckBox::toggled, this, [this](bool on) {
        // Stops at a state already held, so only a real change by the user costs a rebuild.
        if (on == m_tissueShown)
            return;
        m_tissueShown = on;
        rebuild();
    });
    tissueLayout->addWidget(m_tissueSwitch);
    column->addWidget(m_tissueRow);

    m_chartArea = new QStackedWidget(panel);
    auto *progressPage = new QWidget(m_chartArea);
    auto *progressLayout = new QVBoxLayout(progressPage);
    auto *progress = new QProgressBar(progressPage);
    progress->setObjectName(QStringLiteral("dive-profile-loading"));
    progress->setAccessibleName(UiCopy::t("busy"));
    // An equal minimum and maximum makes Qt show a busy bar without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    auto *chartPage = new QWidget(m_chartArea);
    auto *chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    m_chart = new DiveProfileChart(chartPage);
    chartLayout->addWidget(m_chart);
    chartLayout->addStretch(1);
    m_chart->setObjectName(QStringLiteral("dive-profile-chart"));
    m_chart->setChartHeight(kChartHeight);
    m_chart->setDetailed(true);
    m_chart->setFahrenheit(m_inputs.fahrenheit);
    // A pick moves only the marker and the sample's values: the pointer
    // dragged across a long recording picks a new sample at every pixel.
    m_chart->setOnSample([this](qint64 seconds) {
        // The time is empty until the first pick, so a first pick at 0 s still differs from it and
        // gets through.
        if (m_selectedTime == seconds)
            return;
        m_selectedTime = seconds;
        m_chart->setSelectedTime(m_selectedTime);
        // While the overlay is on, tissueLoad() answers from its cache here, so a drag does not
        // compute the series anew at every step.
        rebuildSamplePanel(tissueLoad());
    });
    // The order of these two calls matters: rebuild() chooses by index, 0 for progress and 1 for
    // the chart.
    m_chartArea->addWidget(progressPage);
    m_chartArea->addWidget(chartPage);
    column->addWidget(m_chartArea, 1);

    m_samplePanel = new QWidget(panel);
    m_sampleLayout = new QVBoxLayout(m_samplePanel);
    m_sampleLayout->setContentsMargins(0, 8, 0, 0);
    m_sampleLayout->setSpacing(0);
    column->addWidget(m_samplePanel);

    m_legend = viewerLabel(panel, 11);
    m_legend->setObjectName(QStringLiteral("dive-profile-legend"));
    m_legend->setWordWrap(true);
    m_legend->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_legend);
    m_disclaimer = viewerLabel(panel, 10);
    m_disclaimer->setObjectName(QStringLiteral("dive-profile-tissue-disclaimer"));
    m_disclaimer->setWordWrap(true);
    m_disclaimer->setContentsMargins(0, 4, 0, 0);
    column->addWidget(m_disclaimer);

    rebuild();
    // With profiles from the caller the load only refreshes them, so it needs a token and a dive.
    // Without profiles it is queued in any case, because load() is what ends the loading state.
    // Passing this as context drops the call if the viewer is destroyed first.
    if (m_loading || (m_session.accessToken && m_inputs.diveId))
        QTimer::singleShot(0, this, [this] { load(); });
}

DiveProfileViewer::~DiveProfileViewer() = default;

// Fetches the profiles and, unless the caller gave both level and model, the dive itself. Results
// are gathered in locals and written to the members only after the last wait, so a failed profile
// request leaves the viewer's data as it was.
QCoro::Task<void> DiveProfileViewer::load()
{
    // The sheet can be closed while a request is running. Each wait is therefore followed by a
    // check of self before a member is touched, and the token and dive id are copies that live in
    // the coroutine.
    QPointer<DiveProfileViewer> self(this);
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty() || !m_inputs.diveId) {
        m_loading = false;
        rebuild();
        co_return;
    }
    const QString diveId = *m_inputs.diveId;
    HttpKestrovaneApi &api = m_api;
    bool explorer = m_explorer;
    QString model = m_tissueModel;
    double oxygen = m_o2;
    // When both are given, the dive is not requested and the caller's oxygen fraction stands as
    // well.
    const bool known = m_inputs.explorer && m_inputs.tissueModel;
    try {
        const QList<DiveProfile> fetched = co_await api.listDiveProfiles(token, diveId);
        if (!self)
            co_return;
        if (!known) {
            try {
                const DiveDetail dive = co_await api.getDive(token, diveId);
                if (!self)
                    co_return;
                // The dive can only switch this on: a caller's true stays true whatever the log
                // level says.
                explorer = explorer || dive.logLevel == QLatin1String("professional");
                if (dive.tissueModel)
                    model = *dive.tissueModel;
                // The lowest position breathes; on equal positions the first listed.
                const DiveCylinder *first = nullptr;
                // first points into dive.cylinders, which lives to the end of this block; it stays
                // null for a dive without cylinders.
                for (const DiveCylinder &cylinder : dive.cylinders) {
                    if (!first || cylinder.position < first->position)
                        first = &cylinder;
                }
                oxygen = inspiredGasFromCylinder(first).oxygen;
            } catch (...) {
                // Without the dive the caller's level and gas stand.
            }
            // Needed although the same check follows getDive(): when that request throws, control
            // arrives here without having passed it.
            if (!self)
                co_return;
        }
        // An empty answer does not wipe the profiles the caller supplied.
        if (!fetched.isEmpty())
            m_profiles = fetched;
        m_explorer = explorer;
        m_tissueModel = model;
        m_o2 = oxygen;
        m_he = 0.0;
        // The cache key contains the address of the sample data. Once the old list is freed, a new
        // one could land on that address, so the cache is dropped along with the data it was
        // computed from.
        m_tissueCache.reset();
        m_tissueCacheKey.clear();
    } catch (...) {
        // A failed load keeps what the caller gave.
    }
    // The profile request may have thrown after the sheet was closed, so self is checked once more
    // before the members are used.
    if (!self)
        co_return;
    m_loading = false;
    rebuild();
}

// The pointer leads into m_profiles and is good only until that list is changed; load() replaces
// it, so don't keep the pointer across a wait.
const DiveProfile *DiveProfileViewer::selectedProfile() const
{
    if (m_profiles.isEmpty())
        return nullptr;
    // A reload can return fewer profiles than before: with index 2 and two profiles left, the last
    // one, index 1, is used.
    return &m_profiles[std::clamp<qsizetype>(m_selectedIndex, 0, m_profiles.size() - 1)];
}

// Gives null when there is nothing to overlay: the switch is off, profiles are being compared, the
// level doesn't offer it, or there is no profile. Otherwise it computes the series once and hands
// out the same one until the key changes. The pointer is shared, so a holder keeps its series when
// the cache moves on.
std::shared_ptr<const TissueLoadSeries> DiveProfileViewer::tissueLoad()
{
    const DiveProfile *profile = selectedProfile();
    if (!m_tissueShown || m_compare || !m_explorer || !profile)
        return nullptr;
    // Everything the result depends on goes into the key: the samples, by address and count, the
    // model and both gas fractions. A new input to the computation has to be added here too, or an
    // old series would be returned.
    const QString key = QStringList{QString::number(quintptr(profile->points.constData())), m_tissueModel,
        QString::number(m_o2), QString::number(m_he), QString::number(profile->points.size())}
                            .join(QLatin1Char(':'));
    if (m_tissueCache && key == m_tissueCacheKey)
        return m_tissueCache;
    m_tissueCache = std::make_shared<TissueLoadSeries>(computeTissueLoad({m_o2, m_he}, profile->points, m_tissueModel));
    m_tissueCacheKey = key;
    ++m_tissueComputations;
    return m_tissueCache;
}

void DiveProfileViewer::rebuildSegments()
{
    const bool several = m_profiles.size() > 1;
    m_segmentRow->setVisible(several);
    if (!several)
        return;
    // Buttons are made anew only when the number of profiles changes. A click leaves that number
    // alone, so the rebuild it starts never deletes the button whose signal is still being
    // delivered.
    if (m_segments.size() != m_profiles.size()) {
        qDeleteAll(m_segments);
        m_segments.clear();
        // Deleting a layout item leaves its widget alive, so the compare chip survives this and is
        // added again after the new segments.
        while (m_segmentLayout->count() > 0)
            delete m_segmentLayout->takeAt(0);
        for (qsizetype i = 0; i < m_profiles.size(); ++i) {
            auto *segment = new QPushButton(m_segmentRow);
            segment->setObjectName(QStringLiteral("dive-profile-segment-%1").arg(i));
            segment->setCheckable(true);
            // Uses clicked and not toggled, because setChecked() below also emits toggled and
            // would start another rebuild.
            connect(segment, &QPushButton::clicked, this, [this, i] {
                m_selectedIndex = int(i);
                m_compare = false;
                rebuild();
            });
            m_segments.append(segment);
            m_segmentLayout->addWidget(segment);
        }
        m_segmentLayout->addSpacing(8);
        m_segmentLayout->addWidget(m_compareChip);
        m_segmentLayout->addStretch(1);
    }
    const int selected = int(std::clamp<qsizetype>(m_selectedIndex, 0, m_profiles.size() - 1));
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const QString name = profileName(m_profiles[i], i);
        m_segments[i]->setText(name);
        m_segments[i]->setAccessibleName(name);
        // This also restores the mark when the selected segment is clicked: the click itself
        // unchecks the button before the handler runs.
        m_segments[i]->setChecked(i == selected);
    }
    // Without the blocker, leaving the comparison through a segment would fire the chip's toggled
    // handler and run rebuild() inside rebuild().
    const QSignalBlocker quiet(m_compareChip);
    m_compareChip->setChecked(m_compare);
}

// Brings every widget in line with the members and can be called at any time after construction.
// The time order flags come first, because the sample cards built further down read them.
void DiveProfileViewer::rebuild()
{
    // Checking whether samples are in time order is done once per list, not per pick; a new
    // address or size of the list means it has to be done again.
    if (m_inTimeOrderOf != m_profiles.constData() || m_inTimeOrder.size() != m_profiles.size()) {
        m_inTimeOrder.clear();
        // as_const keeps the loop from detaching, and so copying, a list that is still shared with
        // the caller's inputs.
        for (const DiveProfile &profile : std::as_const(m_profiles))
            m_inTimeOrder.append(profileInTimeOrder(profile));
        m_inTimeOrderOf = m_profiles.constData();
    }
    const std::shared_ptr<const TissueLoadSeries> tissue = tissueLoad();
    rebuildSegments();

    const DiveProfile *profile = selectedProfile();
    m_tissueRow->setVisible(m_explorer && !m_compare);
    m_tissueTitle->setText(UiCopy::t("tissueLoad"));
    QString hint = UiCopy::t("tissueLoadHint", {{"model", normalizeTissueModel(m_tissueModel)}});
    if (profile && profile->downsampled)
        hint += QStringLiteral(" · ") + UiCopy::t("tissueDownsampled");
    m_tissueHint->setText(hint);
    m_tissueSwitch->setAccessibleName(m_tissueTitle->text());
    {
        const QSignalBlocker quiet(m_tissueSwitch);
        // The compare chip clears m_tissueShown without touching the switch, so the switch is
        // brought back in line here.
        m_tissueSwitch->setChecked(m_tissueShown);
    }

    m_chartArea->setCurrentIndex(m_loading ? 0 : 1);
    m_chart->setProfiles(m_profiles);
    m_chart->setOverlay(m_compare);
    m_chart->setSelectedProfile(m_selectedIndex);
    m_chart->setSelectedTime(m_selectedTime);
    m_chart->setTissueSeries(tissue);

    rebuildSamplePanel(tissue);

    QString legend = UiCopy::t("profileLegend");
    if (m_tissueShown && !m_compare)
        legend += QStringLiteral(" · ") + UiCopy::t("profileLegendTissue");
    m_legend->setText(legend);
    m_disclaimer->setText(UiCopy::t("tissueLoadDisclaimer"));
    m_disclaimer->setVisible(m_explorer);
    applyColors();
}

// Collects the texts of the cards without making widgets, so the caller can compare them with what
// is on screen. It needs at least one profile and a picked time: the clamp has no valid range for
// an empty list, and m_selectedTime is dereferenced.
QList<DiveProfileViewer::SampleCardContent> DiveProfileViewer::sampleCards(
    const std::shared_ptr<const TissueLoadSeries> &tissue) const
{
    QList<qsizetype> covered;
    if (m_compare) {
        // A comparison covers at most the first three profiles: with five, positions 0, 1 and 2
        // get cards.
        for (qsizetype i = 0; i < std::min<qsizetype>(m_profiles.size(), 3); ++i)
            covered.append(i);
    } else {
        covered.append(std::clamp<qsizetype>(m_selectedIndex, 0, m_profiles.size() - 1));
    }
    QList<SampleCardContent> cards;
    for (qsizetype position : covered) {
        const DiveProfile &profile = m_profiles[position];
        SampleCardContent card;
        card.position = position;
        // A single card needs no name, since the selected segment already shows whose sample it
        // is.
        if (covered.size() > 1)
            card.name = profile.label && !profile.label->isEmpty() ? *profile.label : UiCopy::t("computerProfile");
        // Takes the flag stored by rebuild(), and works it out afresh only if the stored list is
        // too short.
        const bool inTimeOrder
            = position < m_inTimeOrder.size() ? m_inTimeOrder.at(position) : profileInTimeOrder(profile);
        // Each profile is asked for its own nearest sample, so compared cards can show slightly
        // different times for the same pick. A profile that yields no sample gets a card without
        // tiles.
        const std::optional<DiveProfilePoint> sample = nearestProfilePoint(profile, *m_selectedTime, inTimeOrder);
        if (sample) {
            const auto tile = [&card](const char *key, const char *label, const QString &value) {
                card.tiles.append({QString::fromLatin1(key), UiCopy::t(label), value});
            };
            tile("dive-profile-sample-time", "profileTime", formatProfileClock(sample->t));
            tile("dive-profile-sample-depth", "depth", formatDepth(sample->d, false));
            if (sample->c)
                tile("dive-profile-sample-temp", "profileTemp", formatTemp(sample->c, m_inputs.fahrenheit));
            if (sample->p)
                tile("dive-profile-sample-pressure", "profilePressure", pressureText(*sample->p));
            QStringList events;
            // An event without a usable name is shown by its type. The texts are joined into one
            // tile, and with no text at all the tile is left out, which changes the card's shape.
            for (const DiveProfileEvent &event : eventsForSample(profile, *sample, inTimeOrder))
                events.append(event.name && !event.name->trimmed().isEmpty() ? *event.name : event.type);
            if (const QString text = events.join(QStringLiteral(" · ")); !text.isEmpty())
                tile("dive-profile-sample-event", "profileEvent", text);
            if (tissue) {
                if (const std::optional<TissueLoadSample> state = tissue->atTime(sample->t)) {
                    // The leading index counts from zero and the display from one, so 4 reads
                    // "T5".
                    tile("dive-profile-sample-tissue", "tissueLeading",
                        QStringLiteral("T%1 · %2 %").arg(state->leading + 1).arg(clampedRound<int>(state->maxPercent)));
                }
            }
        }
        cards.append(std::move(card));
    }
    return cards;
}

// Describes a card without its values, so two picks with the same tiles give the same text.
// Position 1, name "Left" and one tile with key k and label L give "1|Left|k=L". The labels are
// included because setValue() doesn't change the one on display.
QString DiveProfileViewer::SampleCardContent::shape() const
{
    QStringList keys{QString::number(position), name};
    for (const SampleTileText &tile : tiles)
        keys.append(tile.key + QLatin1Char('=') + tile.label);
    return keys.join(QLatin1Char('|'));
}

// Updates the values in place when the shape equals the one last built, and otherwise clears the
// panel and builds it again. The shape also tells apart the states without cards, so moving from
// the hint to a sample always builds.
void DiveProfileViewer::rebuildSamplePanel(const std::shared_ptr<const TissueLoadSeries> &tissue)
{
    m_samplePanel->setVisible(!m_profiles.isEmpty());
    const QList<SampleCardContent> cards
        = m_profiles.isEmpty() || !m_selectedTime ? QList<SampleCardContent>() : sampleCards(tissue);
    QStringList shapes;
    for (const SampleCardContent &card : cards)
        shapes.append(card.shape());
    QString shape = shapes.join(QLatin1Char('/'));
    if (m_profiles.isEmpty())
        shape = QStringLiteral("none");
    else if (!m_selectedTime)
        shape = QStringLiteral("hint");
    // The same cards with the same tiles: only their values change, in place.
    if (shape == m_sampleShape && !cards.isEmpty()) {
        for (const SampleCardContent &card : cards) {
            // A card without tiles was built without a frame, so this finds null; its list of
            // tiles is empty too.
            QWidget *frame
                = m_samplePanel->findChild<QWidget *>(QStringLiteral("dive-profile-sample-card-%1").arg(card.position));
            for (const SampleTileText &tile : card.tiles) {
                // SampleTile has no Q_OBJECT, so the search goes by name among all widgets in the
                // frame. No other widget in a card may carry a tile's key.
                if (auto *box = frame ? frame->findChild<SampleTile *>(tile.key) : nullptr)
                    box->setValue(tile.label, tile.value);
            }
        }
        return;
    }
    m_sampleShape = shape;
    // A layout item does not own its widget, so both are deleted. Deleting at once, not later,
    // also means the lookup by name above can't meet a card from an earlier build.
    while (QLayoutItem *item = m_sampleLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_profiles.isEmpty())
        return;
    if (!m_selectedTime) {
        QLabel *hint = viewerLabel(m_samplePanel, 12);
        hint->setObjectName(QStringLiteral("dive-profile-sample-hint"));
        hint->setText(UiCopy::t("profileTapHint"));
        setTextColor(hint, VelkoSurfaces::of(this).mutedInk);
        m_sampleLayout->addWidget(hint);
        return;
    }
    auto *box = new QWidget(m_samplePanel);
    box->setObjectName(QStringLiteral("dive-profile-sample"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const SampleCardContent &card : cards)
        column->addWidget(sampleCard(card));
    m_sampleLayout->addWidget(box);
}

// Returns a holder without a parent; the layout the caller adds it to gives it one. For a card
// without tiles the holder comes back with only its bottom margin and no frame.
QWidget *DiveProfileViewer::sampleCard(const SampleCardContent &content)
{
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 6);
    if (content.tiles.isEmpty())
        return holder;
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    auto *card = new SampleCardFrame(holder);
    card->setObjectName(QStringLiteral("dive-profile-sample-card-%1").arg(content.position));
    holderLayout->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(6);
    if (!content.name.isEmpty()) {
        QLabel *name = viewerLabel(card, 12, 700);
        name->setText(content.name);
        setTextColor(name, surfaces.ink);
        column->addWidget(name);
    }
    auto *tiles = new QWidget(card);
    auto *flow = new FlowLayout(tiles, 16, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const SampleTileText &tile : content.tiles) {
        flow->addWidget(new SampleTile(tile.key, tile.label, tile.value, surfaces, tiles));
    }
    column->addWidget(tiles);
    return holder;
}

// Colours only the labels that live as long as the viewer; the sample texts get theirs when they
// are built.
void DiveProfileViewer::applyColors()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    setTextColor(m_title, surfaces.ink);
    setTextColor(m_tissueTitle, surfaces.ink);
    setTextColor(m_tissueHint, surfaces.mutedInk);
    setTextColor(m_legend, surfaces.mutedInk);
    setTextColor(m_disclaimer, surfaces.mutedInk);
}

void DiveProfileViewer::changeEvent(QEvent *event)
{
    // A new palette leaves the labels, and so the shape, unchanged. Unless the stored shape is
    // cleared, the cards would be updated in place and keep their old colours.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        m_sampleShape.clear(); // the cards take their words and colours when they are built
        rebuild();
    }
    QWidget::changeEvent(event);
}

// Completes when the host's open() does, and returns nothing because the viewer edits nothing.
// Without an overlay host for the context it ends at once, before any widget is made.
QCoro::Task<void> showDiveProfileViewer(
    QWidget *context, HttpKestrovaneApi &api, Session session, DiveProfileViewerInputs inputs)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return;
    auto *viewer = new DiveProfileViewer(api, std::move(session), std::move(inputs));
    auto *sheet = new KeyboardSheet(viewer, 0.82);
    OverlayOptions options = OverlayOptions::sheet();
    // An alpha of 115 out of 255 darkens what lies behind the sheet by about 45 percent.
    options.scrim = QColor(0, 0, 0, 115);
    co_await host->open(sheet, options);
}
