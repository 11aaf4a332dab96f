/*
 * Builds the two smart grouping sheets on a shared base that holds the header, error line, mode
 * segments, gap stepper and scrolled list, while the subclasses fill the list and run the apply.
 * Input goes to the state object; its changed signal leads to refresh() and its listChanged signal
 * to rebuildList(), and ticks and segments are written back under signal blockers so that they do
 * not echo. Confirming awaits the state, after which announce() shows the toast with its undo and,
 * on full success, closes the sheet. The opener's result joins the closing value with a shared
 * applied flag, so a run that got only part of the way still counts.
 */
#include "features/catalog/smart_grouping_dialogs.h"

#include "data/format.h"
#include "data/run_detached.h"
#include "features/catalog/catalog_group_editor.h"
#include "features/catalog/smart_apply_undo.h"
#include "features/catalog/state/smart_grouping_state.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/editor_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/plain_button_text.h"
#include "widgets/row_check_box.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QVBoxLayout>

#include <functional>

namespace {

using Mode = SmartGroupingState::Mode;

// Gives the untranslated ending of a segment's object name: the prefix "smart-trip" with Mode::Gap
// becomes "smart-trip-mode-gap". The return after the switch covers an int that matches no
// enumerator.
const char *modeKey(int mode)
{
    switch (Mode(mode)) {
    case Mode::Gap:
        return "gap";
    case Mode::Country:
        return "country";
    case Mode::Window:
        return "window";
    }
    return "gap";
}

// The short keys serve windows that narrow() finds too small for the full labels. An int outside
// the enum falls back to the long gap label, whatever narrow says.
const char *modeLabelKey(int mode, bool narrow)
{
    switch (Mode(mode)) {
    case Mode::Gap:
        return narrow ? "smartTripModeGapShort" : "smartTripModeGap";
    case Mode::Country:
        return narrow ? "smartTripModeCountryShort" : "smartTripModeCountry";
    case Mode::Window:
        return narrow ? "smartTripModeWindowShort" : "smartTripModeWindow";
    }
    return "smartTripModeGap";
}

const char *modeHintKey(Mode mode)
{
    switch (mode) {
    case Mode::Gap:
        return "smartTripGapHint";
    case Mode::Country:
        return "smartTripCountryHint";
    case Mode::Window:
        return "smartTripWindowHint";
    }
    return "smartTripGapHint";
}

QLabel *groupingLabel(const QString &key, int pixelSize, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    // With Qt's automatic format a text that looks like HTML would be drawn as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

// A segmented single choice: checkable buttons in a row, rounded at both ends.
QWidget *segmentRow(const QString &key, const QStringList &keys, QList<std::pair<int, QPushButton *>> &buttons,
    const QList<int> &ids, std::function<void(int)> onChoose, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *group = new QButtonGroup(row);
    group->setExclusive(true);
    // keys and ids run in parallel, so ids needs an entry for every key. The first segment is
    // rounded on the left and the last on the right; a row of one would be rounded on the left
    // alone, because i == 0 is tested first.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        auto *button = new QPushButton(row);
        button->setObjectName(keys[i]);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QString corner = i == 0 ? QStringLiteral("border-top-left-radius: 16px; border-bottom-left-radius: 16px;")
            : i == keys.size() - 1 ? QStringLiteral("border-top-right-radius: 16px; border-bottom-right-radius: 16px;")
                                   : QString();
        // The focus shows as the segment's own teal outline: the style's
        // square frame would stand inside the rounded ends.
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 10px; border: 1px solid rgba(128,128,128,0.5);"
                                             " background: transparent; outline: none; %1 }"
                                             "QPushButton:checked { background: rgba(20,184,166,0.22); }"
                                             "QPushButton:focus { border-color: #14B8A6; }")
                                  .arg(corner));
        // The id is the enum value as an int. It comes back through idClicked and is what
        // checkSegment() compares with the state.
        group->addButton(button, ids[i]);
        buttons.append({ids[i], button});
        layout->addWidget(button, 1);
    }
    // idClicked follows a click and not setChecked(), so writing the state back does not call
    // onChoose. A click on the segment that is checked already reports its id again.
    QObject::connect(group, &QButtonGroup::idClicked, row, [onChoose = std::move(onChoose)](int id) { onChoose(id); });
    return row;
}

// Runs on every refresh, so a button that has the ink already is left alone and gets no needless
// palette change. The style sheet in segmentRow() names no text colour, which leaves that to the
// palette set here.
void inkSegments(const QList<std::pair<int, QPushButton *>> &buttons, const QColor &ink)
{
    for (const auto &[id, button] : buttons) {
        QPalette palette = button->palette();
        if (palette.color(QPalette::ButtonText) == ink)
            continue;
        palette.setColor(QPalette::ButtonText, ink);
        button->setPalette(palette);
    }
}

