#pragma once

// The USB identifiers of the dive computers the USB scan recognises.

#include <QList>
#include <QString>

#include <span>

// One row of the table.
struct KnownUsbDevice
{
    int vendorId = 0;
    int productId = 0; // 0 matches any product of the vendor
    const char *brand = ""; // compared with the catalogue brand id after slugKey
    const char *model = nullptr; // none: any model of the brand

    friend bool operator==(const KnownUsbDevice &a, const KnownUsbDevice &b)
    {
        return a.vendorId == b.vendorId && a.productId == b.productId
            && QLatin1String(a.brand) == QLatin1String(b.brand) && QLatin1String(a.model) == QLatin1String(b.model);
    }
};

// The 28 rows, in table order.
std::span<const KnownUsbDevice> knownUsbDevices();

// Lower-cased, without blanks and hyphens: "Atomic-Aquatics" and "atomic aquatics"
// both give "atomicaquatics".
QString usbSlugKey(const QString &text);

// The rows that match a device for the chosen brand id and model, in table order.
QList<KnownUsbDevice> matchKnownUsb(const QString &model, int productId, int vendorId, const QString &brandId);
