#pragma once

#include <QByteArray>
#include <QIODevice>

// The body of a streamed upload, read straight from bytes already in memory.
// The bytes are shared, never copied whole: the reader sees only what has been
// handed over so far, and the end once finish() is called. Sequential, so the
// request must announce its length itself.
class UploadBodyDevice : public QIODevice
{
    Q_OBJECT
public:
    explicit UploadBodyDevice(QByteArray bytes, QObject *parent = nullptr);

    // Makes the bytes up to end (exclusive) readable and tells the reader.
    void handOver(qint64 end);
    // No more bytes follow the ones handed over.
    void finish();

    qint64 handedOver() const { return m_handedOver; }
    qint64 consumed() const { return m_read; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    const QByteArray m_bytes;
    qint64 m_handedOver = 0;
    qint64 m_read = 0;
    bool m_finished = false;
};
