#pragma once

#include "shell/shell_destinations.h"

// The openers of the dive editor's screens: the editor itself (a new dive,
// or a dive of the logbook, the globe's panel, a site's page or a trip's
// journal), the delete dialog of a dive, the computer import, the profile
// viewer and the entry of a sign-off code.
class DiveEditDestinations : public virtual PlaceholderDestinations
{
public:
    QCoro::Task<bool> openNewDive(QWidget *context, HttpKestrovaneApi &api, Session session, QList<GlobeMarker> sites,
        std::optional<QString> siteId, std::optional<QString> siteLabel) override;
    QCoro::Task<bool> openDiveEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, DiveEditorRequest request) override;
    QCoro::Task<bool> openDiveDelete(
        QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId, QString label) override;
    QCoro::Task<void> openComputerImport(QWidget *context, HttpKestrovaneApi &api, Session session) override;
    QCoro::Task<void> openConfirmationCode(QWidget *context, HttpKestrovaneApi &api, Session session) override;
    QCoro::Task<void> openDiveProfileViewer(QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId,
        bool professional, QString title) override;
};
