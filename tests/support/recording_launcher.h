#pragma once

// Stands in for the desktop's URL launcher while it lives: notes every
// address handed to it and answers `answer`.

#include "auth/browser_opener.h"

#include <QList>
#include <QUrl>

class RecordingLauncher
{
public:
    explicit RecordingLauncher(bool answer = true)
        : m_answer(answer)
    {
        setExternalUrlLauncher([this](const QUrl &url) {
            opened.append(url);
            return m_answer;
        });
    }
    ~RecordingLauncher() { setExternalUrlLauncher({}); }
    RecordingLauncher(const RecordingLauncher &) = delete;
    RecordingLauncher &operator=(const RecordingLauncher &) = delete;

    QList<QUrl> opened;

private:
    bool m_answer;
};
