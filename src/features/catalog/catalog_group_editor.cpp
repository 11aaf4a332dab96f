/*
 * Shows one form for making or changing a catalogue group, a trip or a category, and reports
 * whether it was saved. The constructor builds the widgets for the kind and ties each checkbox to
 * a member; retranslate() sets the texts and ends in refresh(), which brings colours, busy state,
 * error and days to the widgets. Code that changes the state sets the members first and then calls
 * refresh(). save() creates or patches the group from those members and closes the overlay with
 * true. The show functions at the end put a page in a sheet and turn its result into their answer.
 */
#include "features/catalog/catalog_group_editor.h"

#include "api/catalog_group_calls.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/related_record_calls.h"
#include "data/format.h"
#include "data/run_detached.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_save_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/editor_sheet.h"
#include "widgets/floating_field.h"
#include "widgets/overlay_host.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The subtitles of a category's flags name the group with this word in every
// language.
const QString kCategoryWord = QStringLiteral("categorie");

} // namespace

// ---- The day tile ----

CatalogDateTile::CatalogDateTile(const QString &key, QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    // The painted text needs this height: the day starts at 24 and gets height() - 30, which is 22
    // pixels at 52.
    setMinimumHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFlat(true);
}

// The label is painted by paintEvent() and is not the button's own text, so the accessible name
// and the repaint have to be taken care of here.
void CatalogDateTile::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    update();
}

void CatalogDateTile::setDay(std::optional<QDate> day)
{
    // Stored first, because dayText() reads it; the accessible description then equals what is
    // painted.
    m_day = day;
    setAccessibleDescription(dayText());
    update();
}

QString CatalogDateTile::dayText() const
{
    return m_day ? formatDate(*m_day) : QStringLiteral("—");
}

void CatalogDateTile::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards centres the 1-pixel border on whole pixels, so it is neither blurred
    // nor cut off: in a tile 100 wide it runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath round;
    round.addRoundedRect(box, 10, 10);
    // The base class does not paint here, so hover, press and keyboard focus show only through the
    // colours chosen in these lines.
    painter.fillPath(round, underMouse() || isDown() ? surfaces.chipFill.lighter(110) : surfaces.chipFill);
    painter.setPen(QPen(hasFocus() ? kTeal : surfaces.panelBorder, 1));
    painter.drawPath(round);
    QFont small = font();
    small.setPixelSize(12);
    painter.setFont(small);
    painter.setPen(surfaces.mutedInk);
    painter.drawText(QRect(12, 6, width() - 24, 16), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    QFont value = font();
    value.setPixelSize(15);
    painter.setFont(value);
    painter.setPen(surfaces.ink);
    painter.drawText(QRect(12, 24, width() - 24, height() - 30), Qt::AlignLeft | Qt::AlignVCenter, dayText());
}

// ---- The form ----

