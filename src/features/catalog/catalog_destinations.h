#pragma once

#include "shell/shell_destinations.h"

// The catalogue's screens: the trip and category editors, a trip's dossier,
// the dive-centre editor and the smart groupings of dives into trips and
// categories, which the logbook's toolbar, its rows and the dive editor open.
class CatalogDestinations : public virtual PlaceholderDestinations
{
public:
    // The trip and category editors and the trip's dossier page.
    QCoro::Task<bool> openTripEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing) override;
    QCoro::Task<bool> openCategoryEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing) override;
    QCoro::Task<bool> openTripDossier(QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip,
        QList<DiveListItem> dives) override;
    // The dive-centre editor: a new centre, or the given one.
    QCoro::Task<bool> openOperatorEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::optional<DiveSchool> existing = std::nullopt) override;
    // The smart trip and smart group sheets.
    QCoro::Task<bool> openSmartTripDialog(QWidget *context, HttpKestrovaneApi &api, Session session,
        QList<DiveListItem> dives, QList<CatalogGroup> trips) override;
    QCoro::Task<bool> openSmartDiveGroupDialog(
        QWidget *context, HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives) override;
};
