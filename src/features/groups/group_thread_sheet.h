#pragma once

// A discussion's thread as one opening of its sheet shows it: title, the
// lock notice, the cover, the text, the reaction chips, the admins' lock
// button, the comments with their delete icons and the reply field. The
// sheet makes no call itself: it asks, and whoever opened it sends, then
// closes it and reloads, or on a refusal says why while the sheet stays open
// with what was typed. Its content never changes while it is open.

#include "api/group_records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// What the viewer may do in a thread.
struct GroupThreadViewer
{
    bool active = false; // an active member
    bool admin = false;
    bool frozen = false; // the group is frozen
    std::optional<QString> userId;
};

class GroupThreadSheet : public QWidget
{
    Q_OBJECT
public:
    GroupThreadSheet(GroupPost post, QList<GroupComment> comments, std::optional<QByteArray> coverBytes,
        GroupThreadViewer viewer, QWidget *parent = nullptr);

    const GroupPost &post() const { return m_post; }
    QString replyText() const;
    // While a call it asked for runs, its buttons are off.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // As tall as all it holds: the sheet grows with it up to its cap, and
    // only then does the column scroll.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void reactRequested(const QString &kind);
    void lockRequested(bool locked);
    void deleteRequested(const QString &commentId);
    // The trimmed reply; never empty.
    void replyRequested(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void sendReply();

    GroupPost m_post;
    GroupThreadViewer m_viewer;
    bool m_busy = false;
    QWidget *m_body = nullptr;
    QList<QLabel *> m_inked;
    QList<QLabel *> m_muted;
    QList<QWidget *> m_actions;
    QLineEdit *m_reply = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_lock = nullptr;
};
