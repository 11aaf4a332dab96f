#pragma once

// The lower sections of the site detail page: the dive and share tiles, the
// species nearby, the community board, the catalogue link dialog and the
// wish-list button on the hero.

#include "api/dive_records.h"
#include "api/logbook_records.h"
#include "api/named_entity.h"
#include "api/site_detail.h"
#include "api/site_life.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class HttpKestrovaneApi;
class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

// One of the diver's dives at the site; the whole tile opens it.
QWidget *buildSiteDiveTile(const DiveListItem &dive, const QList<BuddyFiche> &fiches, bool diveValidation,
    std::function<void()> onOpen, QWidget *parent);
// What a buddy shared at the site; it has no action.
QWidget *buildSiteShareTile(const SiteShare &share, QWidget *parent);
// The species of one group, at most ten, each opening its taxon card through onOpen.
QWidget *buildSiteLifeRows(const SiteLife &life, std::function<void(const TaxonHit &)> onOpen, QWidget *parent);

// The anonymous totals of recent logs at a site, keyed by its prefix.
class CommunityBoardStrip : public QWidget
{
    Q_OBJECT
public:
    explicit CommunityBoardStrip(const QString &prefix, QWidget *parent = nullptr);
    void setBoard(const std::optional<SiteBoard> &board, bool busy, bool fahrenheit);

private:
    QString m_prefix;
    QLabel *m_title;
    QWidget *m_bevel;
    QVBoxLayout *m_bevelColumn;
    QWidget *m_body = nullptr;
    QLabel *m_hint;
};

// The wish-list toggle on the hero: a compass on a dark disc, filled while
// the site is on the wish list.
class HorizonDiscButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(bool filled READ filled)
public:
    explicit HorizonDiscButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }
    void setFilled(bool filled);
    bool filled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_filled = false;
};

// The search of catalogue sites to link an own site to. Each change of the
// text searches at once; searches are numbered, so only the newest answer
// sets the list and ends the progress bar. A choice closes the overlay with
// the site's id and name.
class LinkCatalogDialog : public QWidget
{
    Q_OBJECT
public:
    LinkCatalogDialog(HttpKestrovaneApi &api, QString accessToken, QWidget *parent = nullptr);

    const QList<NamedEntity> &results() const { return m_results; }
    bool searching() const { return m_searching; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> search(QString text);
    void showResults();

    HttpKestrovaneApi &m_api;
    QString m_token;
    QList<NamedEntity> m_results;
    bool m_searching = false;
    quint64 m_searchNumber = 0;
    QLineEdit *m_field;
    QProgressBar *m_progress;
    QWidget *m_list;
    QVBoxLayout *m_rows;
};

// Opens the dialog and completes with the chosen catalogue site, or none.
QCoro::Task<std::optional<NamedEntity>> chooseCatalogSite(
    HttpKestrovaneApi &api, QString accessToken, QWidget *context);
