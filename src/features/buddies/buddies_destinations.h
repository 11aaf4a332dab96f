#pragma once

#include "shell/shell_destinations.h"

// The buddy address book's editor, opened by the shell's new-buddy action
// and the logbook's buddy rows, and the buddy cards: reading one from an
// iCard file into the dive editor's person panels, and saving the logbook's
// buddy entries as iCard files.
class BuddiesDestinations : public virtual PlaceholderDestinations
{
public:
    QCoro::Task<bool> openBuddyEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::optional<BuddyFiche> existing = std::nullopt) override;
    QCoro::Task<std::optional<BuddyCard>> importBuddyCard(QWidget *context) override;
    QCoro::Task<bool> exportBuddyCard(QWidget *context, BuddyCard card) override;
};
