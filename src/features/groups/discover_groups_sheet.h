#pragma once

// The discovery of public dive groups: a search over the server's public
// groups, one row per group with its mark, name and second line, and either
// the open button of a group the diver is active in (its page opens over the
// sheet, which stays) or Join / Request. A join that the server took closes
// the sheet; whoever opened it reloads and shows the group's new status.

#include "api/group_records.h"
#include "api/session.h"
#include "features/groups/state/group_home.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class FloatingField;
class HttpKestrovaneApi;
class QLabel;
class QPushButton;
class QVBoxLayout;

class DiscoverGroupsSheet : public QWidget
{
    Q_OBJECT
public:
    // Searches once with the empty text as soon as it is made.
    DiscoverGroupsSheet(HttpKestrovaneApi &api, Session session, QWidget *parent = nullptr);

    // One search with the field's text. Searches may overlap (a submit while
    // one runs): only the newest one's answer replaces the results and ends
    // busy, so an older answer arriving last never shows.
    QCoro::Task<void> search();
    // Joins, or asks to join, the group; closes the sheet when the server took it.
    QCoro::Task<void> join(GroupCard group);

    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<GroupCard> &results() const { return m_results; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void refresh();
    void rebuildRows();
    QWidget *row(const GroupCard &group);
    QCoro::Task<void> openGroup(GroupCard group);
    void setJoinEnabled(const QString &groupId, bool enabled);

    HttpKestrovaneApi &m_api;
    Session m_session;
    bool m_busy = false;
    std::optional<QString> m_error;
    QList<GroupCard> m_results;
    LoadGeneration m_searches;
    QSet<QString> m_joining; // groups whose join request travels

    QLabel *m_title;
    QLabel *m_subtitle;
    FloatingField *m_query;
    QPushButton *m_searchButton;
    QLabel *m_errorLabel;
    QWidget *m_spinner;
    QWidget *m_list;
    QVBoxLayout *m_rows;
};

// Opens the sheet over context's window at the editor sheets' width;
// completes when it closes, by the diver or after a join.
QCoro::Task<void> showDiscoverGroupsSheet(HttpKestrovaneApi &api, QWidget *context, Session session);
