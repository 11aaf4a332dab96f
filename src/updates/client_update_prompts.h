#pragma once

#include "api/client_update.h"

#include <QWidget>

#include <QCoro/QCoroTask>

// Opens the download in the system browser; only https addresses are opened
// (see clientDownloadUrl). False when nothing was opened.
bool openClientDownload(const QString &address);

// The dismissable dialog that recommends a newer build; completes when it closes.
QCoro::Task<void> showClientUpdateSoft(QWidget *context, ClientUpdateInfo info);

// The card of a required update. Shown by showClientUpdateForceBarrier over
// a dark backdrop that takes every click, key and back action for the rest of
// the run; it has no close action.
class ClientUpdateForceBarrier : public QWidget
{
    Q_OBJECT
public:
    explicit ClientUpdateForceBarrier(ClientUpdateInfo info, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClientUpdateInfo m_info;
};

void showClientUpdateForceBarrier(QWidget *context, const ClientUpdateInfo &info);
