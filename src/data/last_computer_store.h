#pragma once

// The dive computer the diver used last, remembered between runs of the
// computer import sheet in the application's preferences.

#include "data/live_computer.h"

#include <QString>

#include <optional>

struct LastComputerChoice
{
    QString vendorId; // the catalogue's brand id
    QString model;
    std::optional<ComputerLinkKind> kind; // only usb or bluetooth are stored

    friend bool operator==(const LastComputerChoice &, const LastComputerChoice &) = default;
};

// "last_computer_vendor", "last_computer_model" and "last_computer_link_kind"
// in QSettings(). Reading never fails (anything unreadable is none); a failed
// write only means the choice is not remembered.
class PrefsLastComputerStore
{
public:
    // None when the brand or the model is absent or empty. The kind is usb for
    // "usb", bluetooth for "bluetooth", none for anything else.
    std::optional<LastComputerChoice> read() const;
    // Stores brand and model; the kind as "usb" or "bluetooth", or removes it
    // when there is none (a dump file was the way in).
    void save(const LastComputerChoice &choice) const;
    // Removes the three keys.
    void clear() const;
};
