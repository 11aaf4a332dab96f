#pragma once

#include "shell/shell_destinations.h"

// The globe page of the main area.
class GlobeDestinations : public virtual PlaceholderDestinations
{
public:
    QWidget *createGlobePage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void setGlobeSession(QWidget *globePage, const Session &session) override;
    void setGlobeAnimationsEnabled(QWidget *globePage, bool on) override;
};
