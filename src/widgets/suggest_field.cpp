/*
 * Offers suggestions and an optional create row under a text input, on top of the frame's open,
 * close and focus handling. The setters store their value and call refresh(), which asks
 * hasListContent() and, when the list is open, has fillList() build the rows anew. A click on a
 * row, or Return on the highlighted one, leads to pick() or create(), which signal the caller,
 * close the list and give up the focus.
 */
#include "widgets/suggest_field.h"

#include "l10n/ui_copy.h"
#include "theme/material_icons.h"

#include <QLineEdit>

QString suggestSourceLabel(const NamedEntity &entity)
{
    const QString &source = entity.source;
    // A country without a secondary text falls back to its id.
    if (source == QLatin1String("country"))
        return entity.secondary.value_or(entity.id);
    if (source == QLatin1String("own") || source == QLatin1String("user"))
        return UiCopy::t("own");
    if (source == QLatin1String("catalog") || source == QLatin1String("external") || source == QLatin1String("public"))
        return UiCopy::t("diveLocation");
    if (source == QLatin1String("buddy"))
        return UiCopy::t("buddy");
    if (source == QLatin1String("linked"))
        return UiCopy::t("buddyLinked");
    if (source == QLatin1String("category"))
        return UiCopy::t("category");
    if (source == QLatin1String("trip"))
        return UiCopy::t("trip");
    if (source == QLatin1String("padi"))
        return QStringLiteral("PADI");
    if (source == QLatin1String("agency"))
        return UiCopy::t("organization");
    return source;
}

SuggestField::SuggestField(const QString &fieldKey, char16_t icon, const QString &label, QWidget *parent)
    : SuggestFieldFrame(fieldKey, icon, label, false, parent)
{
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        // The signal goes first, so a directly connected slot can hand in new suggestions before
        // the list opens with them.
        emit textEdited(text);
        setOpen(true);
    });
    // Text the caller sets can change whether the create row applies.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (isOpen())
            refresh();
    });
}

void SuggestField::setSuggestions(const QList<NamedEntity> &suggestions)
{
    // Owners pass their lists on every change of their state: rebuilding the
    // same rows would drop the keyboard highlight and the row under the pointer.
    if (suggestions == m_suggestions)
        return;
    m_suggestions = suggestions;
    refresh();
}

void SuggestField::setCreateLabel(const std::optional<QString> &createLabel)
{
    if (createLabel == m_createLabel)
        return;
    m_createLabel = createLabel;
    refresh();
}

bool SuggestField::createApplies() const
{
    // Text of spaces alone trims to nothing and gets no create row.
    return m_createLabel && !trimmedText().isEmpty();
}

bool SuggestField::hasListContent() const
{
    return !m_suggestions.isEmpty() || createApplies();
}

void SuggestField::fillList()
{
    for (const NamedEntity &entity : std::as_const(m_suggestions)) {
        SuggestRow *row = addRow(QStringLiteral("suggest-") + entity.id);
        row->setTitle(entity.name);
        // A country's secondary text is already its trailing label, so it is not repeated as a
        // subtitle.
        if (entity.source != QLatin1String("country"))
            row->setSubtitle(entity.secondary);
        row->setTrailing(suggestSourceLabel(entity));
        // The entity is captured by value: a slot of picked() may replace m_suggestions while this
        // click is still running.
        connect(row, &QAbstractButton::clicked, this, [this, entity] { pick(entity); });
    }
    if (createApplies()) {
        SuggestRow *row = addRow(QStringLiteral("suggest-create"));
        row->setLeadingGlyph(MaterialIcon::addLocation);
        row->setTitle(*m_createLabel + QStringLiteral(": ") + trimmedText());
        connect(row, &QAbstractButton::clicked, this, [this] { create(); });
    }
}

void SuggestField::pick(const NamedEntity &entity)
{
    cancelFocusTimer();
    emit picked(entity);
    setOpen(false);
    // If the input had the focus, this starts the timer stopped above again, so focusLost() still
    // follows.
    dropFocus();
}

void SuggestField::create()
{
    cancelFocusTimer();
    // The signal carries no text; the input still holds it while the slots run.
    emit createRequested();
    setOpen(false);
    dropFocus();
}

void SuggestField::focusLostClosed()
{
    emit focusLost();
}