// The order of the buttons does not matter: Qt refuses to uncheck the checked button of an
// exclusive group, and checking the new one releases the old. For the same reason an id that is
// not in the row leaves the earlier choice checked.
void checkSegment(const QList<std::pair<int, QPushButton *>> &buttons, int current)
{
    for (const auto &[id, button] : buttons) {
        const QSignalBlocker block(button);
        button->setChecked(id == current);
    }
}

// At most two lines of muted text, the second cut with an ellipsis; one
// line high when the text fits on one.
class TwoLineText : public QWidget
{
public:
    TwoLineText(QString text, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
    {
        QFont small = font();
        small.setPixelSize(12);
        setFont(small);
        // Mouse events go to the CheckRow underneath, which turns them into a tick.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    // Compares the width of the whole text on one line with the space given. With a line spacing
    // of 15, a text 300 pixels wide gets 1 * 15 + 2 = 17 at width 320 and 2 * 15 + 2 = 32 at width
    // 200; a text of 700 pixels gets 32 there as well, since paintEvent() elides what is left
    // over.
    int heightForWidth(int width) const override
    {
        const QFontMetrics metrics = fontMetrics();
        const int lines = metrics.horizontalAdvance(m_text) <= width ? 1 : 2;
        return lines * metrics.lineSpacing() + 2;
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), heightForWidth(width())}; }
    // A minimum width of zero lets a long subtitle shrink with the list instead of forcing the row
    // to the full length of its text.
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing() + 2}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_color);
        const QFontMetrics metrics = fontMetrics();
        // The text layout serves only to find where the first line breaks between words. The
        // drawing is done with drawText(), so that the second line can take the whole remainder
        // and be elided.
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (!first.isValid()) {
            // Every beginLayout() needs its endLayout(), on this early return too.
            layout.endLayout();
            return;
        }
        first.setLineWidth(width());
        // Counts the characters on the first line, with the space at the break. If "Red Sea · 12
        // May" breaks before the 12, cut is 10: left(10) trimmed draws "Red Sea ·" and mid(10)
        // leaves "12 May" for the second line.
        const int cut = first.textStart() + first.textLength();
        layout.endLayout();
        painter.drawText(
            QRect(0, 0, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, m_text.left(cut).trimmed());
        const QString rest = m_text.mid(cut);
        if (!rest.isEmpty()) {
            painter.drawText(QRect(0, metrics.lineSpacing(), width(), metrics.lineSpacing()),
                Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(rest, Qt::ElideRight, width()));
        }
    }

private:
    QString m_text;
    // Invalid until setColor() is called, so addRow() sets it as it builds the row, before the
    // first paint.
    QColor m_color;
};

// A list row: a press anywhere on it ticks its box.
class CheckRow : public QWidget
{
public:
    CheckRow(QWidget *parent)
        : QWidget(parent)
    {
        setCursor(Qt::PointingHandCursor);
    }
    // A child of the row, set by addRow() after construction; until then a press on the row does
    // nothing.
    RowCheckBox *box = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release has to land inside the row, so a press dragged off it is dropped, as with a
        // push button. click() makes the box emit toggled, so the state hears of it in the same
        // way as from the box itself.
        if (box && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            box->click();
    }
};

} // namespace

// ---- The shared sheet ----

SmartGroupingSheet::SmartGroupingSheet(HttpKestrovaneApi &api, Session session, QString prefix, const char *titleKey,
    SmartGroupingState *state, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_prefix(std::move(prefix))
    , m_titleKey(titleKey)
    , m_stateBase(state)
    , m_title(groupingLabel(m_prefix + QStringLiteral("-title"), 22, this, true))
    , m_cancel(new QPushButton(this))
    , m_confirm(new QPushButton(this))
    , m_errorLabel(new QLabel(this))
{
    setObjectName(m_prefix + QStringLiteral("-content"));
    // The subclasses create the state without a parent and hand it over here; from now on it is
    // deleted with the sheet.
    state->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 16, 0);
    header->setSpacing(8);
    // While an apply runs, closing lets its requests finish; the sheet
    // answers without a value then.
    header->addWidget(new VelkoSheetCloseButton(m_prefix + QStringLiteral("-close"), [this] {
        if (m_stateBase->busy())
            OverlayHost::close(this);
        else
            closeSheet(false);
    }));
    header->addWidget(m_title, 1);
    m_cancel->setObjectName(m_prefix + QStringLiteral("-cancel"));
    AlertDialog::styleAction(m_cancel, AlertDialog::ActionStyle::Text);
    m_confirm->setObjectName(m_prefix + QStringLiteral("-confirm"));
    AlertDialog::styleAction(m_confirm, AlertDialog::ActionStyle::Filled);
    // Appended to what styleAction() has set, because setStyleSheet() replaces the whole sheet of
    // rules.
    m_confirm->setStyleSheet(m_confirm->styleSheet()
        + QStringLiteral("QPushButton:disabled { background: rgba(127,127,127,0.22); color: rgba(127,127,127,0.9); }"));
    header->addWidget(m_cancel);
    header->addWidget(m_confirm);
    column->addLayout(header);
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeSheet(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The state is asked again at the click, as the button's enabled look is only as fresh as
        // the last refresh().
        if (!m_stateBase->busy() && canConfirm())
            confirm();
    });

    // addModeSegments(), addGapRow() and addListArea() parent their widgets to the widget that
    // carries this layout, so m_form has to exist before a subclass constructor calls them.
    m_form = addEditorSheetForm(column, m_errorLabel, m_prefix);
    m_form->setSpacing(10);

    // Of the two signals only listChanged throws the rows away. changed keeps them and brings
    // their ticks up to date, since refresh() ends in syncTicks().
    connect(state, &SmartGroupingState::changed, this, [this] { refresh(); });
    connect(state, &SmartGroupingState::listChanged, this, [this] { rebuildList(); });
}

