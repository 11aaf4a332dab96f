#pragma once

// The desktop's save dialog in tests: answers with the path it holds (none:
// cancelled) and keeps what it was asked.

#include "media/pick_image.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

class FakeSaveChooser final : public SaveFileChooser
{
public:
    QCoro::Task<std::optional<QString>> choosePath(QWidget *, SaveFileRequest request) override
    {
        requests.append(request);
        if (throws)
            throw std::runtime_error("the portal went away");
        const std::optional<QString> chosen = path;
        co_return chosen;
    }

    std::optional<QString> path;
    bool throws = false;
    QList<SaveFileRequest> requests;
};
