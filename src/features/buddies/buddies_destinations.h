#pragma once

#include "shell/shell_destinations.h"

// The buddy address book's editor, opened by the shell's new-buddy action
// and the logbook's buddy rows; the buddy cards: reading one from an iCard
// file into the dive editor's person panels, and saving the logbook's buddy
// entries as iCard files; the buddies sheet and the join QR sheet.
class BuddiesDestinations : public virtual PlaceholderDestinations
{
public:
    QCoro::Task<bool> openBuddyEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::optional<BuddyFiche> existing = std::nullopt) override;
    QCoro::Task<std::optional<BuddyCard>> importBuddyCard(QWidget *context) override;
    QCoro::Task<bool> exportBuddyCard(QWidget *context, BuddyCard card) override;
    // The buddies sheet (links, chats, shares, groups) and the join QR sheet.
    QCoro::Task<void> openBuddiesSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, int initialTab) override;
    QCoro::Task<void> openJoinQrSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, JoinQrRequest request) override;
};