// The mode's int is the button's id, which a click hands to chooseMode() and refresh() compares
// with the state's mode. A subclass passes just the modes it offers: the smart group sheet leaves
// out Mode::Window.
void SmartGroupingSheet::addModeSegments(const QList<int> &modes)
{
    QStringList keys;
    for (int mode : modes)
        keys.append(m_prefix + QStringLiteral("-mode-") + QLatin1String(modeKey(mode)));
    QWidget *body = m_form->parentWidget();
    m_form->addWidget(segmentRow(
        m_prefix + QStringLiteral("-mode"), keys, m_modeButtons, modes, [this](int id) { chooseMode(id); }, body));
    m_hint = groupingLabel(m_prefix + QStringLiteral("-mode-hint"), 12, body);
    m_hint->setWordWrap(true);
    // Labels in this list get the muted ink again on each refresh(), which is how a theme change
    // reaches them.
    m_mutedLabels.append(m_hint);
    m_form->addWidget(m_hint);
}

void SmartGroupingSheet::addGapRow()
{
    QWidget *body = m_form->parentWidget();
    m_gapRow = new QWidget(body);
    auto *row = new QHBoxLayout(m_gapRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_gapLabel = groupingLabel(m_prefix + QStringLiteral("-gap-label"), 14, m_gapRow);
    auto *dec = new IconButton(MaterialIcon::removeCircleOutline, 8, m_gapRow);
    dec->setObjectName(m_prefix + QStringLiteral("-gap-dec"));
    m_gapDec = dec;
    m_gapValue = groupingLabel(m_prefix + QStringLiteral("-gap-value"), 16, m_gapRow, true);
    m_gapValue->setAlignment(Qt::AlignCenter);
    // The minimum width keeps the two buttons from shifting when the number gains or loses a
    // digit.
    m_gapValue->setMinimumWidth(32);
    auto *inc = new IconButton(MaterialIcon::addCircleOutline, 8, m_gapRow);
    inc->setObjectName(m_prefix + QStringLiteral("-gap-inc"));
    m_gapInc = inc;
    row->addWidget(m_gapLabel);
    row->addStretch(1);
    row->addWidget(m_gapDec);
    row->addWidget(m_gapValue);
    row->addWidget(m_gapInc);
    // The steps stay in range because refresh() disables minus at kMinGap and plus at kMaxGap. The
    // number on screen is not touched here; refresh() reads it back from the state.
    connect(m_gapDec, &QAbstractButton::clicked, this, [this] { m_stateBase->setGapDays(m_stateBase->gapDays() - 1); });
    connect(m_gapInc, &QAbstractButton::clicked, this, [this] { m_stateBase->setGapDays(m_stateBase->gapDays() + 1); });
    m_form->addWidget(m_gapRow);
}

// m_list is null until this has run, and rebuildList() returns early as long as it is. The fixed
// height keeps the sheet from growing and shrinking with the number of rows; a longer list
// scrolls, and the stretch takes up spare room below.
void SmartGroupingSheet::addListArea(int height)
{
    m_list = clearScrollArea(Qt::Vertical, m_form->parentWidget());
    m_list->setObjectName(m_prefix + QStringLiteral("-list"));
    m_list->setFixedHeight(height);
    m_form->addWidget(m_list);
    m_form->addStretch(1);
}

// Returns an empty list that has no parent yet, and its row layout through rows. The caller fills
// it and then gives it to m_list, which becomes its owner.
QWidget *SmartGroupingSheet::newList(QVBoxLayout **rows)
{
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    *rows = new QVBoxLayout(list);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(2);
    return list;
}

// Builds a CheckRow with the box above and the subtitle below. The returned box belongs to the row
// and goes with the list, so callers may keep the pointer only until the next rebuild; they use it
// in syncTicks(). The colours are fixed at this moment, and a theme change therefore needs new
// rows.
RowCheckBox *SmartGroupingSheet::addRow(QWidget *list, QVBoxLayout *rows, const QString &key, const QString &title,
    const QString &subtitle, bool ticked, std::function<void(bool)> onTick)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *row = new CheckRow(list);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    auto *box = new RowCheckBox(plainButtonText(title), row);
    row->box = box;
    box->setObjectName(key);
    // Assistive technology gets the title as it stands, not the form that plainButtonText()
    // prepares for the button face.
    box->setAccessibleName(title);
    box->setAccessibleDescription(subtitle);
    box->setCursor(Qt::PointingHandCursor);
    // Set before toggled is connected below, so building a row does not report a tick to the
    // state.
    box->setChecked(ticked);
    box->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
    column->addWidget(box);
    auto *line = new TwoLineText(subtitle, row);
    line->setObjectName(key + QStringLiteral("-subtitle"));
    line->setColor(surfaces.mutedInk);
    auto *indent = new QHBoxLayout;
    indent->setContentsMargins(26, 0, 0, 0);
    indent->addWidget(line);
    column->addLayout(indent);
    // toggled also fires for setChecked(), which is why syncTicks() blocks the box's signals while
    // it copies the state.
    connect(box, &QCheckBox::toggled, this, [onTick = std::move(onTick)](bool on) { onTick(on); });
    rows->addWidget(row);
    return box;
}

