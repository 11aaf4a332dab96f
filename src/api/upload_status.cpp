/*
 * Keeps one process-wide upload status, fed by the lifetime of TrackedMediaUpload objects, which
 * count themselves in and out, and by published progress.
 */
#include "api/upload_status.h"

#include "auth/sign_in_clock.h"

#include <algorithm>

void MediaUploadStatusNotifier::set(std::optional<MediaUploadStatus> value)
{
    m_value = value;
    emit changed();
}

void MediaUploadStatusNotifier::publishPercent(int percent)
{
    // Without a current status this starts one that is not slow. A percent of 130 is stored as
    // 100.
    const bool slow = m_value && m_value->slow;
    set(MediaUploadStatus{std::clamp(percent, 0, 100), slow});
}

SignInClock &MediaUploadStatusNotifier::clock() const
{
    return m_clock ? *m_clock : SignInClock::system();
}

MediaUploadStatusNotifier &mediaUploadStatus()
{
    static MediaUploadStatusNotifier status;
    return status;
}

class TrackedMediaUpload::Timer
{
public:
    std::unique_ptr<SignInClock::Timer> timer;
};

TrackedMediaUpload::TrackedMediaUpload()
    : m_slowTimer(std::make_unique<Timer>())
{
    MediaUploadStatusNotifier &status = mediaUploadStatus();
    ++status.m_inFlight;
    status.set(MediaUploadStatus{});
    // The callback captures nothing and looks the status up when it fires, so it keeps the percent
    // reached by then.
    m_slowTimer->timer = status.clock().start(MediaUploadStatusNotifier::slowDelay, [] {
        MediaUploadStatusNotifier &current = mediaUploadStatus();
        if (current.value())
            current.set(MediaUploadStatus{current.value()->percent, true});
    });
}

TrackedMediaUpload::~TrackedMediaUpload()
{
    // Cancelled first, so a late timer never marks a cleared status.
    m_slowTimer->timer.reset();
    MediaUploadStatusNotifier &status = mediaUploadStatus();
    // With two uploads running, the first to end leaves the status standing.
    if (--status.m_inFlight <= 0) {
        status.m_inFlight = 0;
        status.set(std::nullopt);
    }
}
