/*
 * Shows the dive's profile in the editor and runs the operations behind its buttons and rows.
 * Widgets hand a member coroutine to DiveProfileActions::start(); the coroutine awaits a sheet, a
 * dialog or a file, then changes DiveEditorState. The card and the rows don't wait for a result:
 * they listen to the state's changed signal and read what they show from the state in refresh().
 * An await can outlast the page, so an action that goes on to write holds a QPointer to itself and
 * checks it, then alive(), before it touches a member again.
 */
#include "features/dive_edit/dive_profile_card.h"

#include "api/http_api.h"
#include "data/format.h"
#include "data/live_computer.h"
#include "features/dive_edit/computer_import_sheet.h"
#include "features/dive_edit/dive_profile_table_sheet.h"
#include "features/dive_edit/dive_profile_viewer.h"
#include "features/dive_edit/state/dive_editor_layout.h"
#include "features/dive_edit/state/dive_editor_profiles.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/dive_profile_chart.h"
#include "widgets/form_tiles.h"
#include "widgets/overlay_host.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSizePolicy>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kTable = 0xe265; // table_chart
constexpr char16_t kOpen = 0xf1ce; // open_in_full
constexpr char16_t kFile = 0xe873; // description

// Holds the replacement as a function-local static, built on first use, so setProfileTableOpener()
// may run before anything else here. The reference lets the setter and openTable() share one
// object, which starts out empty.
ProfileTableOpener &tableOpener()
{
    static ProfileTableOpener opener;
    return opener;
}

// Same pattern as tableOpener(). While this is empty, importComputerDump() falls back to
// createLiveComputerScanner().
ComputerScannerFactory &scannerFactory()
{
    static ComputerScannerFactory factory;
    return factory;
}

// A widget that runs onTap when clicked or when Return or Space is pressed on it.
class TapArea : public QWidget
{
public:
    TapArea(std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // A plain QWidget takes no focus by default. Without this policy Tab and clicks would not
        // focus the area and keyPressEvent() would not see Return or Space.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Accepting the press ends it here; an ignored press would travel on to the parent widget.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The pressed widget also gets the release when the pointer has left it, for example at x
        // = -5. The rect test makes sliding off before letting go cancel the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_onTap();
            return;
        }
        // Other keys go to the base class, which ignores them so that a parent can still use them,
        // for instance for shortcuts or scrolling.
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// Sets up what stays the same for the button's lifetime. Colours are left to paintButton(),
// because they follow the theme and the enabled state. The glyph is the button's text in the icon
// font, so a style sheet colour tints it.
QToolButton *cardIconButton(const QString &key, char16_t glyph, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(materialIconFont(20));
    button->setText(QString(QChar(glyph)));
    button->setFixedSize(36, 36);
    return button;
}

// Bakes the colour into a style sheet from the enabled state at the time of the call, so call it
// again after every setEnabled(). Black ink on a disabled button becomes #61000000: 0.38 of full
// alpha is 97, or hex 61. The 18 px radius is half the 36 px size that cardIconButton() sets,
// which makes the hover background a circle.
void paintButton(QToolButton *button, const QColor &ink)
{
    QColor color = ink;
    if (!button->isEnabled())
        color.setAlphaF(0.38f);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 18px; }"
                                         "QToolButton:hover, QToolButton:focus { background: rgba(127,127,127,0.14); }")
                              .arg(color.name(QColor::HexArgb)));
}

} // namespace

// Applies to the whole process and to tables opened from now on.
void setProfileTableOpener(ProfileTableOpener opener)
{
    tableOpener() = std::move(opener);
}

// The factory is called anew for each computer import, so it has to return a fresh scanner every
// time.
void setComputerScannerFactory(ComputerScannerFactory factory)
{
    scannerFactory() = std::move(factory);
}

// ---- DiveProfileActions -------------------------------------------------------

DiveProfileActions::DiveProfileActions(DiveEditorState &state, HttpKestrovaneApi &api, QWidget *page)
    : QObject(page)
    , m_state(state)
    , m_api(api)
    , m_page(page)
{ }

// A QCoro task starts running at once, up to its first suspension, and dropping the Task object
// detaches the coroutine without cancelling it. That lets a click handler return while the sheet
// is still open.
void DiveProfileActions::start(QCoro::Task<void> (DiveProfileActions::*action)())
{
    [[maybe_unused]] auto running = (this->*action)();
}

// Reads a member, so after an await it may be called only once a QPointer has shown that this
// object still exists.
bool DiveProfileActions::alive() const
{
    return m_state.mounted();
}