void SmartGroupingSheet::addEmptyLine(QWidget *list, QVBoxLayout *rows, const QString &text)
{
    auto *empty = groupingLabel(m_prefix + QStringLiteral("-empty"), 14, list);
    empty->setText(text);
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    setTextColor(empty, VelkoSurfaces::target(this).mutedInk);
    // A stretch on both sides centres the text in the height of the list. rebuildList() must then
    // add none of its own.
    rows->addStretch(1);
    rows->addWidget(empty);
    rows->addStretch(1);
}

// Measures the window around the sheet and not the sheet itself: 419 is narrow, 420 is not. Before
// the sheet has joined a window, window() returns the sheet, and the answer is false, so the long
// labels are used at first.
bool SmartGroupingSheet::narrow() const
{
    const QWidget *top = window();
    return top && top != this && top->width() < 420;
}

void SmartGroupingSheet::retranslate()
{
    // Kept so that resizeEvent() can tell when the labels on screen no longer fit the width.
    m_narrow = narrow();
    m_title->setText(UiCopy::t(m_titleKey));
    m_cancel->setText(UiCopy::t("cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    for (const auto &[mode, button] : std::as_const(m_modeButtons)) {
        button->setText(UiCopy::t(modeLabelKey(mode, m_narrow)));
        button->setAccessibleName(button->text());
    }
    if (m_gapRow) {
        m_gapLabel->setText(UiCopy::t("smartTripGapDays"));
        m_gapValue->setAccessibleName(m_gapLabel->text());
        m_gapDec->setAccessibleName(UiCopy::t("smartTripGapShorter"));
        m_gapDec->setToolTip(m_gapDec->accessibleName());
        m_gapInc->setAccessibleName(UiCopy::t("smartTripGapLonger"));
        m_gapInc->setToolTip(m_gapInc->accessibleName());
    }
    // Row texts are made in the language of the moment they are built, so a new language needs new
    // rows. refresh() has to follow, because it sets the remaining texts and ends in syncTicks(),
    // which walks the boxes just made.
    rebuildList();
    refresh();
}

// Copies the state into the widgets that exist and does not touch the number of rows. The hint and
// the gap row are optional and are skipped while they are null.
void SmartGroupingSheet::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    for (QLabel *label : std::as_const(m_mutedLabels))
        setTextColor(label, surfaces.mutedInk);
    const bool busy = m_stateBase->busy();
    checkSegment(m_modeButtons, int(m_stateBase->mode()));
    inkSegments(m_modeButtons, surfaces.ink);
    if (m_hint)
        m_hint->setText(UiCopy::t(modeHintKey(m_stateBase->mode())));
    if (m_gapRow) {
        setTextColor(m_gapLabel, surfaces.ink);
        setTextColor(m_gapValue, surfaces.ink);
        m_gapValue->setText(QString::number(m_stateBase->gapDays()));
        m_gapDec->setEnabled(m_stateBase->gapDays() > SmartGroupingState::kMinGap);
        m_gapInc->setEnabled(m_stateBase->gapDays() < SmartGroupingState::kMaxGap);
    }
    // Cancel answers false, which would be a wrong answer while requests are running, so it is
    // disabled then. The header's close button stays usable and closes without a value.
    m_cancel->setEnabled(!busy);
    m_confirm->setEnabled(!busy && canConfirm());
    m_confirm->setText(busy ? UiCopy::t("busy") : confirmText());
    m_confirm->setAccessibleName(m_confirm->text());
    const std::optional<QString> &error = m_stateBase->error();
    m_errorLabel->setText(error.value_or(QString()));
    // Visibility follows from whether an error is set, not from its text, so clearing the error
    // also gives its space back.
    m_errorLabel->setVisible(error.has_value());
    syncTicks();
}

