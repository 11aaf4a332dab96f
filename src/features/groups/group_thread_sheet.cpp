/*
 * Lays out one discussion from a post, its comments and the viewer's rights, and turns taps and
 * the reply into signals. The constructor builds it all once, and the rights decide which controls
 * exist; later code tests the pointers of those that may be missing. Three lists filled along the
 * way serve the later changes: refresh recolours the texts in m_inked and m_muted, and setBusy
 * switches the controls in m_actions. m_busy is also checked before each signal, so no request
 * goes out while it is set.
 */
#include "features/groups/group_thread_sheet.h"

#include "features/groups/state/group_home.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/editor_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/image_decode.h"
#include "widgets/satellite_chip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The cover, full width and 140 px high, cropped to fill, in 12 px corners.
class ThreadCover : public QWidget
{
public:
    // The bytes are decoded once here rather than on each paint; hasPicture then tells whether
    // that gave a picture.
    ThreadCover(const QByteArray &bytes, QWidget *parent)
        : QWidget(parent)
        , m_picture(decodePicture(bytes, {.cover = QSize(720, 140)}))
    {
        setFixedHeight(140);
    }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        // The clip is what rounds the corners: the picture itself is drawn to the full rectangle.
        painter.setClipPath(path);
        m_picture.draw(painter, rect());
    }

private:
    CoverPicture m_picture;
};