CatalogGroupEditor::CatalogGroupEditor(
    HttpKestrovaneApi &api, Session session, QString kind, std::optional<CatalogGroup> existing, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_kind(std::move(kind))
    , m_existing(std::move(existing))
    , m_title(new QLabel(this))
    , m_save(new BusySaveButton(keyPrefix() + QStringLiteral("-save"), this))
    , m_errorLabel(new QLabel(this))
    , m_name(new FloatingField(keyPrefix() + QStringLiteral("-name")))
{
    const QString prefix = keyPrefix();
    setObjectName(prefix + QStringLiteral("-content"));
    // Copied before the checkboxes are built, as they take their first state from these members.
    // Days are taken over for a trip alone.
    if (m_existing) {
        m_name->edit()->setText(m_existing->name);
        m_locked = m_existing->locked;
        m_printable = m_existing->printable;
        m_displayed = m_existing->displayed;
        m_calcStats = m_existing->calcStats;
        if (isTrip()) {
            m_start = m_existing->startedOn;
            m_end = m_existing->endedOn;
        }
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 16, 0);
    header->setSpacing(8);
    header->addWidget(new VelkoSheetCloseButton(prefix + QStringLiteral("-close")));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setObjectName(prefix + QStringLiteral("-title"));
    header->addWidget(m_title, 1);
    header->addWidget(m_save);
    column->addLayout(header);

    QVBoxLayout *list = addEditorSheetForm(column, m_errorLabel, prefix);
    QWidget *body = list->parentWidget();
    // The field was made without a parent; joining this layout gives it one.
    list->addWidget(m_name);
    list->addSpacing(12);
    // retranslate() and refresh() test only m_startTile before they use both tiles, so the two
    // must be created together.
    if (isTrip()) {
        auto *days = new QHBoxLayout;
        days->setContentsMargins(0, 0, 0, 0);
        days->setSpacing(8);
        m_startTile = new CatalogDateTile(QStringLiteral("trip-editor-start"), body);
        m_endTile = new CatalogDateTile(QStringLiteral("trip-editor-end"), body);
        days->addWidget(m_startTile, 1);
        days->addWidget(m_endTile, 1);
        list->addLayout(days);
        list->addSpacing(12);
        connect(m_startTile, &QPushButton::clicked, this, [this] { runDetached(pickDate(true)); });
        connect(m_endTile, &QPushButton::clicked, this, [this] { runDetached(pickDate(false)); });
    }
    const bool category = !isTrip();
    // Each row joins an object-name suffix, the text keys of title and subtitle, and the address
    // of the member it edits. That address lets one loop wire up all the checkboxes.
    m_flags = {
        {"locked", category ? "lockCat" : "lockTrip", "catLocked", &m_locked},
        {"printable", category ? "allowPrintCat" : "allowPrintTrip", "catPrintable", &m_printable},
        {"displayed", category ? "makeCatVisible" : "makeTripVisible", "catVisibleGlobe", &m_displayed},
        {"stats", category ? "includeCatStats" : "includeTripStats", "catInStats", &m_calcStats},
    };
    // Taken by reference, because the box and the subtitle made here are stored in the row for
    // retranslate() and refresh().
    for (FlagRow &row : m_flags) {
        auto *line = new QWidget(body);
        auto *lineLayout = new QVBoxLayout(line);
        lineLayout->setContentsMargins(0, 6, 0, 6);
        lineLayout->setSpacing(2);
        row.box = new QCheckBox(line);
        row.box->setObjectName(prefix + u'-' + QLatin1String(row.key));
        row.box->setChecked(*row.value);
        row.box->setCursor(Qt::PointingHandCursor);
        lineLayout->addWidget(row.box, 0, Qt::AlignLeft);
        if (category) {
            row.subtitleLabel = new QLabel(line);
            row.subtitleLabel->setObjectName(row.box->objectName() + QStringLiteral("-subtitle"));
            row.subtitleLabel->setWordWrap(true);
            row.subtitleLabel->setTextFormat(Qt::PlainText);
            QFont small = row.subtitleLabel->font();
            small.setPixelSize(12);
            row.subtitleLabel->setFont(small);
            row.subtitleLabel->setContentsMargins(26, 0, 0, 0);
            lineLayout->addWidget(row.subtitleLabel);
        }
        // The lambda copies the pointer to the member, so it does not depend on where m_flags
        // keeps its rows. The box got its first state before this connection, so that did not
        // write back.
        bool *value = row.value;
        connect(row.box, &QCheckBox::toggled, this, [value](bool on) { *value = on; });
        list->addWidget(line);
    }
    list->addStretch(1);

    // The button and the Enter key both start save(); its m_busy check drops a second start while
    // the first is still running.
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(save()); });
    connect(m_name->edit(), &QLineEdit::returnPressed, this, [this] { runDetached(save()); });
    // A name starts with a capital, as a sentence does.
    connect(m_name->edit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        QLineEdit *edit = m_name->edit();
        // Acts only when the cursor stands right after the first character, as when a name is
        // begun: "r" becomes "R". Pasting "reef" into the empty field leaves the cursor at 4, and
        // the text stays as it is.
        if (!text.isEmpty() && text.at(0).isLower() && edit->cursorPosition() == 1) {
            QString fixed = text;
            fixed[0] = fixed.at(0).toUpper();
            // setText() does not emit textEdited, so this handler does not call itself. It does
            // move the cursor to the end, which is why the cursor is put back after the first
            // letter.
            edit->setText(fixed);
            edit->setCursorPosition(1);
        }
    });
    // Comes last, because it writes to the tiles and flag rows made above.
    retranslate();
}

