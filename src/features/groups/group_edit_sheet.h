#pragma once

// The sheet that creates a dive group, inviting linked buddies in the same
// step, or edits a group's name, tagline and visibility. It only sends and
// closes; whoever opened it shows the result. A failed send keeps every
// value and shows why under the fields.

#include "api/buddy_records.h"
#include "api/group_records.h"
#include "api/session.h"
#include "features/groups/state/groups_overview.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QWidget>

#include <optional>

class BusySaveButton;
class FloatingField;
class HttpKestrovaneApi;
class QCheckBox;
class QLabel;
class QPushButton;

class GroupEditSheet : public QWidget
{
    Q_OBJECT
public:
    // Without existing it creates a group and offers the candidates, in
    // their order, for invitation; with it, it edits that group.
    GroupEditSheet(HttpKestrovaneApi &api, Session session, QList<BuddyLinkItem> candidates,
        std::optional<GroupCard> existing = std::nullopt, QWidget *parent = nullptr);

    bool isEditing() const { return m_existing.has_value(); }
    const QString &visibility() const { return m_visibility; }
    // The user ids ticked for invitation, in ticking order.
    const QStringList &invited() const { return m_invite.ids(); }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }

    // The submit action: a blank name is refused with its line and sends
    // nothing; a success closes the sheet.
    QCoro::Task<void> save();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void refresh();
    void setVisibility(const QString &visibility);

    HttpKestrovaneApi &m_api;
    Session m_session;
    QList<BuddyLinkItem> m_candidates;
    std::optional<GroupCard> m_existing;

    QString m_visibility;
    GroupInviteTicks m_invite;
    bool m_busy = false;
    std::optional<QString> m_error;

    QLabel *m_title;
    FloatingField *m_name;
    FloatingField *m_tagline;
    QPushButton *m_private;
    QPushButton *m_public;
    QLabel *m_note = nullptr;
    QList<QCheckBox *> m_checks;
    QLabel *m_errorLabel;
    BusySaveButton *m_submit;
};

// Opens the sheet in create mode over context's window with the candidates;
// completes when it closes.
QCoro::Task<void> showCreateGroupSheet(
    QList<BuddyLinkItem> candidates, HttpKestrovaneApi &api, QWidget *context, Session session);
// Opens the sheet in edit mode for the group; completes when it closes.
QCoro::Task<void> showEditGroupSheet(GroupCard existing, HttpKestrovaneApi &api, QWidget *context, Session session);
