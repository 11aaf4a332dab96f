#pragma once

// The one status of the media uploads running in this process: whether any
// runs, how far the video being streamed has got, and whether the server has
// been slow to answer. Every screen that edits media shows it in its upload
// tile; the uploads of the API client feed it.

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class SignInClock;

struct MediaUploadStatus
{
    std::optional<int> percent; // 0 to 100; none while no progress is known
    bool slow = false;

    bool operator==(const MediaUploadStatus &) const = default;
};

// Holds the status, or none while no tracked upload runs; every assignment
// announces itself with changed(), also one of an equal value.
class MediaUploadStatusNotifier : public QObject
{
    Q_OBJECT
public:
    // How long an upload runs before the server counts as slow.
    static constexpr std::chrono::milliseconds slowDelay{3000};

    const std::optional<MediaUploadStatus> &value() const { return m_value; }
    void set(std::optional<MediaUploadStatus> value);
    // The progress of a streamed upload, keeping the current slow mark.
    void publishPercent(int percent);
    // Tracked uploads running now.
    int inFlight() const { return m_inFlight; }

    // The clock of the slow mark; tests drive time by hand. Nullptr restores the real one.
    void setClock(SignInClock *clock) { m_clock = clock; }
    SignInClock &clock() const;

signals:
    void changed();

private:
    friend class TrackedMediaUpload;
    std::optional<MediaUploadStatus> m_value;
    int m_inFlight = 0;
    SignInClock *m_clock = nullptr;
};

// The process-wide upload status.
MediaUploadStatusNotifier &mediaUploadStatus();

// Counts one upload in flight for as long as it lives: a new one resets the
// status to running without progress and marks it slow after slowDelay; the
// last one to end clears it. An upload that fails ends like one that succeeds.
class TrackedMediaUpload
{
public:
    TrackedMediaUpload();
    ~TrackedMediaUpload();
    TrackedMediaUpload(const TrackedMediaUpload &) = delete;
    TrackedMediaUpload &operator=(const TrackedMediaUpload &) = delete;

private:
    class Timer;
    std::unique_ptr<Timer> m_slowTimer;
};

// Runs upload counted as one upload in flight and gives its result, or lets
// its failure through unchanged.
template <typename T> QCoro::Task<T> trackMediaUpload(QCoro::Task<T> upload)
{
    const TrackedMediaUpload tracked;
    co_return co_await std::move(upload);
}
