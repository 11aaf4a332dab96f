/*
 * Lets the user step from one record's editor to the previous or next one without leaving the
 * screen. EditorStepHostBase holds the current index and swaps the editor; each editor gets an
 * EditorStepNav whose callback leads back to the host. A click in EditorStepButtons reaches the
 * editor's own handler, and requestEditorStep then asks about unsaved edits, saves if told to, and
 * only then calls the host. EditorPinnedFooter holds the save button, hint, notes, error line and
 * step buttons of an editor. Because dialogs and saves suspend the request, the editor may be gone
 * when it resumes, so its existence is checked after each wait.
 */
#include "widgets/editor_step.h"

#include "data/edit_tracking.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// A tonal button of the step row: a glyph and a one-line label, elided.
class StepButton : public QPushButton
{
public:
    // A minimum width of 0 with an expanding policy lets the two buttons share a narrow row
    // evenly; paintEvent shortens the label to fit.
    StepButton(char16_t glyph, QWidget *parent)
        : QPushButton(parent)
        , m_glyph(glyph)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(0, 36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont label = font();
        label.setPixelSize(13);
        label.setWeight(QFont::DemiBold);
        setFont(label);
    }

    // Padding 12, glyph 20, gap 6, label, padding 12: a label 60 wide asks for 110. paintEvent
    // uses the same numbers, so change them together.
    QSize sizeHint() const override { return {12 + 20 + 6 + fontMetrics().horizontalAdvance(text()) + 12, 36}; }
    QSize minimumSizeHint() const override { return {0, 36}; }

protected:
    // Draws the whole button without calling the base class, so hover, press, focus and disabled
    // states must all be shown here.
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.38);
        QColor fill = kTeal;
        fill.setAlphaF(isDown() ? 0.32 : underMouse() ? 0.26 : 0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The ring is inset by 1 because half of the 2 px pen falls outside the path; without the
        // inset the widget's edge would cut it.
        if (hasFocus()) {
            painter.setPen(QPen(kTeal, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
        }
        // The fixed parts take 50, so a button 120 wide leaves 70 for the label before it is
        // elided.
        const QString label = fontMetrics().elidedText(text(), Qt::ElideRight, width() - 12 - 20 - 6 - 12);
        const int contentWidth = 20 + 6 + fontMetrics().horizontalAdvance(label);
        // Centres glyph and label together but keeps the 12 px padding. In a width of 120 with a
        // label of 40 the content is 66 wide, so the glyph starts at 27 and the label at 53.
        const int left = std::max(12, (width() - contentWidth) / 2);
        painter.setPen(surfaces.ink);
        painter.setFont(materialIconFont(20));
        painter.drawText(QRect(left, 0, 20, height()), Qt::AlignCenter, QString(QChar(m_glyph)));
        painter.setFont(font());
        painter.drawText(
            QRect(left + 26, 0, width() - left - 26 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }

private:
    char16_t m_glyph;
};

} // namespace

// The save button of the footer: a check mark and "Save", or a white ring
// and "Working…" while a save runs.
class FooterSaveButton : public QPushButton
{
public:
    explicit FooterSaveButton(QWidget *parent)
        : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont label = font();
        label.setPixelSize(15);
        label.setWeight(QFont::DemiBold);
        setFont(label);
        m_spin.setStartValue(0.0);
        m_spin.setEndValue(360.0);
        m_spin.setDuration(900);
        // A loop count of -1 repeats until stop() is called, one turn every 900 ms.
        m_spin.setLoopCount(-1);
        connect(&m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_angle = value.toDouble();
            update();
        });
    }

    bool busy() const { return m_busy; }
    // Changes only the mark that is drawn. The label and the enabled state are separate: the
    // footer sets the first in its own setBusy and the second in setOnSave.
    void setBusy(bool busy)
    {
        m_busy = busy;
        if (busy)
            m_spin.start();
        else
            m_spin.stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? kTeal.darker(115) : underMouse() ? kTeal.lighter(108) : kTeal);
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
        if (hasFocus()) {
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 11, 11);
        }
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // Centres mark, gap and text as one group: in a width of 200 with a text of 40 the group
        // is 68 wide, so the mark starts at 66 and the text at 94.
        const int left = (width() - (20 + 8 + textWidth)) / 2;
        const QRect mark(left, (height() - 20) / 2, 20, 20);
        if (m_busy) {
            painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            const QRectF ring = QRectF(mark).adjusted(2, 2, -2, -2); // 18 x 18 less the stroke
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
            // makes the ring turn clockwise. The arc spans 270 degrees, and the open quarter is
            // what makes the turning visible.
            painter.drawArc(ring, int(-m_angle * 16), 270 * 16);
        } else {
            painter.setPen(Qt::white);
            painter.setFont(materialIconFont(20));
            painter.drawText(mark, Qt::AlignCenter, QString(QChar(MaterialIcon::check)));
        }
        painter.setPen(Qt::white);
        // The check mark leaves the icon font set on the painter, so the label's font has to be
        // put back before the text is drawn.
        painter.setFont(font());
        painter.drawText(QRect(left + 28, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool m_busy = false;
    double m_angle = 0;
    QVariantAnimation m_spin;
};

// Builds the key of one record's editor: kind "dive" and id "7" give "dive-editor-7".
QString stepEditorKey(const QString &kind, const QString &id)
{
    return kind + QStringLiteral("-editor-") + id;
}

// ---- Host --------------------------------------------------------------------

EditorStepHostBase::EditorStepHostBase(
    int count, int initialIndex, bool upIsNext, std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_index(initialIndex)
    , m_upIsNext(upIsNext)
    , m_onSaved(std::move(onSaved))
    , m_column(new QVBoxLayout(this))
{
    // No editor is built here; the first one appears when rebuild() is called.
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

// Describes the neighbours of index as they are now. With three records, index 0 has only a next
// one and index 2 only a previous one; a single record has neither.
EditorStepNav EditorStepHostBase::navFor(int index)
{
    // Editors keep copies of the nav, so the callback holds a guarded pointer and does nothing
    // once the host has been destroyed.
    QPointer<EditorStepHostBase> host(this);
    EditorStepNav nav;
    nav.hasPrevious = index > 0;
    nav.hasNext = index < m_count - 1;
    nav.upIsNext = m_upIsNext;
    nav.step = [host](int delta, bool saved) {
        if (host)
            host->step(delta, saved);
    };
    return nav;
}

void EditorStepHostBase::step(int delta, bool saved)
{
    // A save is reported before the range check, so the owner hears of it even when the step
    // itself leads nowhere.
    if (saved && m_onSaved)
        m_onSaved();
    // There is no wrap-around: at index 2 of 3, a delta of +1 gives 3 and the host stays put.
    const int target = m_index + delta;
    if (target < 0 || target >= m_count)
        return;
    m_index = target;
    // rebuild() reads m_index, so the index is set first; changedTo() runs last and finds the new
    // editor already in place.
    rebuild();
    changedTo(target);
}

void EditorStepHostBase::rebuild()
{
    QPointer<QWidget> old = m_editor;
    QString focusedKey;
    if (old) {
        // The name of the focused control is taken before the old editor is hidden, because hiding
        // it moves the focus elsewhere.
        if (QWidget *focus = QApplication::focusWidget(); focus && old->isAncestorOf(focus))
            focusedKey = focus->objectName();
        // The old editor may still be inside its own step request: it goes
        // when the event loop comes round, hidden until then.
        m_column->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_editor = buildEditor(m_index, navFor(m_index));
    // buildEditor may return null, which leaves the host empty and the focus untouched.
    if (!m_editor)
        return;
    m_column->addWidget(m_editor);
    m_editor->show();
    // Focus is set only when an editor was replaced, so the first build does not take it from
    // another widget.
    if (old) {
        // Keyboard users keep their place: the control they stepped with.
        QWidget *same = focusedKey.isEmpty() ? nullptr : m_editor->findChild<QWidget *>(focusedKey);
        // The control is found by its object name. Stepping down to the last record disables its
        // Down button, and the focus then goes to the editor itself.
        if (same && same->isEnabled())
            same->setFocus(Qt::OtherFocusReason);
        else
            m_editor->setFocus(Qt::OtherFocusReason);
    }
}

// ---- Step buttons ------------------------------------------------------------

EditorStepButtons::EditorStepButtons(EditorStepNav nav, bool enabled, std::function<void(int delta)> onStep,
    const QString &upKey, const QString &downKey, const QString &tipKeyA, const QString &tipKeyB, QMargins padding,
    QWidget *parent)
    : QWidget(parent)
    , m_nav(std::move(nav))
    , m_enabled(enabled)
    , m_tipKeyA(tipKeyA)
    , m_tipKeyB(tipKeyB)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(8);
    m_up = new StepButton(0xe316, this); // keyboard arrow up
    m_up->setObjectName(upKey);
    m_down = new StepButton(0xe313, this); // keyboard arrow down
    m_down->setObjectName(downKey);
    row->addWidget(m_up, 1);
    row->addWidget(m_down, 1);
    // The buttons report to onStep and not to the nav's own callback, which lets the editor ask
    // about unsaved edits first. onStep must be callable, since it is invoked without a check.
    connect(m_up, &QAbstractButton::clicked, this, [onStep] { onStep(-1); });
    connect(m_down, &QAbstractButton::clicked, this, [onStep] { onStep(+1); });
    retranslate();
    refresh();
}

void EditorStepButtons::setStepEnabled(bool enabled)
{
    m_enabled = enabled;
    refresh();
}

// A button works only when stepping is allowed and there is a record on its side, so
// setStepEnabled(true) cannot enable Up on the first record.
void EditorStepButtons::refresh()
{
    m_up->setEnabled(m_enabled && m_nav.hasPrevious);
    m_down->setEnabled(m_enabled && m_nav.hasNext);
}

void EditorStepButtons::retranslate()
{
    m_up->setText(UiCopy::t("diveStepUp"));
    m_down->setText(UiCopy::t("diveStepDown"));
    const QString tipA = UiCopy::t(m_tipKeyA.toStdString());
    const QString tipB = UiCopy::t(m_tipKeyB.toStdString());
    // upIsNext swaps only the tips: Up then gets tip A and Down tip B. The deltas do not change,
    // so Up still sends -1.
    const QString upTip = m_nav.upIsNext ? tipA : tipB;
    const QString downTip = m_nav.upIsNext ? tipB : tipA;
    m_up->setToolTip(upTip);
    m_down->setToolTip(downTip);
    m_up->setAccessibleName(m_up->text());
    // The label is the accessible name and the tip its description, so a screen reader also gets
    // the hint that a pointer user sees on hover.
    m_up->setAccessibleDescription(upTip);
    m_down->setAccessibleName(m_down->text());
    m_down->setAccessibleDescription(downTip);
}

void EditorStepButtons::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// ---- Footer ------------------------------------------------------------------

EditorPinnedFooter::EditorPinnedFooter(const QString &saveKey, QWidget *parent)
    : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 8, 16, 16);
    m_column->setSpacing(0);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("editor-footer-error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #E53935; padding-bottom: 8px;"));
    m_error->hide();
    m_column->addWidget(m_error);

    // Groups the save button, hint and notes so that setShowSave can hide them in one go, while
    // the error line and the step buttons stay.
    m_saveBlock = new QWidget(this);
    auto *block = new QVBoxLayout(m_saveBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    m_save = new FooterSaveButton(m_saveBlock);
    m_save->setObjectName(saveKey);
    m_save->setEnabled(false);
    // Reads m_onSave at the time of the click, so setOnSave can swap the handler without
    // connecting again.
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (m_onSave)
            m_onSave();
    });
    block->addWidget(m_save);
    block->addSpacing(8);
    m_hint = new QLabel(m_saveBlock);
    m_hint->setObjectName(QStringLiteral("editor-footer-hint"));
    m_hint->setWordWrap(true);
    QFont small = m_hint->font();
    small.setPixelSize(12);
    m_hint->setFont(small);
    block->addWidget(m_hint);
    m_notes = new QVBoxLayout;
    m_notes->setContentsMargins(0, 0, 0, 0);
    block->addLayout(m_notes);
    m_column->addWidget(m_saveBlock);
    // Gives the button its first label and accessible name.
    setBusy(false);
}

