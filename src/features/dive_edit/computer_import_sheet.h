#pragma once

// The computer import sheet: the one screen through which dives come in from a
// dive computer or a dump file. The diver chooses brand and model from the
// server's catalogue, reaches the computer over USB (or picks a dump file),
// previews the dives on the server, picks some (import_pick_sheet.h) and
// either imports them or, with a pick limit of 1, hands the one picked dive to
// the dive editor.
//
// The sheet owns its live link: closing it cancels a running download or
// decode (the outside tool's process group is ended), and the late answer of
// that run touches nothing.

#include "api/import_records.h"
#include "api/session.h"
#include "data/last_computer_store.h"
#include "data/live_computer.h"

#include <QCoro/QCoroTask>

#include <QAction>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class HttpKestrovaneApi;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// What the sheet closes with after an import. Three shapes occur:
// - server import: job set;
// - pick limit 1: candidate and dump (the enriched dump) set;
// - an old HTM profile: dump set and profileOnly, whatever the pick limit.
struct ComputerImportResult
{
    std::optional<ImportJob> job;
    std::optional<ImportCandidate> candidate;
    std::optional<QByteArray> dump;
    QString source = QStringLiteral("libdivecomputer");
    bool profileOnly = false;
};

// The extensions the dump-file picker offers.
QStringList computerDumpFileExtensions();

// One picked dump file (its bytes and name), or none when nothing (or a file
// without bytes) was picked.
QCoro::Task<std::optional<DownloadedDump>> pickComputerDumpFile();

// The text of a failure shown in the sheet: an ApiException's message; a
// text starting with "Exception: " without it; else humanizeApiError's text.
QString computerImportErrorText(std::exception_ptr error);

// Opens the sheet on context's window (a keyboard sheet at 0.88 of its
// height over a black 45 % scrim); none when it was closed without an
// import. The sheet takes the scanner.
QCoro::Task<std::optional<ComputerImportResult>> showComputerImportSheet(HttpKestrovaneApi &api, QWidget *context,
    std::unique_ptr<LiveComputerScanner> scanner, Session session, std::optional<int> pickLimit = std::nullopt);

class ComputerImportSheet : public QWidget
{
    Q_OBJECT
public:
    ComputerImportSheet(HttpKestrovaneApi &api, Session session, std::unique_ptr<LiveComputerScanner> scanner,
        std::optional<int> pickLimit, QWidget *parent = nullptr);
    ~ComputerImportSheet() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct ModelHit
    {
        DiveComputerVendor vendor;
        QString model;
    };

    QCoro::Task<void> loadCatalog();
    QCoro::Task<void> scan();
    QCoro::Task<void> pickDump();
    QCoro::Task<void> runImport();
    void persistChoice(const QString &vendorId, const QString &model);

    QList<DiveComputerVendor> filteredVendors() const;
    QList<QString> filteredModels() const;
    QList<ModelHit> modelHitsFor(const QString &text) const;
    void onSearchChanged(const QString &text);
    void selectComputer(const DiveComputerVendor &vendor, const QString &model);
    void chooseKind(ComputerLinkKind kind);
    void clearVendor();
    void clearModel();
    void forgetComputer();
    void resetListScroll();
    std::optional<QString> token() const;

    // Lays the screen out anew from the state.
    void refresh();
    QWidget *buildBody();
    QWidget *buildBrandList();
    QWidget *buildModelList();
    QWidget *buildLinkView();
    QLabel *centredMuted(const QString &text);
    void recolor();

    HttpKestrovaneApi &m_api;
    Session m_session;
    std::unique_ptr<LiveComputerScanner> m_scanner;
    PrefsLastComputerStore m_store;
    std::optional<int> m_pickLimit;

    QList<DiveComputerVendor> m_vendors;
    QString m_query;
    std::optional<DiveComputerVendor> m_vendor;
    std::optional<QString> m_model;
    ComputerLinkKind m_kind = ComputerLinkKind::bluetooth;
    QList<LiveComputerHit> m_hits;
    std::optional<LiveComputerHit> m_hit;
    std::optional<DownloadedDump> m_dump;
    std::optional<QString> m_message;
    bool m_loading = true;
    bool m_scanning = false;
    bool m_busy = false;
    bool m_picking = false;
    bool m_remembered = false;

    QLabel *m_title = nullptr;
    QWidget *m_choice = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QVBoxLayout *m_bodyHost = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_list = nullptr; // the brand or model list while one shows
    int m_listOffset = 0;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_submit = nullptr;
};
