#pragma once

// The editor of a group's news item or discussion: a title, a text, a
// background picture and, for news only, a link. It makes no call to the
// group API: Save closes it with a GroupPostDraft, which the caller creates
// or patches and then gives its picture. A blank title or text keeps the
// sheet open with the focus in the first empty field, marked in red.

#include "api/group_records.h"
#include "api/session.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <optional>

class FloatingField;
class GroupCoverChoice;
class HttpKestrovaneApi;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// What the editor closed with. At most one picture source is set: the
// library item, or the three fields of a file; neither when no picture was
// chosen in this opening.
struct GroupPostDraft
{
    QString title; // trimmed, never empty
    QString body; // trimmed, never empty
    QString linkUrl; // normalizeGroupLinkUrl of the link; "" for none
    std::optional<QString> libraryMediaId;
    std::optional<QByteArray> photoBytes;
    std::optional<QString> photoFilename;
    std::optional<QString> photoContentType;

    bool operator==(const GroupPostDraft &) const = default;
};

class GroupPostSheet : public QWidget
{
    Q_OBJECT
public:
    // kind "news" shows the link field; any other kind is a discussion.
    // coverBytes: the post's picture as the caller holds it. retry: a draft
    // whose save was refused, shown again as it was (texts and picture).
    GroupPostSheet(HttpKestrovaneApi &api, Session session, QString kind, std::optional<GroupPost> existing,
        std::optional<QByteArray> coverBytes, std::optional<GroupPostDraft> retry = std::nullopt,
        QWidget *parent = nullptr);

    bool isNews() const { return m_news; }
    QString heading() const;
    GroupCoverChoice *coverChoice() const { return m_cover; }

    // The draft of the fields as they stand; nothing while the title or the
    // text is blank.
    std::optional<GroupPostDraft> draft() const;
    // The Save button: closes with the draft, or marks the first blank field.
    void save();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void refresh();
    void markBlank(QWidget *field, bool blank);

    QString m_kind;
    bool m_news;
    std::optional<GroupPost> m_existing;
    QLabel *m_heading;
    GroupCoverChoice *m_cover;
    FloatingField *m_title;
    QLabel *m_bodyLabel;
    QPlainTextEdit *m_body;
    QWidget *m_urlCard = nullptr;
    FloatingField *m_url = nullptr;
    QPushButton *m_save;
};

// Opens the editor over context's window in a keyboard sheet of 0.94 of the
// window's height; the draft on Save, nothing when dismissed.
QCoro::Task<std::optional<GroupPostDraft>> showGroupPostSheet(HttpKestrovaneApi &api, QWidget *context,
    std::optional<QByteArray> coverBytes, std::optional<GroupPost> existing, QString kind, Session session,
    std::optional<GroupPostDraft> retry = std::nullopt);
