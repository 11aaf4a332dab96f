#include "features/buddies/buddies_destinations.h"

#include "features/buddies/buddy_card_io.h"

QCoro::Task<std::optional<BuddyCard>> BuddiesDestinations::importBuddyCard(QWidget *context)
{
    co_return co_await ::importBuddyCard(context);
}

QCoro::Task<bool> BuddiesDestinations::exportBuddyCard(QWidget *context, BuddyCard card)
{
    co_return co_await ::exportBuddyCard(context, std::move(card));
}