QCoro::Task<void> DiveProfileActions::openViewer()
{
    const std::optional<QString> diveId = m_state.editorDiveId();
    // With neither a profile in the editor nor a dive id there is nothing to draw. refresh()
    // enables the viewer button by the same condition, but a tap on the row or the chart gets here
    // without that button.
    if (m_state.profiles.isEmpty() && !diveId)
        co_return;
    DiveProfileViewerInputs inputs;
    inputs.diveId = diveId;
    inputs.explorer = m_state.level == QLatin1String("professional");
    const QString site = m_state.siteQuery.text().trimmed();
    inputs.title = site.isEmpty() ? UiCopy::t("diveProfile") : site;
    // Left unset when the editor holds no profile; the viewer then has only the dive id to go by.
    if (!m_state.profiles.isEmpty())
        inputs.profiles = m_state.profiles;
    inputs.fahrenheit = m_state.fahrenheit();
    inputs.tissueModel = m_state.tissueModel;
    // 0.21 is the oxygen fraction of air, taken when the first tank is not filled in.
    inputs.o2Fraction = m_state.tanks[0] ? m_state.tankO2Fraction(*m_state.tanks[0]) : 0.21;
    // Inputs and session are locals of the coroutine, so they live in its frame until the viewer
    // is done. Nothing is read from this object after the await, which is why no QPointer is
    // needed here.
    const Session session = m_state.session();
    co_await showDiveProfileViewer(m_page, m_api, session, inputs);
}

QCoro::Task<void> DiveProfileActions::openTable()
{
    if (m_state.profiles.isEmpty())
        co_return;
    QPointer<QObject> self(this);
    // Stores the index that shownProfileIndex() gives, the same one refresh() marks in the
    // segments, before the profile is taken from the state.
    m_state.profileIndex = shownProfileIndex(m_state);
    // A copy of its own, so it still holds the profile as it was opened when applyEditedProfile()
    // receives it beside the edited one.
    const DiveProfile profile = tableProfileOf(m_state);
    // Both unit flags are plain bools, and the opener takes fahrenheit first. Swapping them would
    // compile and show the wrong units.
    const bool fahrenheit = m_state.fahrenheit();
    const bool imperial = m_state.imperial();
    const ProfileTableOpener &opener = tableOpener();
    std::optional<DiveProfile> edited;
    if (opener)
        edited = co_await opener(m_page, fahrenheit, imperial, profile);
    else
        edited = co_await showDiveProfileTable(m_page, fahrenheit, imperial, profile);
    // The order counts: self is tested first because alive() reads a member of an object that may
    // be gone. An empty result means there is no edited profile to apply, and the state stays as
    // it is.
    if (!self || !alive() || !edited)
        co_return;
    applyEditedProfile(m_state, profile, *edited);
}