// The handler also decides the enabled state: passing an empty function is how an editor disables
// saving.
void EditorPinnedFooter::setOnSave(std::function<void()> onSave)
{
    m_onSave = std::move(onSave);
    m_save->setEnabled(bool(m_onSave));
}

void EditorPinnedFooter::setBusy(bool busy)
{
    // The footer keeps the button as it is; editors pass no save while they save.
    m_save->setBusy(busy);
    const QString text = UiCopy::t(busy ? "busy" : "save");
    m_save->setText(text);
    m_save->setAccessibleName(text);
}

void EditorPinnedFooter::setHint(const QString &hint)
{
    m_hint->setText(hint);
    // A hidden label takes no room in the layout, so an empty hint leaves no blank line.
    m_hint->setVisible(!hint.isEmpty());
    setTextColor(m_hint, VelkoSurfaces::target(this).mutedInk);
}

void EditorPinnedFooter::setShowSave(bool show)
{
    m_saveBlock->setVisible(show);
}

// Only the absence of a value hides the line; a value that holds an empty string still shows it.
void EditorPinnedFooter::setError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

// Takes ownership of the notes and deletes the previous ones at once, so no widget from the last
// call may be passed again. The guarded pointers cover notes that were destroyed elsewhere in the
// meantime.
void EditorPinnedFooter::setNotes(const QList<QWidget *> &notes)
{
    for (const QPointer<QWidget> &old : std::as_const(m_noteWidgets))
        delete old.data();
    m_noteWidgets.clear();
    for (QWidget *note : notes) {
        m_notes->addWidget(note);
        m_noteWidgets << note;
    }
}