// Reports a finished run. With closing set the message is shown in any case and the sheet closes
// with true; without it the sheet stays open, and the toast appears only if the run left something
// to undo. A count of 1 takes oneKey, while 0 or 3 takes manyKey.
void SmartGroupingSheet::announce(const char *oneKey, const char *manyKey, bool closing)
{
    // The flag is shared with showSmartSheet() and is not set back here. Once a run has changed
    // something, the opener gets true even if the sheet is cancelled later.
    if (m_stateBase->record().canUndo())
        *m_applied = true;
    if (closing || m_stateBase->record().canUndo()) {
        const int count = m_stateBase->appliedCount();
        const QString message = UiCopy::t(count == 1 ? oneKey : manyKey, {{"count", QString::number(count)}});
        std::function<void()> onUndo;
        // After a run that failed part-way the sheet is still open when Undo is pressed, and it
        // then closes with true; the guard covers a sheet that has gone by that time. With closing
        // set the sheet is closed just below, so onUndo stays empty.
        if (!closing) {
            const QPointer<SmartGroupingSheet> self(this);
            onUndo = [self] {
                if (self)
                    self->closeSheet(true);
            };
        }
        showSmartApplyUndoSnackBar(m_api, this, message, m_session, m_stateBase->record(), std::move(onUndo));
    }
    // Comes after the toast, which uses this sheet as its context to find the overlay host and the
    // globe.
    if (closing)
        closeSheet(true);
}

void SmartGroupingSheet::hideUndoToast()
{
    OverlayHost *host = OverlayHost::of(this);
    const QWidget *toast = host ? host->currentToast() : nullptr;
    // The name is the key that showSmartApplyUndoSnackBar() gives its toast, and the two must stay
    // equal. A toast with another name is left on screen.
    if (toast && toast->objectName() == QLatin1String("smart-apply-snackbar"))
        host->hideToast();
}

void SmartGroupingSheet::closeSheet(bool applied)
{
    OverlayHost::close(this, applied);
}

void SmartGroupingSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange) {
        // The rows and the line for an empty list took their colours when they were built, so they
        // are made anew. The other texts do not depend on the palette and need no retranslate().
        rebuildList();
        refresh();
    }
    QWidget::changeEvent(event);
}

void SmartGroupingSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    retranslate(); // made before it joined the window: its width and theme are known only now
}

void SmartGroupingSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The labels change only when the window crosses the limit in narrow(): going from 500 to 410
    // swaps in the short ones, going from 500 to 430 does nothing.
    if (narrow() != m_narrow)
        retranslate();
}

// ---- The smart trip sheet ----

SmartTripDialog::SmartTripDialog(
    HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QList<CatalogGroup> trips, QWidget *parent)
    : SmartGroupingSheet(api, session, QStringLiteral("smart-trip"), "smartTrip",
        new SmartTripState(api, session, std::move(dives), std::move(trips)), parent)
    , m_state(static_cast<SmartTripState *>(m_stateBase))
{
    addModeSegments({int(Mode::Gap), int(Mode::Country), int(Mode::Window)});
    addGapRow();
    QWidget *body = m_form->parentWidget();
    m_actionRow = segmentRow(
        QStringLiteral("smart-trip-action"),
        {QStringLiteral("smart-trip-action-create"), QStringLiteral("smart-trip-action-assign")}, m_actionButtons,
        {int(SmartTripState::CountryAction::Create), int(SmartTripState::CountryAction::Assign)},
        [this](int id) { m_state->setCountryAction(SmartTripState::CountryAction(id)); }, body);
    m_form->addWidget(m_actionRow);

    m_pickerBox = new QWidget(body);
    auto *pickerColumn = new QVBoxLayout(m_pickerBox);
    pickerColumn->setContentsMargins(0, 0, 0, 0);
    pickerColumn->setSpacing(4);
    m_pickerLabel = groupingLabel(QStringLiteral("smart-trip-assign-trip-label"), 12, m_pickerBox);
    m_mutedLabels.append(m_pickerLabel);
    m_picker = new QComboBox(m_pickerBox);
    m_picker->setObjectName(QStringLiteral("smart-trip-assign-trip"));
    // The width comes from the 12 characters set below and not from the longest entry, so a long
    // trip name does not widen the sheet.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(12);
    m_picker->view()->setTextElideMode(Qt::ElideRight);
    // The id travels as item data, so trips that share a name stay distinct. The entries are added
    // once, here, and are not refilled later.
    for (const CatalogGroup &trip : m_state->trips())
        m_picker->addItem(trip.name, trip.id);
    // QComboBox selects the first item added to an empty box. Resetting the index leaves no trip
    // chosen until the diver picks one, and lets the placeholder show.
    m_picker->setCurrentIndex(-1);
    m_pickerLabel->setBuddy(m_picker);
    // activated fires for a choice by the user and not for setCurrentIndex(), so clearing the
    // picker in code does not choose a trip.
    connect(m_picker, &QComboBox::activated, this,
        [this](int index) { m_state->chooseTrip(m_picker->itemData(index).toString()); });
    pickerColumn->addWidget(m_pickerLabel);
    pickerColumn->addWidget(m_picker);
    m_form->addWidget(m_pickerBox);

    addListArea(320);
    rebuildList();
    refresh();
}

