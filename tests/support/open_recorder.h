#pragma once

// Stands in for xdg-open in screen tests: notes what it was asked to open
// and answers that the program ran.

#include "auth/browser_opener.h"

#include <QStringList>

class OpenRecorder final : public ProcessRunner
{
public:
    QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments, std::chrono::milliseconds) override
    {
        if (program == QLatin1String("xdg-open"))
            opened += arguments;
        co_return ProcessOutcome{true, true, 0};
    }

    QStringList opened;
};