QCoro::Task<void> DiveProfileActions::confirmDelete()
{
    QPointer<QObject> self(this);
    OverlayHost *host = OverlayHost::of(m_page);
    // Without an overlay host the question can't be asked, so nothing is deleted.
    if (!host)
        co_return;
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("dive-profile-delete-confirm"));
    dialog->addAction(QStringLiteral("dive-profile-delete-confirm-no"), QString(), false);
    dialog->addAction(
        QStringLiteral("dive-profile-delete-confirm-yes"), QString(), true, AlertDialog::ActionStyle::Filled);
    // The dialog starts with empty texts and gets them here. The callback captures nothing and
    // works on the dialog passed to it, so it doesn't depend on this coroutine. The action ids
    // must match the ones added above.
    dialog->setRetranslate([](AlertDialog &d) {
        d.setTexts(UiCopy::t("deleteProfileQ"), UiCopy::t("deleteProfileBody"));
        d.setActionText(QStringLiteral("dive-profile-delete-confirm-no"), UiCopy::t("cancel"));
        d.setActionText(QStringLiteral("dive-profile-delete-confirm-yes"), UiCopy::t("delete"));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> answer = co_await host->push<bool>(dialog, options);
    // A dialog closed without an answer gives no value and counts as "no".
    if (!self || !alive() || !answer.value_or(false))
        co_return;
    co_await deleteEditorProfile(m_state, m_api);
}

QCoro::Task<void> DiveProfileActions::importComputerDump()
{
    QPointer<QObject> self(this);
    // The factory is tested before the call because calling an empty std::function throws. The
    // scanner belongs to this import alone and its ownership moves into the sheet.
    std::unique_ptr<LiveComputerScanner> scanner = scannerFactory() ? scannerFactory()() : createLiveComputerScanner();
    const Session session = m_state.session();
    // One dive for this editor: the sheet hands it over without a server import.
    const std::optional<int> pickLimit = 1;
    const std::optional<ComputerImportResult> result
        = co_await showComputerImportSheet(m_api, m_page, std::move(scanner), session, pickLimit);
    if (!self || !alive() || !result)
        co_return;
    // A profile-only result changes just the curve. If it carries no dump it falls through to the
    // candidate check below.
    if (result->profileOnly && result->dump) {
        applyProfileOnly(m_state, *result->dump, std::nullopt);
        co_return;
    }
    if (!result->candidate)
        co_return;
    // No await lies between the check of self and this write, so that check still holds. The dive
    // has to be in the state before the preview is asked for.
    takeImportedDive(m_state, *result->candidate, result->dump);
    // The start moved: what lies before the dive is asked again.
    DiveEditorState *state = &m_state;
    co_await state->refreshPreview();
}

QCoro::Task<void> DiveProfileActions::importProfileFile()
{
    QPointer<QObject> self(this);
    const std::optional<DownloadedDump> picked = co_await pickComputerDumpFile();
    if (!self || !alive() || !picked)
        co_return;
    const std::optional<QByteArray> dump = dumpFromProfileFile(picked->bytes);
    // An unreadable file leaves the profiles alone. Only the message changes, and notify() follows
    // so that listeners come to read it.
    if (!dump) {
        m_state.sheetMessage = UiCopy::t("errProfileFile");
        m_state.notify();
        co_return;
    }
    applyProfileOnly(m_state, *dump, picked->name);
}

// ---- DiveProfileCard ----------------------------------------------------------

DiveProfileCard::DiveProfileCard(DiveEditorState &state, DiveProfileActions &actions, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(actions)
    , m_compact(compact)
{
    setObjectName(compact ? QStringLiteral("dive-profile-inset") : QStringLiteral("dive-profile-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_group = new BevelGroup(compact ? QString() : QStringLiteral("dive-profile-group"), QString(), this);
    outer->addWidget(m_group);

    auto *row = new TapArea([this] { m_actions.start(&DiveProfileActions::openViewer); });
    m_row = row;
    row->setObjectName(QStringLiteral("dive-profile-row"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, compact ? 0 : 4, 0, compact ? 0 : 4);
    rowLayout->setSpacing(12);
    m_icon = new QLabel(QString(QChar(MaterialIcon::showChart)));
    m_icon->setFont(materialIconFont(compact ? 20 : 24));
    m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(kTeal.name()));
    rowLayout->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("dive-profile-title"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setTextFormat(Qt::PlainText);
    // A long device name is elided to the width the row leaves it, again on
    // every resize; the whole name stays in the tooltip and accessible name.
    m_title->setMinimumWidth(1);
    // Ignored keeps the label's size hint out of the layout. Otherwise a long name would widen the
    // row, and each elided text would change the hint and with it the width it was cut for.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label is watched instead of the card, because its width also changes when a neighbour in
    // the row, such as the table button, is shown or hidden.
    m_title->installEventFilter(this);
    texts->addWidget(m_title);
    // The inset has no subtitle and no table button. Both pointers stay null there, so code that
    // uses them has to test them first.
    if (!compact) {
        m_subtitle = new QLabel;
        m_subtitle->setObjectName(QStringLiteral("dive-profile-subtitle"));
        texts->addWidget(m_subtitle);
    }
    rowLayout->addLayout(texts, 1);
    if (!compact) {
        m_table = cardIconButton(QStringLiteral("dive-profile-table"), kTable, row);
        connect(m_table, &QToolButton::clicked, this, [this] { m_actions.start(&DiveProfileActions::openTable); });
        rowLayout->addWidget(m_table);
    }
    m_viewer = cardIconButton(QStringLiteral("dive-profile-open"), kOpen, row);
    connect(m_viewer, &QToolButton::clicked, this, [this] { m_actions.start(&DiveProfileActions::openViewer); });
    rowLayout->addWidget(m_viewer);
    m_delete = cardIconButton(QStringLiteral("dive-profile-delete"), MaterialIcon::deleteBin, row);
    connect(m_delete, &QToolButton::clicked, this, [this] { m_actions.start(&DiveProfileActions::confirmDelete); });
    rowLayout->addWidget(m_delete);
    m_group->addRow(row);

    m_segments = new QWidget;
    m_segments->setObjectName(QStringLiteral("dive-profile-select"));
    auto *segmentRow = new QHBoxLayout(m_segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_group->addRow(m_segments);

    m_chart = new DiveProfileChart;
    m_chart->setObjectName(QStringLiteral("dive-profile-chart"));
    m_chart->setOverlay(false);
    m_chart->setDetailed(false);
    m_chart->setChartHeight(compact ? 168 : 180);
    // m_chartHolder names whatever sits in the group, the tap area or the bare chart, so that
    // refresh() can hide that one widget and leave no empty row.
    if (compact) {
        // Tapping the inset's chart opens the viewer.
        auto *holder = new TapArea([this] { m_actions.start(&DiveProfileActions::openViewer); });
        holder->setObjectName(QStringLiteral("dive-profile-chart-tap"));
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(m_chart);
        m_chartHolder = holder;
    } else {
        m_chartHolder = m_chart;
    }
    m_group->addRow(m_chartHolder);

    connect(&m_state, &DiveEditorState::changed, this, &DiveProfileCard::refresh);
    // Comes last, since it ends in refresh() and both need all the widgets made above.
    retranslate();
}

// The flag starts as false, so an inset stays hidden until this is called with true.
void DiveProfileCard::setWide(bool wide)
{
    m_wide = wide;
    refresh();
}

void DiveProfileCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change takes the same path because retranslate() ends in refresh(), which writes
    // the colours anew.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

bool DiveProfileCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title && event->type() == QEvent::Resize)
        elideTitle();
    return QWidget::eventFilter(watched, event);
}

// Cuts from m_titleText and not from the label, so a label that grows gets its lost characters
// back. Line breaks become spaces to keep the title on one line.
void DiveProfileCard::elideTitle()
{
    QString line = m_titleText;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_title->setText(m_title->fontMetrics().elidedText(line, Qt::ElideRight, m_title->width()));
}

void DiveProfileCard::retranslate()
{
    m_group->setTitle(UiCopy::t("diveProfile"));
    m_row->setAccessibleName(UiCopy::t("profileViewer"));
    m_chartHolder->setAccessibleName(UiCopy::t("diveProfile"));
    if (m_table) {
        m_table->setToolTip(UiCopy::t("profileTable"));
        m_table->setAccessibleName(UiCopy::t("profileTable"));
    }
    m_viewer->setToolTip(UiCopy::t("profileViewer"));
    m_viewer->setAccessibleName(UiCopy::t("profileViewer"));
    m_delete->setToolTip(UiCopy::t("deleteProfile"));
    m_delete->setAccessibleName(UiCopy::t("deleteProfile"));
    refresh();
}

void DiveProfileCard::rebuildSegments(int count)
{
    // Keeping the buttons when the count is unchanged is more than a saving. A click on a segment
    // notifies the state, which can lead back here while that button is still in its own signal;
    // deleting it then would crash.
    if (int(m_segmentButtons.size()) == count)
        return;
    // Deleting a widget also takes it out of its parent and layout. The pointers left in the
    // vector are stale until clear().
    for (QPushButton *button : m_segmentButtons)
        delete button;
    m_segmentButtons.clear();
    const QString base = QStringLiteral("QPushButton { border: 1px solid rgba(20,184,166,0.7); padding: 4px 10px; "
                                        "background: transparent; %1 }"
                                        "QPushButton:checked { background: rgba(20,184,166,0.32); }");
    for (int i = 0; i < count; ++i) {
        auto *button = new QPushButton(QString::number(i + 1), m_segments);
        button->setObjectName(QStringLiteral("dive-profile-select-%1").arg(i));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(UiCopy::t("diveProfile") + u' ' + QString::number(i + 1));
        QString corners;
        // Only the outer ends are round: of three buttons the first gets its left corners, the
        // last its right ones and the middle stays square.
        if (i == 0)
            corners += QStringLiteral("border-top-left-radius: 14px; border-bottom-left-radius: 14px;");
        if (i == count - 1)
            corners += QStringLiteral("border-top-right-radius: 14px; border-bottom-right-radius: 14px;");
        button->setStyleSheet(base.arg(corners));
        // Only the index is written here. Title, check marks and chart follow in refresh(), in
        // this card and in any other on the same state.
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_state.profileIndex = i;
            m_state.notify();
        });
        m_segments->layout()->addWidget(button);
        button->show(); // made after its row was shown
        m_segmentButtons.push_back(button);
    }
}

void DiveProfileCard::refresh()
{
    const DiveEditorState &s = m_state;
    // The card shows when m_compact equals m_wide, so with the same wide flag a form card and an
    // inset are never both on show.
    setVisible(s.hasProfile && (m_compact ? m_wide : !m_wide));
    // isHidden() tells only whether this widget itself was hidden. isVisible() is also false while
    // the page is not yet on screen, and the card would then open unfilled. Changes missed while
    // hidden are picked up by the refresh that shows it.
    if (isHidden())
        return;
    const int index = shownProfileIndex(s);
    const DiveProfile *profile = s.profiles.isEmpty() ? nullptr : &s.profiles.at(index);
    m_titleText = profile && profile->label && !profile->label->isEmpty() ? *profile->label : UiCopy::t("computerProfile");
    m_title->setToolTip(m_titleText);
    m_title->setAccessibleName(m_titleText);
    elideTitle();
    if (m_subtitle) {
        m_subtitle->setText(s.profileSampleCount < 1
                ? UiCopy::t("hasDepthCurve")
                : UiCopy::t("profileSamples", {{"count", formatDecimal(double(s.profileSampleCount), 0)}}));
    }
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    if (m_subtitle)
        setTextColor(m_subtitle, surfaces.mutedInk);
    if (m_table) {
        m_table->setVisible(s.level == QLatin1String("professional"));
        m_table->setEnabled(!s.profiles.isEmpty());
        paintButton(m_table, surfaces.ink);
    }
    // Mirrors the early return of openViewer(). Enabling comes before paintButton() here and for
    // the other buttons, because the colour depends on it.
    m_viewer->setEnabled(!s.profiles.isEmpty() || s.editorDiveId().has_value());
    paintButton(m_viewer, surfaces.ink);
    // Deleting is off during a save; the inset also blocks it for a read-only state.
    m_delete->setEnabled(!s.saving && !(m_compact && s.readOnly()));
    paintButton(m_delete, surfaces.ink);

    const int count = int(s.profiles.size());
    // A single profile needs no choice: a count of 1 makes no buttons, a count of 3 makes three.
    rebuildSegments(count > 1 ? count : 0);
    m_segments->setVisible(count > 1);
    // The buttons are checkable but not exclusive, so clicking the chosen one would uncheck it.
    // This loop sets them all from the index again; setChecked() doesn't emit clicked, so it can't
    // start another round.
    for (int i = 0; i < int(m_segmentButtons.size()); ++i)
        m_segmentButtons[size_t(i)]->setChecked(i == index);

    // hasProfile can be true while the list is empty. The card then shows its title row without a
    // chart.
    m_chartHolder->setVisible(count > 0);
    // The chart lays itself out again on every change it is handed: hand it
    // only what changed (the state's list is shared until it is replaced).
    if (count > 0 && (m_shownProfiles.constData() != s.profiles.constData() || m_shownProfiles.size() != count)) {
        // Keeping a copy shares the list's data and also keeps that block alive, so a new list
        // can't turn up at the same address and pass for the old one.
        m_shownProfiles = s.profiles;
        m_chart->setProfiles(s.profiles);
    }
    // Runs after setProfiles(), so the index refers to the list the chart now holds.
    if (count > 0 && index != m_shownIndex) {
        m_shownIndex = index;
        m_chart->setSelectedProfile(index);
    }
    if (count > 0 && s.fahrenheit() != m_shownFahrenheit) {
        m_shownFahrenheit = s.fahrenheit();
        m_chart->setFahrenheit(m_shownFahrenheit);
    }
}

// ---- DiveComputerRows ---------------------------------------------------------

DiveComputerRows::DiveComputerRows(DiveEditorState &state, DiveProfileActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("dive-computer-rows"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The callbacks hold actions by reference, so it must outlive these rows. Labels are empty
    // until retranslate() sets them.
    m_import = new RowTile(QStringLiteral("dive-computer-import"), MaterialIcon::memory, QString(), QString(),
        [&actions] { actions.start(&DiveProfileActions::importComputerDump); });
    column->addWidget(m_import);
    m_file = new RowTile(QStringLiteral("dive-profile-file"), kFile, QString(), QString(),
        [&actions] { actions.start(&DiveProfileActions::importProfileFile); });
    column->addWidget(m_file);
    connect(&m_state, &DiveEditorState::changed, this, &DiveComputerRows::refresh);
    retranslate();
}

void DiveComputerRows::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void DiveComputerRows::retranslate()
{
    m_import->setLabel(UiCopy::t("moreImportComputer"));
    m_import->setValue(UiCopy::t("import300"));
    m_file->setLabel(UiCopy::t("profileFromFile"));
    m_file->setValue(UiCopy::t("profileFromFileHint"));
    refresh();
}

void DiveComputerRows::refresh()
{
    m_file->setVisible(m_state.level == QLatin1String("professional"));
    // Both imports write to the editor's state, so neither can be started from here during a save.
    const bool idle = !m_state.saving;
    m_import->setEnabled(idle);
    m_file->setEnabled(idle);
}
