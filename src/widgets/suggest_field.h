#pragma once

#include "api/named_entity.h"
#include "widgets/suggest_frame.h"

#include <QList>

#include <optional>

// A text field with suggestions under it. The caller owns the text (the
// field's lineEdit()), computes the suggestions and reacts to picks; the
// field shows the list while it has the focus, labels each suggestion by
// where it comes from and offers a create row for the typed text when it has
// a create label.
class SuggestField : public SuggestFieldFrame
{
    Q_OBJECT
public:
    SuggestField(const QString &fieldKey, char16_t icon, const QString &label, QWidget *parent = nullptr);

    // Shown as given: the caller filters.
    void setSuggestions(const QList<NamedEntity> &suggestions);
    const QList<NamedEntity> &suggestions() const { return m_suggestions; }
    // The caption of the create row; without one there is no create row.
    void setCreateLabel(const std::optional<QString> &createLabel);

signals:
    // Every edit of the text, before the list opens.
    void textEdited(const QString &text);
    void picked(const NamedEntity &entity);
    void createRequested();
    // The list closed because the focus left (also 180 ms after a pick or a create).
    void focusLost();

protected:
    bool hasListContent() const override;
    void fillList() override;
    void focusLostClosed() override;

private:
    bool createApplies() const;
    void pick(const NamedEntity &entity);
    void create();

    QList<NamedEntity> m_suggestions;
    std::optional<QString> m_createLabel;
};

// What a suggestion says about where it comes from, in the bound language:
// a country its code, "own" entries "Own", catalogue sites "Dive site", and
// an unknown source its own text.
QString suggestSourceLabel(const NamedEntity &entity);
