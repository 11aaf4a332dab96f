#pragma once

#include "api/client_update.h"

#include <QWidget>

class QLabel;
class QPushButton;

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
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    ClientUpdateInfo m_info;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    QPushButton *m_download = nullptr;
};

void showClientUpdateForceBarrier(QWidget *context, const ClientUpdateInfo &info);