QLabel *threadLabel(const QString &key, const QString &text, int px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(key);
    // The texts of the post and its comments come through here, and markup in them has to show as
    // typed: "<b>hi</b>" appears with its brackets.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

GroupThreadSheet::GroupThreadSheet(GroupPost post, QList<GroupComment> comments, std::optional<QByteArray> coverBytes,
    GroupThreadViewer viewer, QWidget *parent)
    : QWidget(parent)
    , m_post(std::move(post))
    , m_viewer(std::move(viewer))
{
    setObjectName(QStringLiteral("group-thread-sheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    QScrollArea *scroll = clearScrollArea(Qt::Vertical);
    scroll->setObjectName(QStringLiteral("group-thread-scroll"));
    auto *body = new QWidget;
    m_body = body;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 4, 16, 20);
    column->setSpacing(10);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Reacting and replying hang on this, so an active member of a frozen group can do neither.
    // The lock button further down tests frozen by itself and does not ask for active.
    const bool open = m_viewer.active && !m_viewer.frozen;
    m_inked.append(threadLabel(QStringLiteral("group-thread-title"), m_post.title, 18, QFont::ExtraBold, body));
    column->addWidget(m_inked.last());
    if (m_post.locked) {
        m_muted.append(threadLabel(
            QStringLiteral("group-thread-locked"), UiCopy::t("errGroupPostLocked"), 13, QFont::DemiBold, body));
        column->addWidget(m_muted.last());
    }
    // Absent, empty or undecodable bytes leave no gap: a cover without a picture is deleted before
    // it enters the layout.
    if (coverBytes && !coverBytes->isEmpty()) {
        auto *cover = new ThreadCover(*coverBytes, body);
        cover->setObjectName(QStringLiteral("group-thread-cover"));
        if (cover->hasPicture())
            column->addWidget(cover);
        else
            delete cover;
    }
    m_inked.append(threadLabel(QStringLiteral("group-thread-body"), m_post.body, 14, QFont::Normal, body));
    column->addWidget(m_inked.last());

    if (open) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        // A locked post still shows the chips with their counts, but switched off. A count of 3
        // reads as the emoji, a space and 3.
        for (const GroupReactionKind &reaction : groupReactionKinds()) {
            const QString label
                = reaction.emoji + QLatin1Char(' ') + QString::number(groupReactionCount(m_post, reaction.kind));
            auto *chip = new SatelliteChip(label, body);
            chip->setObjectName(QStringLiteral("group-thread-react-") + reaction.kind);
            chip->setAccessibleName(label);
            chip->setChipEnabled(!m_post.locked);
            // The callback outlives this loop, so it keeps its own copy of the kind.
            const QString kind = reaction.kind;
            chip->setOnTap([this, kind] {
                if (!m_busy)
                    emit reactRequested(kind);
            });
            chips->addWidget(chip);
            m_actions.append(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }
    if (m_viewer.admin && !m_viewer.frozen) {
        m_lock = new QPushButton(UiCopy::t(m_post.locked ? "groupUnlockDiscussion" : "groupLockDiscussion"), body);
        m_lock->setObjectName(QStringLiteral("group-thread-lock"));
        m_lock->setAccessibleName(m_lock->text());
        m_lock->setFlat(true);
        m_lock->setCursor(Qt::PointingHandCursor);
        // Holds the state the button was labelled with. A click asks for the opposite, so an
        // unlocked post emits lockRequested(true).
        const bool locked = m_post.locked;
        connect(m_lock, &QPushButton::clicked, this, [this, locked] {
            if (!m_busy)
                emit lockRequested(!locked);
        });
        column->addWidget(m_lock, 0, Qt::AlignLeft);
        m_actions.append(m_lock);
    }

    for (const GroupComment &comment : comments) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("group-thread-comment-") + comment.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *author = threadLabel(
            QStringLiteral("group-thread-comment-author-") + comment.id, comment.authorName, 13, QFont::Bold, row);
        QLabel *text = threadLabel(
            QStringLiteral("group-thread-comment-body-") + comment.id, comment.body, 14, QFont::Normal, row);
        m_inked.append(author);
        m_inked.append(text);
        texts->addWidget(author);
        texts->addWidget(text);
        line->addLayout(texts, 1);
        // A viewer with no id, or an empty one, owns no comment; without the empty test that
        // viewer would match a comment whose authorId is empty too. Admins get the icon on each
        // comment, others on their own.
        const bool own = m_viewer.userId && !m_viewer.userId->isEmpty() && comment.authorId == *m_viewer.userId;
        if (m_viewer.admin || own) {
            auto *remove = new IconButton(MaterialIcon::deleteOutline, 6, row);
            remove->setObjectName(QStringLiteral("group-thread-delete-") + comment.id);
            remove->setToolTip(UiCopy::t("delete"));
            remove->setAccessibleName(UiCopy::t("delete"));
            const QString id = comment.id;
            connect(remove, &QAbstractButton::clicked, this, [this, id] {
                if (!m_busy)
                    emit deleteRequested(id);
            });
            line->addWidget(remove, 0, Qt::AlignTop);
            m_actions.append(remove);
        }
        column->addWidget(row);
    }

    // Otherwise neither the field nor its button is made and m_reply stays null; replyText then
    // returns an empty string and refresh skips it.
    if (open && !m_post.locked) {
        m_reply = new QLineEdit(body);
        m_reply->setObjectName(QStringLiteral("group-thread-reply"));
        m_reply->setPlaceholderText(UiCopy::t("tripMomentCommentHint"));
        m_reply->setAccessibleName(UiCopy::t("tripMomentCommentHint"));
        m_reply->setMinimumHeight(44);
        column->addWidget(m_reply);
        m_save = new QPushButton(UiCopy::t("save"), body);
        m_save->setObjectName(QStringLiteral("group-thread-save"));
        m_save->setAccessibleName(m_save->text());
        m_save->setCursor(Qt::PointingHandCursor);
        m_save->setMinimumHeight(44);
        m_save->setStyleSheet(QStringLiteral(
            "QPushButton { background: #14B8A6; color: white; border: none; border-radius: 14px; font-weight: 600; }"
            "QPushButton:disabled { background: rgba(20, 184, 166, 90); color: rgba(255, 255, 255, 150); }"
            "QPushButton:focus { border: 2px solid white; }"));
        connect(m_save, &QPushButton::clicked, this, &GroupThreadSheet::sendReply);
        connect(m_reply, &QLineEdit::returnPressed, this, &GroupThreadSheet::sendReply);
        column->addWidget(m_save);
        // Only the button joins m_actions. The field stays editable during a call and its Return
        // key still reaches sendReply, which is why sendReply tests m_busy itself.
        m_actions.append(m_save);
    }
    column->addStretch(1);
    refresh();
}

int GroupThreadSheet::heightForWidth(int width) const
{
    // Measures the column inside the scroll area and adds the outer margins. Those are 0 at the
    // sides, so the column gets the full width: with 500 px of content the result is 12 + 0 + 500
    // = 512.
    const QMargins margins = layout()->contentsMargins();
    return margins.top() + margins.bottom() + m_body->layout()->totalHeightForWidth(width);
}

QSize GroupThreadSheet::sizeHint() const
{
    // Never below 320, however short the texts. The height is worked out for that same width,
    // since wrapped labels grow taller as the width shrinks.
    const int width = std::max(320, m_body->layout()->sizeHint().width());
    return {width, heightForWidth(width)};
}

QString GroupThreadSheet::replyText() const
{
    return m_reply ? m_reply->text() : QString();
}

void GroupThreadSheet::sendReply()
{
    if (m_busy || !m_reply)
        return;
    // Whitespace alone sends nothing. The field is not cleared here, so the reply is still there
    // if the call is refused.
    const QString text = m_reply->text().trimmed();
    if (text.isEmpty())
        return;
    emit replyRequested(text);
}

void GroupThreadSheet::setBusy(bool busy)
{
    m_busy = busy;
    // A chip has a second reason to be off: on a locked post setBusy(false) gives the lock button
    // and the delete icons back but leaves the chips disabled.
    for (QWidget *action : m_actions) {
        if (auto *chip = qobject_cast<SatelliteChip *>(action))
            chip->setChipEnabled(!busy && !m_post.locked);
        else
            action->setEnabled(!busy);
    }
}

void GroupThreadSheet::changeEvent(QEvent *event)
{
    // Colours follow a change while the sheet is open; the texts stay as the constructor set them.
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void GroupThreadSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh(); // made before it joined the window: the theme it shows in is known only now
}

void GroupThreadSheet::paintEvent(QPaintEvent *)
{
    paintSheetBody(this, 255);
}

void GroupThreadSheet::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // A label in neither list would keep its old colour when the theme changes, so new ones have
    // to be appended to one of them.
    for (QLabel *label : m_inked)
        setTextColor(label, surfaces.ink);
    for (QLabel *label : m_muted)
        setTextColor(label, surfaces.mutedInk);
    const QString ink = surfaces.ink.name(QColor::HexArgb);
    if (m_lock)
        m_lock->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                             "font-weight: 600; padding: 6px 4px; }"
                                             "QPushButton:focus { border: 1px solid #14B8A6; border-radius: 6px; }")
                                  .arg(surfaces.accent.name(QColor::HexArgb)));
    if (m_reply)
        m_reply->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: 1px solid %2; "
                                              "border-radius: 8px; padding: 4px 10px; }")
                                   .arg(ink, surfaces.panelBorder.name(QColor::HexArgb)));
}
