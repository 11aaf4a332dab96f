#pragma once

// Moving buddy cards between iCard files and the editors: a card read from a
// file the diver picks, and a card saved to a file the diver chooses.

#include "contacts/buddy_card.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// Asks for a source (one row: an iCard file), reads the picked file and
// answers its one card, or the card the diver picks among several. Nothing
// when the diver cancels at any step or the file holds no named card (then a
// message says so on context's window).
QCoro::Task<std::optional<BuddyCard>> importBuddyCard(QWidget *context);

// Saves the card as a ".vcf" file (UTF-8) where the diver chooses: true once
// the file holds it. A cancel answers false without a word; a failing dialog
// or write answers false with a message on context's window. An existing
// file is replaced whole or left as it was.
QCoro::Task<bool> exportBuddyCard(QWidget *context, BuddyCard card);

// The device's address book; this desktop has none, so always nothing.
QCoro::Task<std::optional<BuddyCard>> pickDeviceContact();

// The file name the save dialog proposes: the trimmed name ("buddy" when
// there is none) with the characters file systems refuse made "_", and ".vcf".
QString buddyCardFileName(const BuddyCard &card);