void SmartTripDialog::retranslate()
{
    for (const auto &[action, button] : std::as_const(m_actionButtons)) {
        const bool create = SmartTripState::CountryAction(action) == SmartTripState::CountryAction::Create;
        button->setText(UiCopy::t(create ? "smartTripCreateSelected" : "smartTripAssignSelected"));
        button->setAccessibleName(button->text());
    }
    m_pickerLabel->setText(UiCopy::t("smartTripPickTrip"));
    m_picker->setPlaceholderText(UiCopy::t("smartTripPickTrip"));
    m_picker->setAccessibleName(UiCopy::t("smartTripPickTrip"));
    // Runs last because it rebuilds the list and refreshes, and so finds the texts above in place.
    SmartGroupingSheet::retranslate();
}

// The mode decides which controls show. Gap has the gap row alone; Country has the gap row and the
// create or assign choice, with the trip picker added for Assign; Window has none of the three.
void SmartTripDialog::refresh()
{
    const Mode mode = m_state->mode();
    m_gapRow->setVisible(mode != Mode::Window);
    m_actionRow->setVisible(mode == Mode::Country);
    const bool assign = m_state->countryAction() == SmartTripState::CountryAction::Assign;
    m_pickerBox->setVisible(mode == Mode::Country && assign);
    checkSegment(m_actionButtons, int(m_state->countryAction()));
    inkSegments(m_actionButtons, VelkoSurfaces::target(this).ink);
    // Only the loss of a choice is copied back, for when the state has dropped its trip. A choice
    // that was made came from the picker itself, which shows it already.
    if (!m_state->chosenTripId() && m_picker->currentIndex() != -1) {
        const QSignalBlocker block(m_picker);
        m_picker->setCurrentIndex(-1);
    }
    SmartGroupingSheet::refresh();
}

void SmartTripDialog::rebuildList()
{
    if (!m_list)
        return;
    // These hold plain pointers to boxes of the old list, which setWidget() deletes below; a
    // pointer left here would dangle in the next syncTicks().
    m_clusterBoxes.clear();
    m_diveBoxes.clear();
    QVBoxLayout *rows = nullptr;
    QWidget *list = newList(&rows);
    const QLocale here = locale();
    if (m_state->mode() == Mode::Window) {
        const QList<SmartWindowRow> &windowRows = m_state->windowRows();
        if (windowRows.isEmpty())
            addEmptyLine(list, rows, UiCopy::of(here, "smartTripNoCandidates"));
        for (const SmartWindowRow &row : windowRows) {
            // Copied so that the tick handler holds its own id. row refers into the state's list,
            // which may be replaced while the box still exists.
            const QString id = row.dive.id;
            const QString subtitle
                = row.trip.name + QStringLiteral(" · ") + formatDate(row.dive.startedAt.toLocalTime().date());
            RowCheckBox *box = addRow(list, rows, QStringLiteral("smart-trip-window-dive-") + id,
                smartDiveTitle(row.dive, here), subtitle, m_state->isWindowDiveSelected(id),
                [this, id](bool on) { m_state->setWindowDiveSelected(id, on); });
            m_diveBoxes.append({box, id});
        }
    } else {
        const QList<DiveCluster> &clusters = m_state->clusters();
        if (clusters.isEmpty())
            addEmptyLine(list, rows, UiCopy::of(here, "smartTripNoClusters"));
        // A cluster is known by its position alone, in its object name, its tick handler and
        // syncTicks(). The positions hold for the list the rows were built from, so a changed list
        // needs a rebuild before the next tick.
        for (int i = 0; i < int(clusters.size()); ++i) {
            RowCheckBox *box = addRow(list, rows, QStringLiteral("smart-trip-cluster-") + QString::number(i),
                smartClusterTitle(clusters[i], here), smartClusterPreview(clusters[i], here),
                m_state->isClusterSelected(i), [this, i](bool on) { m_state->setClusterSelected(i, on); });
            m_clusterBoxes.append({box, i});
        }
    }
    // With rows present, one stretch below keeps them at the top. When the list is empty,
    // addEmptyLine() has put in three items and there are no boxes, so nothing is added and the
    // text stays centred.
    if (!rows->count() || !m_clusterBoxes.isEmpty() || !m_diveBoxes.isEmpty())
        rows->addStretch(1);
    // Handed over once filled, since QScrollArea wants the widget's layout in place by then. It
    // deletes the earlier list at once, so a rebuild must not be started from within a row's own
    // toggled signal.
    m_list->setWidget(list);
}

void SmartTripDialog::syncTicks()
{
    for (const auto &[box, position] : std::as_const(m_clusterBoxes)) {
        const QSignalBlocker block(box);
        box->setChecked(m_state->isClusterSelected(position));
    }
    // A dive in two trips' windows shows twice with one tick.
    for (const auto &[box, id] : std::as_const(m_diveBoxes)) {
        const QSignalBlocker block(box);
        box->setChecked(m_state->isWindowDiveSelected(id));
    }
}

