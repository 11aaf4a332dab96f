#pragma once

// The overview of the diver's groups: invitations to answer, the diver's own
// requests that wait, and the groups the diver belongs to, with the way to a
// new group and to the discovery of public ones. The buddies sheet embeds its
// full form (heading and buttons), the logbook its compact form (rows that
// fade under the logbook's header, the discover link last).
//
// Also the small square cover of a group that loads its own picture, the
// letter mark of a group without one, and the group's join QR sheet.

#include "api/session.h"
#include "shell/shell_destinations.h"
#include "theme/velko_surfaces.h"
#include "widgets/image_decode.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class HttpKestrovaneApi;
class QLabel;
class QPushButton;

// A group's letter on a dark navy square with 10 px corners: the first
// letter of the trimmed name in upper case, "?" for a blank name.
class GroupMark : public QWidget
{
    Q_OBJECT
public:
    GroupMark(const QString &name, int size, QWidget *parent = nullptr);

    void setName(const QString &name);
    const QString &letter() const { return m_letter; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_letter;
    int m_size;
};

// A group's cover as a size × size square with 12 px corners and a panel
// border: the "card" picture of the cover once it loaded, the letter mark
// until then (and for good without a cover, a token or a picture). Keyed
// "group-cover-crop-" with the cover id, or the name without a cover.
class GroupCoverCrop : public QWidget
{
    Q_OBJECT
public:
    GroupCoverCrop(HttpKestrovaneApi &api, const QString &name, const std::optional<QString> &coverMediaId,
        const std::optional<QString> &accessToken, int size = 44, QWidget *parent = nullptr);

    // Another cover id drops the picture, shows the mark and loads the new
    // cover; the same id keeps the picture. A load of an earlier id that
    // ends later is dropped.
    void setCover(const QString &name, const std::optional<QString> &coverMediaId);

    const std::optional<QString> &coverMediaId() const { return m_coverMediaId; }
    bool hasPicture() const { return !m_bytes.isEmpty(); }
    // The bytes of the picture shown; empty while the mark shows.
    const QByteArray &pictureBytes() const { return m_bytes; }
    GroupMark *mark() const { return m_mark; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> load();
    void showPicture(QByteArray bytes);

    HttpKestrovaneApi &m_api;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_coverMediaId;
    int m_size;
    GroupMark *m_mark;
    QByteArray m_bytes;
    CoverPicture m_picture;
    QSize m_decodedFor;
    quint64 m_loads = 0; // the newest load; an older one that ends keeps nothing
};

class GroupsTab : public QWidget
{
    Q_OBJECT
public:
    // destinations open a group's page and the discovery; none: those of
    // the shell this tab is shown in.
    GroupsTab(HttpKestrovaneApi &api, Session session, GroupsOverviewRequest request,
        ShellDestinations *destinations = nullptr, QWidget *parent = nullptr);

    bool isCompact() const { return m_request.compact; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    // The tab's own texts and buttons in the colours of the theme it shows in.
    void recolour();
    QLabel *inked(QLabel *label, QColor VelkoSurfaces::*role);
    QWidget *sectionLabel(const QString &key, const char *textKey);
    QWidget *discoverLink();
    QWidget *activeRow(const GroupCard &card);
    QWidget *inviteRow(const GroupCard &card);
    QWidget *requestRow(const GroupCard &card);
    // The row in the compact form's fade, with 8 px below it.
    QWidget *placed(QWidget *part, int spaceBelow);
    ShellDestinations *destinations() const;
    void setAnswerEnabled(const QString &groupId, bool enabled);

    QCoro::Task<void> createGroup();
    QCoro::Task<void> openDiscover();
    QCoro::Task<void> openGroup(GroupCard card);
    QCoro::Task<void> answerInvite(QString groupId, bool accept);

    HttpKestrovaneApi &m_api;
    Session m_session;
    GroupsOverviewRequest m_request;
    ShellDestinations *m_destinations;
    QSet<QString> m_answering; // invitations whose answer is under way
    QPointer<QPushButton> m_answerFocus; // the answer button that had the focus while its answer runs
    QList<std::pair<QPointer<QLabel>, QColor VelkoSurfaces::*>> m_inked;
    QPointer<QPushButton> m_newButton;
    QPointer<QPushButton> m_discoverButton;
    QPointer<QPushButton> m_discoverLink;
};

// Opens the join QR sheet of the shell the context is shown in for the
// group; completes when it closes.
QCoro::Task<void> showGroupQr(HttpKestrovaneApi &api, QWidget *context, QString groupId, Session session);
