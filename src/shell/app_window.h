#pragma once

#include <QWidget>

class HttpKestrovaneApi;
class OfflineEngine;
class QLabel;

// The one top-level window of the application.
class AppWindow : public QWidget
{
    Q_OBJECT
public:
    AppWindow(HttpKestrovaneApi &api, OfflineEngine &offline, QWidget *parent = nullptr);

private:
    HttpKestrovaneApi &m_api;
    OfflineEngine &m_offline;
    QLabel *m_placeholder = nullptr;
};
