/*
 * Keeps the last used computer as separate text preferences and rebuilds the choice from them.
 * Reading treats brand and model as a pair, so one without the other counts as nothing stored,
 * while an unknown link kind merely leaves the kind out. The calls open their own QSettings, so
 * the object holds no state between them.
 */
#include "data/last_computer_store.h"

#include <QSettings>

namespace {

const QString kVendor = QStringLiteral("last_computer_vendor");
const QString kModel = QStringLiteral("last_computer_model");
const QString kKind = QStringLiteral("last_computer_link_kind");

// A stored text, or empty for anything that is no text.
QString textAt(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

} // namespace

std::optional<LastComputerChoice> PrefsLastComputerStore::read() const
{
    const QSettings settings;
    const QString vendor = textAt(settings, kVendor);
    const QString model = textAt(settings, kModel);
    if (vendor.isEmpty() || model.isEmpty())
        return std::nullopt;
    LastComputerChoice choice{vendor, model, std::nullopt};
    const QString kind = textAt(settings, kKind);
    if (kind == QLatin1String("usb"))
        choice.kind = ComputerLinkKind::usb;
    else if (kind == QLatin1String("bluetooth"))
        choice.kind = ComputerLinkKind::bluetooth;
    return choice;
}

void PrefsLastComputerStore::save(const LastComputerChoice &choice) const
{
    QSettings settings;
    settings.setValue(kVendor, choice.vendorId);
    settings.setValue(kModel, choice.model);
    // Any other kind, or none, removes the key, so a kind saved for an earlier computer is not
    // read back with this one.
    if (choice.kind == ComputerLinkKind::usb)
        settings.setValue(kKind, QStringLiteral("usb"));
    else if (choice.kind == ComputerLinkKind::bluetooth)
        settings.setValue(kKind, QStringLiteral("bluetooth"));
    else
        settings.remove(kKind);
}

void PrefsLastComputerStore::clear() const
{
    QSettings settings;
    settings.remove(kVendor);
    settings.remove(kModel);
    settings.remove(kKind);
}
