/*
 * Builds the dive-centre suggestions from three lists supplied by the caller and the typed text,
 * and shows the sheet that asks how a directory entry is taken over. New lists and edits to the
 * text lead to a refresh by the frame. hasListContent and fillList rest on the same filters, so a
 * change to one has to be matched in the other. A row's click emits its signal first and then
 * closes the list through finish. The sheet works apart from the field: its buttons close the
 * overlay, and showOperatorAdoptSheet returns the choice to the awaiting caller.
 */
#include "widgets/operator_suggest_field.h"

#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

QColor suggestedTint()
{
    QColor tint = kTeal;
    tint.setAlphaF(0.12);
    return tint;
}

} // namespace

OperatorSuggestField::OperatorSuggestField(const QString &fieldKey, char16_t icon, const QString &label,
    const QString &hint, const QString &createLabel, QWidget *parent)
    : SuggestFieldFrame(fieldKey, icon, label, true, parent)
    , m_createLabel(createLabel)
{
    setHint(hint);
    // QLineEdit sends textEdited for the user's own edits only, so text set by code neither emits
    // the field's signal nor opens the list here.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        emit textEdited(text);
        setOpen(true);
    });
    // textChanged also covers text set by code. An open list is refreshed to match it; a closed
    // one is left closed.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (isOpen())
            refresh();
    });
}

void OperatorSuggestField::setOwn(const QList<NamedEntity> &own)
{
    m_own = own;
    refresh();
}

void OperatorSuggestField::setNearby(const QList<DirectoryHit> &nearby)
{
    m_nearby = nearby;
    refresh();
}

void OperatorSuggestField::setCreateLabel(const QString &createLabel)
{
    // The same caption again costs no refresh.
    if (createLabel == m_createLabel)
        return;
    m_createLabel = createLabel;
    refresh();
}

void OperatorSuggestField::setSearch(const QList<DirectoryHit> &search)
{
    m_search = search;
    refresh();
}

// Looks for the typed text anywhere in the name or subtitle, ignoring case: "reef" finds "Blue
// Reef". An empty query matches everything, and an entry without a subtitle is judged by its name
// alone.
bool OperatorSuggestField::matches(const QString &name, const std::optional<QString> &subtitle) const
{
    const QString query = trimmedText().toLower();
    if (query.isEmpty())
        return true;
    return name.toLower().contains(query) || (subtitle && subtitle->toLower().contains(query));
}

QList<NamedEntity> OperatorSuggestField::filteredOwn() const
{
    QList<NamedEntity> out;
    for (const NamedEntity &entity : m_own) {
        if (matches(entity.name, entity.secondary))
            out << entity;
    }
    return out;
}

// The logbook's own entries are filtered from the first letter, these from the second: after "b"
// the own section holds matches only, while this one is still complete.
QList<DirectoryHit> OperatorSuggestField::filteredNearby() const
{
    // Nearby entries are few and close by: one typed letter does not filter them yet.
    if (trimmedText().size() < 2)
        return m_nearby;
    QList<DirectoryHit> out;
    for (const DirectoryHit &hit : m_nearby) {
        if (matches(hit.name, hit.subtitle()))
            out << hit;
    }
    return out;
}

// Drops the hits whose id is already in shownNearby, so no entry stands in both directory
// sections. Pass the filtered nearby list that is being shown, not m_nearby.
QList<DirectoryHit> OperatorSuggestField::searchOnly(const QList<DirectoryHit> &shownNearby) const
{
    QSet<QString> shown;
    for (const DirectoryHit &hit : shownNearby)
        shown.insert(hit.id);
    QList<DirectoryHit> out;
    for (const DirectoryHit &hit : m_search) {
        // The limit counts accepted rows, not hits looked at: of 8 matching hits with 2 already
        // shown nearby, 6 remain and the first 5 are listed, in the caller's order.
        if (out.size() >= maxSearchOnly)
            break;
        if (!shown.contains(hit.id) && matches(hit.name, hit.subtitle()))
            out << hit;
    }
    return out;
}

// True exactly when fillList would add at least one row. Any typed text is enough, because the
// create row needs no match.
bool OperatorSuggestField::hasListContent() const
{
    const QList<DirectoryHit> nearby = filteredNearby();
    return !filteredOwn().isEmpty() || !nearby.isEmpty() || !searchOnly(nearby).isEmpty() || !trimmedText().isEmpty();
}

