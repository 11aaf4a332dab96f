#pragma once

#include <QWidget>

class HttpKestrovaneApi;
class OfflineEngine;
class OverlayHost;
class QLabel;

// The one top-level window of the application.
class AppWindow : public QWidget
{
    Q_OBJECT
public:
    AppWindow(HttpKestrovaneApi &api, OfflineEngine &offline, QWidget *parent = nullptr);

    // The layer that pages, sheets, dialogs and toasts open on.
    OverlayHost &overlays() const { return *m_overlays; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    HttpKestrovaneApi &m_api;
    OfflineEngine &m_offline;
    OverlayHost *m_overlays = nullptr;
    QLabel *m_placeholder = nullptr;
};
