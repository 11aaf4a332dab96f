#pragma once

// The site's screen behind ShellDestinations::openRecordSiteMap: the
// interactive site map (widgets/site_map.h) over the whole window.

#include "shell/shell_destinations.h"

#include <QCoro/QCoroTask>

#include <QWidget>

class SiteMapPreview;

// The full-window page of a record's position: the interactive map, the
// title and place line, back and directions, and the record's photos.
class RecordSiteMapPage : public QWidget
{
    Q_OBJECT
public:
    explicit RecordSiteMapPage(RecordSiteMapRequest request, QWidget *parent = nullptr);

    SiteMapPreview *map() const { return m_map; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> openDirections();

    RecordSiteMapRequest m_request;
    SiteMapPreview *m_map = nullptr;
    QWidget *m_bar = nullptr;
    QWidget *m_strip = nullptr;
};

// Opens the page over the whole window; completes when it closes.
QCoro::Task<void> showRecordSiteMap(QWidget *context, RecordSiteMapRequest request);
