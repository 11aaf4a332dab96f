#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

class HttpKestrovaneApi;
class OfflineEngine;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct OutboxOp;

// The dive writes the server refused, one row each: what it is, the dive's
// date and site, and the server's text, with "Discard" per row and "Try
// again" for all. Opened from the offline banner while it tells of a failed
// send; it follows the engine and closes once nothing is left.
class FailedOperationsSheet : public QWidget
{
    Q_OBJECT
public:
    FailedOperationsSheet(OfflineEngine &engine, HttpKestrovaneApi &api, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // What a row calls the operation, and the line of its dive.
    static QString kindText(const OutboxOp &op);
    static QString diveLine(const OfflineEngine &engine, const OutboxOp &op);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void applyColors();
    QCoro::Task<void> tryAgain();
    QCoro::Task<void> discard(QString opId);

    OfflineEngine &m_engine;
    HttpKestrovaneApi &m_api;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QPushButton *m_retry = nullptr;
    bool m_busy = false;
};
