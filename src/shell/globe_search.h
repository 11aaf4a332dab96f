#pragma once

#include <QObject>

// The shell's handle for opening the search palette from anywhere.
class GlobeSearchController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void open() { emit openRequested(); }

signals:
    void openRequested();
};