bool SmartTripDialog::canConfirm() const
{
    return m_state->canConfirm();
}

QString SmartTripDialog::confirmText() const
{
    return UiCopy::t(m_state->confirmLabelKey());
}

void SmartTripDialog::chooseMode(int mode)
{
    m_state->setMode(Mode(mode));
}

void SmartTripDialog::confirm()
{
    // A click handler cannot wait for the requests, so the coroutine runs on its own and checks
    // for itself whether the sheet is still there.
    runDetached(apply());
}

QCoro::Task<void> SmartTripDialog::apply()
{
    // Taken before the wait, because the sheet may be deleted while the requests run and this
    // would then be dangling.
    QPointer<SmartTripDialog> self(this);
    // The earlier toast goes only when a run is about to start; a call that would do nothing
    // leaves its Undo on screen.
    if (m_state->canConfirm() && !m_state->busy())
        hideUndoToast();
    const SmartApplyEnd end = co_await m_state->confirm();
    if (!self || !OverlayHost::isOpen(this))
        co_return; // closed meanwhile, though perhaps not deleted yet: the requests ran, nothing is announced
    // Applied closes the sheet. Failed keeps it open and offers Undo for what did go through, and
    // another outcome announces nothing. The same key serves for one dive and for many.
    if (end == SmartApplyEnd::Applied)
        announce("smartTripDone", "smartTripDone", true);
    else if (end == SmartApplyEnd::Failed)
        announce("smartTripDone", "smartTripDone", false);
}

// ---- The smart group sheet ----

SmartDiveGroupDialog::SmartDiveGroupDialog(
    HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QWidget *parent)
    : SmartGroupingSheet(api, session, QStringLiteral("smart-dive-group"), "smartDiveGroup",
        new SmartDiveGroupState(api, session, std::move(dives)), parent)
    , m_state(static_cast<SmartDiveGroupState *>(m_stateBase))
{
    addModeSegments({int(Mode::Gap), int(Mode::Country)});
    addGapRow();
    QWidget *body = m_form->parentWidget();
    // Makes one option box with its first value taken from the state. The toggled connections
    // follow further down, so this value is not written back.
    const auto flag = [this, body](const QString &key, bool on) {
        auto *box = new RowCheckBox(body);
        box->setObjectName(key);
        box->setChecked(on);
        box->setCursor(Qt::PointingHandCursor);
        box->setMinimumHeight(32);
        m_form->addWidget(box);
        return box;
    };
    m_createTrip = flag(QStringLiteral("smart-dive-group-create-trip"), m_state->createTrip());
    m_createCategory = flag(QStringLiteral("smart-dive-group-create-category"), m_state->createCategory());
    connect(m_createTrip, &QCheckBox::toggled, this, [this](bool on) { m_state->setCreateTrip(on); });
    connect(m_createCategory, &QCheckBox::toggled, this, [this](bool on) { m_state->setCreateCategory(on); });
    addListArea(300);
    rebuildList();
    refresh();
}

void SmartDiveGroupDialog::retranslate()
{
    m_createTrip->setText(UiCopy::t("smartDiveGroupCreateTrip"));
    m_createTrip->setAccessibleName(m_createTrip->text());
    m_createCategory->setText(UiCopy::t("smartDiveGroupCreateCategory"));
    m_createCategory->setAccessibleName(m_createCategory->text());
    SmartGroupingSheet::retranslate();
}

void SmartDiveGroupDialog::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (RowCheckBox *box : {m_createTrip, m_createCategory}) {
        box->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
        // Without the blocker setChecked() would emit toggled and write to the state again while
        // its own changed signal is being handled.
        const QSignalBlocker block(box);
        box->setChecked(box == m_createTrip ? m_state->createTrip() : m_state->createCategory());
    }
    SmartGroupingSheet::refresh();
}

void SmartDiveGroupDialog::rebuildList()
{
    if (!m_list)
        return;
    // Cleared before the old list is deleted by setWidget(), as in the smart trip sheet.
    m_clusterBoxes.clear();
    QVBoxLayout *rows = nullptr;
    QWidget *list = newList(&rows);
    const QLocale here = locale();
    const QList<DiveCluster> &clusters = m_state->clusters();
    if (clusters.isEmpty())
        addEmptyLine(list, rows, UiCopy::of(here, "smartTripNoClusters"));
    for (int i = 0; i < int(clusters.size()); ++i) {
        RowCheckBox *box = addRow(list, rows, QStringLiteral("smart-dive-group-cluster-") + QString::number(i),
            smartClusterTitle(clusters[i], here), smartClusterPreview(clusters[i], here), m_state->isClusterSelected(i),
            [this, i](bool on) { m_state->setClusterSelected(i, on); });
        m_clusterBoxes.append({box, i});
    }
    // The line for an empty list brings its own stretches; rows need this one to stay at the top.
    if (!clusters.isEmpty())
        rows->addStretch(1);
    m_list->setWidget(list);
}

