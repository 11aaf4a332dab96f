#pragma once

// The sheet on which the diver picks which dives of an uploaded file to take,
// and for each picked dive that is already in the logbook whether to
// overwrite it. A pick limit of 1 picks a single dive with radio buttons (the
// dive editor's computer import); no limit picks any number.

#include "api/import_records.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QAbstractButton;
class QVBoxLayout;

// The picks in the order they were made, or nothing when the sheet was
// cancelled or dismissed. The sheet calls no server.
QCoro::Task<std::optional<QList<ImportPick>>> showImportPickSheet(
    QList<ImportCandidate> candidates, QWidget *context, std::optional<int> pickLimit);

// The start of a candidate as the sheet shows it: "d MMM yyyy · HH:mm" in
// local time, in the locale dates are written in.
QString importPickStartText(const QDateTime &startedAt);
// Site, depth and minutes joined with " · ", else noExtraData.
QString importPickDetailText(const ImportCandidate &candidate);

class ImportPickSheet : public QWidget
{
    Q_OBJECT
public:
    ImportPickSheet(QList<ImportCandidate> candidates, std::optional<int> pickLimit, QWidget *parent = nullptr);

    QList<ImportPick> picks() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Row
    {
        qint64 index = 0;
        bool overlaps = false;
        QAbstractButton *pick = nullptr;
        QLabel *detail = nullptr;
        QWidget *overwriteBox = nullptr;
        QCheckBox *overwrite = nullptr;
        QLabel *overwriteDetail = nullptr;
    };

    bool single() const { return m_limit == 1; }
    void toggle(qint64 index);
    void sync();
    void retranslate();
    void recolor();

    QList<ImportCandidate> m_candidates;
    std::optional<int> m_limit;
    QList<qint64> m_picked; // in picking order
    QSet<qint64> m_overwrite;
    QList<Row> m_rows;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};
