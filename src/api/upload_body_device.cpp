/*
 * Serves an in-memory byte array as a device whose readable end moves forward with handOver() and
 * is closed by finish(). Throughout, 0 <= m_read <= m_handedOver <= size: handOver() raises the
 * upper mark, readData() the lower.
 */
#include "api/upload_body_device.h"

#include <algorithm>
#include <cstring>

UploadBodyDevice::UploadBodyDevice(QByteArray bytes, QObject *parent)
    : QIODevice(parent)
    , m_bytes(std::move(bytes))
{
    // Unbuffered: QIODevice would otherwise copy every read through a buffer of its own.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void UploadBodyDevice::handOver(qint64 end)
{
    // With 100 bytes and 40 handed over, an end of 20 stays at 40 and one of 250 becomes 100.
    const qint64 next = std::clamp(end, m_handedOver, qint64(m_bytes.size()));
    if (next == m_handedOver)
        return;
    m_handedOver = next;
    emit readyRead();
}

void UploadBodyDevice::finish()
{
    if (m_finished)
        return;
    // Set before the signals, so a slot that reads at once already gets the end.
    m_finished = true;
    emit readyRead();
    emit readChannelFinished();
}

qint64 UploadBodyDevice::bytesAvailable() const
{
    return m_handedOver - m_read + QIODevice::bytesAvailable();
}

bool UploadBodyDevice::atEnd() const
{
    return m_finished && m_read >= m_handedOver;
}

qint64 UploadBodyDevice::readData(char *data, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, m_handedOver - m_read);
    if (count <= 0)
        return m_finished ? -1 : 0; // -1 ends the body; 0 waits for the next slice
    std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}

qint64 UploadBodyDevice::writeData(const char *, qint64)
{
    return -1;
}
