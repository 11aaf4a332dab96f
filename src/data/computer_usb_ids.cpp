/*
 * Keeps a fixed table of USB vendor and product numbers by brand and filters it for a described
 * device. matchKnownUsb requires brand and vendor to agree, then accepts a row on its product
 * number or on its model name, so one device can yield several rows.
 */
#include "data/computer_usb_ids.h"

namespace {

// Vendor 0x1E54 serves four brands and "scubapro" has three vendors. Atomic
// Aquatics is there under a brand key with and without the blank; slugKey
// makes the two equal, which is harmless.
constexpr KnownUsbDevice kDevices[] = {
    {0x2E6A, 0, "shearwater", nullptr},
    {0x2E6A, 0x0003, "shearwater", "Petrel"},
    {0x2E6A, 0x0004, "shearwater", "Perdix"},
    {0x2E6A, 0x0005, "shearwater", "Perdix"},
    {0x2E6A, 0x0006, "shearwater", "Tern"},
    {0x1493, 0, "suunto", nullptr},
    {0x1493, 0x0010, "suunto", nullptr},
    {0x1493, 0x0019, "suunto", nullptr},
    {0x1493, 0x0030, "suunto", "EON"},
    {0x1493, 0x0033, "suunto", "EON"},
    {0x1493, 0x0035, "suunto", "D5"},
    {0x1493, 0x0036, "suunto", "EON"},
    {0x091E, 0, "garmin", "Descent"},
    {0x091E, 0x4C14, "garmin", "Descent"},
    {0x091E, 0x4B48, "garmin", "Descent"},
    {0x0C7D, 0, "mares", nullptr},
    {0x1E54, 0, "oceanic", nullptr},
    {0x1E54, 0, "aqualung", nullptr},
    {0x1E54, 0, "aeris", nullptr},
    {0x1E54, 0, "sherwood", nullptr},
    {0x2C55, 0, "scubapro", nullptr},
    {0x2E6C, 0, "scubapro", nullptr},
    {0x2E6C, 0x3201, "scubapro", "G2"},
    {0x2E6C, 0x3211, "scubapro", "G2"},
    {0x2E6C, 0x4201, "scubapro", "HUD"},
    {0xC251, 0x2006, "scubapro", "Aladin"},
    {0x0471, 0x0888, "atomic aquatics", "Cobalt"},
    {0x0471, 0x0888, "atomicaquatics", "Cobalt"},
};

} // namespace

std::span<const KnownUsbDevice> knownUsbDevices()
{
    // The span points at an array of static lifetime, so callers may keep it.
    return kDevices;
}

QString usbSlugKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace() || c == u'-')
            continue;
        key.append(c.toLower());
    }
    return key;
}

QList<KnownUsbDevice> matchKnownUsb(const QString &model, int productId, int vendorId, const QString &brandId)
{
    const QString brand = usbSlugKey(brandId);
    // Unlike the brand, the model is only lower-cased: blanks and hyphens in it still count.
    const QString chosen = model.toLower();
    QList<KnownUsbDevice> matches;
    for (const KnownUsbDevice &row : kDevices) {
        if (usbSlugKey(QString::fromLatin1(row.brand)) != brand || row.vendorId != vendorId)
            continue;
        const QString rowModel = row.model ? QString::fromLatin1(row.model).toLower() : QString();
        // Any one test suffices. For shearwater, vendor 0x2E6A, product 0x0004 and model "Petrel",
        // three rows match: the general one, 0x0003 by name and 0x0004 by number. An empty model
        // is contained in every name, so then all rows of that brand and vendor match.
        if (row.productId == 0 || row.productId == productId || !row.model || chosen.contains(rowModel)
            || rowModel.contains(chosen))
            matches.append(row);
    }
    return matches;
}