void SmartDiveGroupDialog::syncTicks()
{
    for (const auto &[box, position] : std::as_const(m_clusterBoxes)) {
        const QSignalBlocker block(box);
        box->setChecked(m_state->isClusterSelected(position));
    }
}

bool SmartDiveGroupDialog::canConfirm() const
{
    return m_state->canConfirm();
}

QString SmartDiveGroupDialog::confirmText() const
{
    return UiCopy::t("smartDiveGroupApply");
}

void SmartDiveGroupDialog::chooseMode(int mode)
{
    m_state->setMode(Mode(mode));
}

void SmartDiveGroupDialog::confirm()
{
    runDetached(askAndApply());
}

// Asks before it applies. The sheet stays open under the question, so both waits below are
// followed by a check that it still exists.
QCoro::Task<void> SmartDiveGroupDialog::askAndApply()
{
    OverlayHost *host = OverlayHost::of(this);
    // Without a host the question cannot be put, so nothing is applied.
    if (!host)
        co_return;
    QPointer<SmartDiveGroupDialog> self(this);
    auto *question = new AlertDialog(UiCopy::t("smartDiveGroupConfirmTitle"), m_state->confirmBody());
    question->setObjectName(QStringLiteral("smart-dive-group-confirm-dialog"));
    question->addAction(QStringLiteral("smart-dive-group-confirm-no"), UiCopy::t("cancel"), false);
    question->addAction(QStringLiteral("smart-dive-group-confirm-yes"), UiCopy::t("smartDiveGroupApply"), true,
        AlertDialog::ActionStyle::Filled);
    const std::optional<bool> yes = co_await host->push<bool>(question, OverlayOptions::dialog());
    // Three answers are possible: true goes on, false is the cancel button, and no value means
    // that the question closed without an answer. self is tested first, since the sheet may have
    // gone meanwhile.
    if (!self || !yes || !*yes)
        co_return;
    // Asked again because the state may have changed while the question was open.
    if (m_state->canConfirm() && !m_state->busy())
        hideUndoToast();
    const SmartApplyEnd end = co_await m_state->confirm();
    if (!self || !OverlayHost::isOpen(this))
        co_return; // as for the smart trip sheet
    // The count picks the wording: 1 gives smartDiveGroupDoneOne, 4 gives smartDiveGroupDone.
    if (end == SmartApplyEnd::Applied)
        announce("smartDiveGroupDoneOne", "smartDiveGroupDone", true);
    else if (end == SmartApplyEnd::Failed)
        announce("smartDiveGroupDoneOne", "smartDiveGroupDone", false);
}

// ---- Opening ----

namespace {

// Shows either sheet and waits until it closes. The result tells the opener whether something was
// applied, also by a run that failed part-way.
QCoro::Task<bool> showSmartSheet(
    QWidget *context, SmartGroupingSheet *sheet, const QString &key, const QString &panelKey)
{
    // Shared and fetched before the wait, because the sheet may be deleted by the time it ends.
    const std::shared_ptr<bool> applied = sheet->appliedFlag();
    // An earlier apply's Undo would stand above the new sheet and its
    // questions, and undo under a sheet that lists what it undid.
    if (OverlayHost *host = OverlayHost::of(context)) {
        const QWidget *toast = host->currentToast();
        if (toast && toast->objectName() == QLatin1String("smart-apply-snackbar"))
            host->hideToast();
    }
    // key and panelKey refer to temporaries of the caller, which are gone once this coroutine
    // first suspends, so they may be used only before the co_await below.
    QWidget *chrome = editorSheetChrome(sheet, key, panelKey);
    const int width = context && context->window() ? context->window()->width() : 0;
    const std::optional<bool> closed
        = co_await showEditorBottomSheet<bool>(context, chrome, tripEditorSheetWidth(width));
    // A sheet closed with true gives true. One that was cancelled, or closed without a value,
    // gives false unless an earlier run in it had set the flag.
    co_return closed.value_or(false) || *applied;
}

} // namespace

QCoro::Task<bool> showSmartTripDialog(
    HttpKestrovaneApi &api, QWidget *context, QList<DiveListItem> dives, Session session, QList<CatalogGroup> groups)
{
    // groups end up in SmartTripState, whose trips() fill the picker for Assign.
    auto *sheet = new SmartTripDialog(api, std::move(session), std::move(dives), std::move(groups));
    return showSmartSheet(context, sheet, QStringLiteral("smart-trip-dialog"), QStringLiteral("smart-trip-sheet"));
}

QCoro::Task<bool> showSmartDiveGroupDialog(
    HttpKestrovaneApi &api, QWidget *context, QList<DiveListItem> dives, Session session)
{
    // Takes no groups, as this sheet has no picker for an existing trip.
    auto *sheet = new SmartDiveGroupDialog(api, std::move(session), std::move(dives));
    return showSmartSheet(
        context, sheet, QStringLiteral("smart-dive-group-dialog"), QStringLiteral("smart-dive-group-sheet"));
}