void OperatorSuggestField::addDirectoryRow(const DirectoryHit &hit)
{
    // The extra "dir-" keeps this key apart from an own entry with the same id: "suggest-dir-7"
    // beside "suggest-7".
    SuggestRow *row = addRow(QStringLiteral("suggest-dir-") + hit.id);
    row->setTitle(hit.name);
    row->setSubtitle(hit.subtitle());
    row->setTrailing(UiCopy::t(hit.alreadyInLogbook ? "own" : "adoptIntoLogbook"));
    if (hit.suggested)
        row->setTint(suggestedTint());
    // hit is captured by value: the reference points into a list local to fillList, which is gone
    // by the time of the click.
    connect(row, &QAbstractButton::clicked, this, [this, hit] {
        cancelFocusTimer();
        emit pickedDirectory(hit);
        finish();
    });
}

void OperatorSuggestField::fillList()
{
    const QList<NamedEntity> own = filteredOwn();
    if (!own.isEmpty()) {
        addSection(QStringLiteral("operator-section-eigen"), UiCopy::t("own"));
        for (const NamedEntity &entity : own) {
            SuggestRow *row = addRow(QStringLiteral("suggest-") + entity.id);
            row->setTitle(entity.name);
            row->setSubtitle(entity.secondary);
            row->setTrailing(UiCopy::t("own"));
            connect(row, &QAbstractButton::clicked, this, [this, entity] {
                cancelFocusTimer();
                emit pickedOwn(entity);
                finish();
            });
        }
    }
    const QList<DirectoryHit> nearby = filteredNearby();
    if (!nearby.isEmpty()) {
        addSection(QStringLiteral("operator-section-nearby"), UiCopy::t("nearby"));
        for (const DirectoryHit &hit : nearby)
            addDirectoryRow(hit);
    }
    const QList<DirectoryHit> search = searchOnly(nearby);
    if (!search.isEmpty()) {
        addSection(QStringLiteral("operator-section-search"), UiCopy::t("searchByName"));
        for (const DirectoryHit &hit : search)
            addDirectoryRow(hit);
    }
    // The create row is offered even when an entry of exactly that name is listed above.
    if (!trimmedText().isEmpty()) {
        SuggestRow *row = addRow(QStringLiteral("suggest-create-operator"));
        row->setLeadingGlyph(MaterialIcon::addLocation);
        row->setTitle(m_createLabel + QStringLiteral(": ") + trimmedText());
        connect(row, &QAbstractButton::clicked, this, [this] {
            cancelFocusTimer();
            // The signal carries no text. It goes out before finish, with the typed name still in
            // the field for the receiver to read.
            emit createRequested();
            finish();
        });
    }
}

// Ends a pick without emitting closed itself; after a pick that signal comes through
// focusLostClosed.
void OperatorSuggestField::finish()
{
    setOpen(false);
    dropFocus();
}

void OperatorSuggestField::focusLostClosed()
{
    emit closed();
}

void OperatorSuggestField::submitted()
{
    // The typed text stays in the field as the dive centre's name.
    cancelFocusTimer();
    setOpen(false);
    dropFocus();
    emit closed();
}

// ---- Adopt sheet -------------------------------------------------------------

