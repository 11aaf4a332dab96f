#pragma once

#include "shell/shell_destinations.h"

// The buddy cards: reading one from an iCard file into the dive editor's
// person panels, and saving the logbook's buddy entries as iCard files.
class BuddiesDestinations : public virtual PlaceholderDestinations
{
public:
    QCoro::Task<std::optional<BuddyCard>> importBuddyCard(QWidget *context) override;
    QCoro::Task<bool> exportBuddyCard(QWidget *context, BuddyCard card) override;
};