// The object names of the form's widgets start with this. The two day tiles spell theirs out in
// full in the constructor, so a new prefix has to be changed there as well.
QString CatalogGroupEditor::keyPrefix() const
{
    return isTrip() ? QStringLiteral("trip-editor") : QStringLiteral("category-editor");
}

// A language change needs no refresh() of its own, since retranslate() ends with it. The base
// class gets the event in every case.
void CatalogGroupEditor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void CatalogGroupEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh(); // made before it joined the window: the theme it shows in is known only now
}

// The kind picks the pair of titles, and m_existing picks the edit or the new one from it.
void CatalogGroupEditor::retranslate()
{
    if (isTrip())
        m_title->setText(UiCopy::t(m_existing ? "editTrip" : "moreNewTrip"));
    else
        m_title->setText(UiCopy::t(m_existing ? "editCategory" : "moreNewCategory"));
    m_save->setTexts(UiCopy::t("save"), UiCopy::t("busy"));
    m_name->setLabel(UiCopy::t(isTrip() ? "trip" : "diveName"));
    if (m_startTile) {
        m_startTile->setLabel(UiCopy::t("tripStartedOn"));
        m_endTile->setLabel(UiCopy::t("tripEndedOn"));
    }
    for (FlagRow &row : m_flags) {
        row.box->setText(UiCopy::t(row.title));
        row.box->setAccessibleName(UiCopy::t(row.title));
        if (row.subtitleLabel) {
            row.subtitleLabel->setText(UiCopy::t(row.subtitle, {{"label", kCategoryWord}}));
            row.box->setAccessibleDescription(row.subtitleLabel->text());
        }
    }
    refresh();
}

// Goes one way, from members to widgets, and changes no form value, so it can be repeated after
// any change of state.
void CatalogGroupEditor::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
    for (FlagRow &row : m_flags) {
        row.box->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.ink.name(QColor::HexArgb)));
        if (row.subtitleLabel)
            row.subtitleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.mutedInk.name(QColor::HexArgb)));
    }
    m_save->setBusy(m_busy);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    if (m_startTile) {
        m_startTile->setDay(m_start);
        m_endTile->setDay(m_end);
    }
}

// Keeps the start from falling after the end by moving the end along. With 3 to 7 May, a start of
// 10 May gives 10 to 10 May, while 5 May leaves the end alone. An end not yet set stays unset.
void CatalogGroupEditor::setStartDay(QDate day)
{
    m_start = day;
    if (m_end && *m_end < day)
        m_end = day;
    refresh();
}

// The mirror of setStartDay(): with 3 to 7 May, an end of 1 May gives 1 to 1 May. The day picked
// last wins.
void CatalogGroupEditor::setEndDay(QDate day)
{
    m_end = day;
    if (m_start && *m_start > day)
        m_start = day;
    refresh();
}

QCoro::Task<void> CatalogGroupEditor::pickDate(bool start)
{
    const std::optional<QDate> current = start ? m_start : m_end;
    QPointer<CatalogGroupEditor> self(this);
    // The leading :: selects the free function; without it the name would mean this method.
    const std::optional<QDate> picked
        = co_await ::pickDate(this, current.value_or(QDate::currentDate()), QDate(1970, 1, 1), QDate(2100, 1, 1));
    // The sheet may have closed while the picker was open, so self is tested before a member is
    // used. Leaving the picker without a day keeps the current one.
    if (!self || !picked)
        co_return;
    if (start)
        setStartDay(*picked);
    else
        setEndDay(*picked);
}

