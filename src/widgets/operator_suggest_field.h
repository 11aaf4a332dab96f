#pragma once

#include "api/directory_records.h"
#include "api/named_entity.h"
#include "widgets/suggest_frame.h"

#include <QCoro/QCoroTask>

#include <optional>

// The dive-centre field of the dive editor when the account has the
// directory: its list has three sections, the dive centres already in the
// logbook, directory entries near the dive site and directory entries found
// by name, and a create row for the typed name. The caller runs the searches
// and keeps the lists; the field filters them by the typed text, lays them
// out and reports picks.
class OperatorSuggestField : public SuggestFieldFrame
{
    Q_OBJECT
public:
    OperatorSuggestField(const QString &fieldKey, char16_t icon, const QString &label, const QString &hint,
        const QString &createLabel, QWidget *parent = nullptr);

    void setOwn(const QList<NamedEntity> &own);
    void setNearby(const QList<DirectoryHit> &nearby);
    void setSearch(const QList<DirectoryHit> &search);
    // The create row's caption, before the typed name (its owner sets it again
    // when the language changes).
    void setCreateLabel(const QString &createLabel);

    static constexpr int maxSearchOnly = 5;

signals:
    void textEdited(const QString &text);
    void pickedOwn(const NamedEntity &entity);
    void pickedDirectory(const DirectoryHit &hit);
    void createRequested();
    // The list closed by Enter or because the focus left (also 180 ms after a pick).
    void closed();

protected:
    bool hasListContent() const override;
    void fillList() override;
    void focusLostClosed() override;
    void submitted() override;

private:
    bool matches(const QString &name, const std::optional<QString> &subtitle) const;
    QList<NamedEntity> filteredOwn() const;
    QList<DirectoryHit> filteredNearby() const;
    QList<DirectoryHit> searchOnly(const QList<DirectoryHit> &shownNearby) const;
    void addDirectoryRow(const DirectoryHit &hit);
    void finish();

    QString m_createLabel;
    QList<NamedEntity> m_own;
    QList<DirectoryHit> m_nearby;
    QList<DirectoryHit> m_search;
};

// How a directory entry goes into the logbook.
enum class OperatorAdoptChoice {
    full, // with all its details
    nameOnly, // only its name
};

// Asks on a sheet over context's window whether to take the entry over with
// its details or only its name; nothing when the sheet is dismissed.
QCoro::Task<std::optional<OperatorAdoptChoice>> showOperatorAdoptSheet(QWidget *context, DirectoryHit entry);