namespace {

// The sheet's content: title, the entry's details and three answers.
class OperatorAdoptSheet : public QWidget
{
public:
    explicit OperatorAdoptSheet(const DirectoryHit &entry)
    {
        setObjectName(QStringLiteral("operator-adopt-sheet"));
        setAttribute(Qt::WA_NoSystemBackground);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 24, 16, 24);
        column->setSpacing(0);
        m_title = AlertDialog::makeTitle(QStringLiteral("operator-adopt-title"), this);
        QFont titleFont = m_title->font();
        titleFont.setPixelSize(16);
        titleFont.setWeight(QFont::Bold);
        m_title->setFont(titleFont);
        column->addWidget(m_title);
        column->addSpacing(12);
        const std::optional<QString> lines[]
            = {entry.name, entry.address, entry.phone, entry.website, entry.attribution};
        // Counts the skipped lines too, so a number stays tied to its detail: without address and
        // phone, the website is still "operator-adopt-line-4".
        int index = 0;
        for (const std::optional<QString> &line : lines) {
            ++index;
            if (!line || line->isEmpty())
                continue;
            auto *label = AlertDialog::makeBody(QStringLiteral("operator-adopt-line-%1").arg(index), this);
            label->setText(*line);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->setContentsMargins(0, 0, 0, 4);
            column->addWidget(label);
            m_lines << label;
        }
        column->addSpacing(16);
        m_adopt = new QPushButton(this);
        m_adopt->setObjectName(QStringLiteral("operator-adopt-overnemen"));
        AlertDialog::styleAction(m_adopt, AlertDialog::ActionStyle::Filled);
        connect(m_adopt, &QPushButton::clicked, this,
            [this] { OverlayHost::close(this, QVariant::fromValue(OperatorAdoptChoice::full)); });
        column->addWidget(m_adopt);
        column->addSpacing(8);
        m_nameOnly = new QPushButton(this);
        m_nameOnly->setObjectName(QStringLiteral("operator-adopt-name-only"));
        AlertDialog::styleAction(m_nameOnly, AlertDialog::ActionStyle::Text);
        // Appended to the present style sheet, since setting the border rule alone would replace
        // whatever styleAction put there.
        m_nameOnly->setStyleSheet(m_nameOnly->styleSheet()
            + QStringLiteral("QPushButton { border: 1px solid rgba(20, 184, 166, 0.7); border-radius: 20px; }"));
        connect(m_nameOnly, &QPushButton::clicked, this,
            [this] { OverlayHost::close(this, QVariant::fromValue(OperatorAdoptChoice::nameOnly)); });
        column->addWidget(m_nameOnly);
        m_dismiss = new QPushButton(this);
        m_dismiss->setObjectName(QStringLiteral("operator-adopt-dismiss"));
        AlertDialog::styleAction(m_dismiss, AlertDialog::ActionStyle::Text);
        // Closes without a choice, which the caller receives as nullopt, the same as Escape.
        connect(m_dismiss, &QPushButton::clicked, this, [this] { OverlayHost::close(this); });
        column->addWidget(m_dismiss);
        // Has to come after the title and all three buttons are created: retranslate dereferences
        // them, and the pointers have no initial value.
        retranslate();
    }

    // For a sheet the host takes the width from the overlay options and uses this height only when
    // the layout has no height-for-width.
    QSize sizeHint() const override { return {560, layout()->sizeHint().height()}; }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF area(rect());
        // The shape reaches 28 px below the widget, so its lower rounding is clipped away.
        path.addRoundedRect(area.adjusted(0, 0, 0, 28), 28, 28); // square bottom corners
        // Going through rgb() drops the alpha, which keeps the sheet opaque over the screen below.
        // White stands in when the theme gives no valid colour.
        painter.fillPath(path, surfaces.bezelFill.isValid() ? QColor(surfaces.bezelFill.rgb()) : Qt::white);
    }

private:
    // Sets the captions and the accessible names together, at construction and on each language
    // change. The entry's own details are data and stay as they are.
    void retranslate()
    {
        m_title->setText(UiCopy::t("adoptOperatorPrompt"));
        setAccessibleName(m_title->text());
        const std::pair<QPushButton *, const char *> buttons[]
            = {{m_adopt, "adopt"}, {m_nameOnly, "onlyName"}, {m_dismiss, "notNow"}};
        for (const auto &[button, key] : buttons) {
            button->setText(UiCopy::t(key));
            button->setAccessibleName(button->text());
        }
    }

    QLabel *m_title;
    QList<QLabel *> m_lines;
    QPushButton *m_adopt;
    QPushButton *m_nameOnly;
    QPushButton *m_dismiss;
};

} // namespace

QCoro::Task<std::optional<OperatorAdoptChoice>> showOperatorAdoptSheet(QWidget *context, DirectoryHit entry)
{
    OverlayHost *host = OverlayHost::of(context);
    // Without a host nothing is shown, and the caller gets the same nullopt as for a dismissed
    // sheet.
    if (!host)
        co_return std::nullopt;
    // Created without a parent; the overlay entry adopts it and deletes it along with itself.
    auto *sheet = new OperatorAdoptSheet(entry);
    // A named local, because GCC 12 destroys a temporary inside a co_await expression twice.
    const OverlayOptions options = OverlayOptions::sheet(560);
    co_return co_await host->push<OperatorAdoptChoice>(sheet, options);
}