// Deletes the old buttons immediately, so do not pass the current ones again or call this from
// their own click handler. Null just removes them; new ones go at the bottom of the footer.
void EditorPinnedFooter::setStepButtons(EditorStepButtons *buttons)
{
    delete m_stepButtons.data();
    m_stepButtons = buttons;
    if (buttons)
        m_column->addWidget(buttons);
}

QAbstractButton *EditorPinnedFooter::saveButton() const
{
    return m_save;
}

bool EditorPinnedFooter::busy() const
{
    return m_save->busy();
}

// ---- Unsaved changes ---------------------------------------------------------

QCoro::Task<std::optional<QString>> showEditorStepUnsavedDialog(QWidget *context, QString bodyKey, QString keyPrefix)
{
    OverlayHost *host = OverlayHost::of(context);
    // Without an overlay host no question can be asked, and requestEditorStep treats the missing
    // answer as a wish to stay.
    if (!host)
        co_return std::nullopt;
    const std::string body = bodyKey.toStdString();
    auto *dialog = new AlertDialog(UiCopy::t("diveStepUnsavedTitle"), UiCopy::t(body));
    dialog->setObjectName(keyPrefix + QStringLiteral("-step-unsaved"));
    const QString cancelKey = keyPrefix + QStringLiteral("-step-cancel");
    const QString discardKey = keyPrefix + QStringLiteral("-step-discard");
    const QString saveKey = keyPrefix + QStringLiteral("-step-save");
    dialog->addAction(cancelKey, UiCopy::t("cancel"), QVariant());
    // The strings given here are the dialog's answers. requestEditorStep compares with "save" and
    // takes another string as leave to drop the edits, so a new answer needs its own case there.
    dialog->addAction(discardKey, UiCopy::t("diveStepDiscard"), QStringLiteral("discard"));
    dialog->addAction(saveKey, UiCopy::t("save"), QStringLiteral("save"), AlertDialog::ActionStyle::Filled);
    // The texts are set again by action key when the language changes. The lambda keeps its own
    // copies of the keys, so it does not depend on this coroutine's locals.
    dialog->setRetranslate([body, cancelKey, discardKey, saveKey](AlertDialog &d) {
        d.setTexts(UiCopy::t("diveStepUnsavedTitle"), UiCopy::t(body));
        d.setActionText(cancelKey, UiCopy::t("cancel"));
        d.setActionText(discardKey, UiCopy::t("diveStepDiscard"));
        d.setActionText(saveKey, UiCopy::t("save"));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    co_return co_await host->push<QString>(dialog, options);
}

// ---- Step request ------------------------------------------------------------

QCoro::Task<void> requestEditorStep(QWidget *editor, HydrationEditTracking *tracking, std::optional<EditorStepNav> nav,
    bool *running, bool saving, int delta, EditorStepRequest request)
{
    // The running mark keeps a second click or key press from opening another dialog while the
    // first request is waiting.
    if (!nav || *running || saving)
        co_return;
    // A negative delta needs a previous record; other deltas need a next one.
    if (delta < 0 ? !nav->hasPrevious : !nav->hasNext)
        co_return;
    // The editor can be destroyed during either wait below, and this pointer then turns null.
    QPointer<QWidget> self(editor);
    *running = true;
    try {
        bool saved = false;
        // Without tracking, or with no unsaved edits, the step goes ahead at once and saved stays
        // false.
        if (tracking && tracking->hasUnsavedEdits()) {
            const std::optional<QString> answer
                = co_await showEditorStepUnsavedDialog(editor, request.bodyKey, request.keyPrefix);
            // Returns without writing to running, because the flag may have gone together with the
            // editor.
            if (!self)
                co_return;
            if (!answer) {
                *running = false; // the editor keeps its record and its edits
                co_return;
            }
            if (*answer == QLatin1String("save")) {
                // Starts as false so that a request without a saveForStep callback counts as a
                // failed save, and the editor keeps its edits.
                bool ok = false;
                if (request.saveForStep)
                    ok = co_await request.saveForStep();
                if (!self)
                    co_return;
                if (!ok) {
                    *running = false; // the editor stays where it is
                    co_return;
                }
                // Passed on to the host, which then calls its onSaved. After a discard it stays
                // false and the edits go away with the old editor.
                saved = true;
            }
        }
        // The host replaces the editor later, from the event loop, so the
        // mark can still be cleared after the step.
        if (nav->step)
            nav->step(delta, saved);
        *running = false;
    } catch (...) {
        // An error from the dialog, the save or the step must not leave the mark set, or later
        // steps would be ignored. It is then rethrown to whoever awaits this task.
        if (self)
            *running = false;
        throw;
    }
}