QCoro::Task<void> CatalogGroupEditor::save()
{
    // Signed out or already saving ends without a message; only a blank name is explained to the
    // user.
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || m_busy)
        co_return;
    const QString token = *m_session.accessToken;
    const QString name = m_name->edit()->text().trimmed();
    if (name.isEmpty()) {
        m_error = UiCopy::t("enterName");
        refresh();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    refresh();
    // Both ways out of the request test this pointer before they touch a member, since the sheet
    // can be gone by then.
    QPointer<CatalogGroupEditor> self(this);
    try {
        if (!m_existing) {
            NewCatalogGroup values;
            values.locked = m_locked;
            values.printable = m_printable;
            values.displayed = m_displayed;
            values.calcStats = m_calcStats;
            // Only a trip fills in its days; for a category these fields keep the defaults of the
            // struct.
            if (isTrip()) {
                values.startedOn = m_start;
                values.endedOn = m_end;
            }
            co_await createCatalogGroup(m_api, token, m_kind, name, values);
        } else {
            CatalogGroupChanges changes;
            changes.name = name;
            changes.locked = m_locked;
            changes.printable = m_printable;
            changes.displayed = m_displayed;
            changes.calcStats = m_calcStats;
            if (isTrip()) {
                changes.startedOn = m_start;
                changes.endedOn = m_end;
            }
            co_await patchCatalogGroup(m_api, token, m_existing->copyWith(changes));
        }
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // Cleared so that the user can try again; the name, days and flags stay as entered.
        m_busy = false;
        m_error = humanizeApiError(failure);
        refresh();
        co_return;
    }
    if (!self)
        co_return;
    // This true is the result showGroupEditorSheet() waits for. m_busy stays on, so no further
    // save can start while the sheet closes.
    OverlayHost::close(this, true);
}

// The kind fixed here also goes to createCatalogGroup(), so it decides what is created and not
// only how the form looks.
TripEditorPage::TripEditorPage(
    HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing, QWidget *parent)
    : CatalogGroupEditor(api, std::move(session), QStringLiteral("trip"), std::move(existing), parent)
{ }

CategoryEditorPage::CategoryEditorPage(
    HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing, QWidget *parent)
    : CatalogGroupEditor(api, std::move(session), QStringLiteral("category"), std::move(existing), parent)
{ }

// Below 720 the sheet is as wide as the window. From there it takes 70 percent, cut to whole
// pixels: 1001 gives 700.7 and so 700.
int tripEditorSheetWidth(int windowWidth)
{
    if (windowWidth < 720)
        return windowWidth;
    return std::max(int(windowWidth * 0.7), 280);
}

namespace {

// Opens an editor page in its sheet, keyed "new-<kind>-page" or
// "edit-<kind>-page" on the outside and "<kind>-editor-page" on the panel.
QCoro::Task<bool> showGroupEditorSheet(
    QWidget *context, CatalogGroupEditor *page, QString kind, bool editing, std::optional<int> maxWidth)
{
    QWidget *sheet = editorSheetChrome(page,
        (editing ? QStringLiteral("edit-") : QStringLiteral("new-")) + kind + QStringLiteral("-page"),
        kind + QStringLiteral("-editor-page"));
    const std::optional<bool> saved = co_await showEditorBottomSheet<bool>(context, sheet, maxWidth);
    // A sheet that closes without a result counts as not saved.
    co_return saved.value_or(false);
}

} // namespace

QCoro::Task<bool> showTripEditorPage(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing)
{
    // Read before existing is moved into the page, as its content cannot be relied on afterwards.
    const bool editing = existing.has_value();
    auto *page = new TripEditorPage(api, std::move(session), std::move(existing));
    // Measured once, on opening: the limit passed on does not follow a later resize of the window.
    const int width = context && context->window() ? context->window()->width() : 0;
    // This function is not a coroutine itself. It returns the task of showGroupEditorSheet(),
    // which keeps its own copies of the arguments, so no local here has to outlive the call.
    return showGroupEditorSheet(context, page, QStringLiteral("trip"), editing, tripEditorSheetWidth(width));
}

QCoro::Task<bool> showCategoryEditorPage(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing)
{
    const bool editing = existing.has_value();
    auto *page = new CategoryEditorPage(api, std::move(session), std::move(existing));
    // A category passes no width limit and leaves the width to showEditorBottomSheet().
    return showGroupEditorSheet(context, page, QStringLiteral("category"), editing, std::nullopt);
}
