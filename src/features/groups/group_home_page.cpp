#include "features/groups/group_home_page.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "api/media_records.h"
#include "features/groups/group_cover_sheet.h"
#include "features/groups/group_edit_sheet.h"
#include "features/groups/group_event_sheet.h"
#include "features/groups/groups_tab.h"
#include "features/groups/state/groups_overview.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "shell/app_window.h"
#include "shell/shell_destinations.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/theme_controller.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/editor_sheet.h"
#include "widgets/flow_layout.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"
#include "widgets/satellite_chip.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

bool isDarkAt(const QWidget *widget)
{
    const ThemeController *theme = ThemeScope::maybeOf(widget);
    return theme && theme->brightness() == Brightness::Dark;
}

QString colourCss(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

QLabel *plainLabel(const QString &text, const QColor &colour, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colourCss(colour)));
    return label;
}

// A box with rounded corners in the given fill and outline, painted, so the
// texts inside keep their own colours.
class RoundedBox : public QWidget
{
public:
    RoundedBox(QColor fill, QColor border, qreal radius, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_border(std::move(border))
        , m_radius(radius)
    { }
    void setAccentBar(bool bar) { m_bar = bar; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, m_radius, m_radius);
        painter.fillPath(path, m_fill);
        if (m_bar) {
            painter.save();
            painter.setClipPath(path);
            painter.fillRect(QRectF(0, 0, 3, height()), kTeal);
            painter.restore();
        }
        if (m_border.alpha() > 0) {
            painter.setPen(QPen(m_border, 1));
            painter.drawPath(path);
        }
    }

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
    bool m_bar = false;
};

// The cover band: the picture covering the band, or the navy fill, under a
// dark gradient that keeps the round buttons readable on any picture.
class CoverBand : public QWidget
{
public:
    CoverBand(const CoverPicture *picture, QWidget *parent)
        : QWidget(parent)
        , m_picture(picture)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool hasPicture() const { return m_picture && !m_picture->isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF band = rect();
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(band, 22, 22);
        path.addRect(band.adjusted(0, 22, 0, 0));
        painter.setClipPath(path);
        if (hasPicture())
            m_picture->draw(painter, band);
        else
            painter.fillRect(band, kNavy);
        QLinearGradient shade(band.topLeft(), band.bottomLeft());
        shade.setColorAt(0, QColor::fromRgba(0x66000000));
        shade.setColorAt(0.5, QColor::fromRgba(0x14000000));
        shade.setColorAt(1, QColor::fromRgba(0x99000000));
        painter.fillRect(band, shade);
    }

private:
    const CoverPicture *m_picture;
};

// The 64 px thumbnail of the cover over the band's lower edge, or the
// group's letter mark without a picture.
class CoverCrop : public QWidget
{
public:
    CoverCrop(const CoverPicture *picture, const QString &name, QWidget *parent)
        : QWidget(parent)
        , m_picture(picture)
    {
        setFixedSize(64, 64);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!hasPicture()) {
            auto *mark = new GroupMark(name, 64, this);
            mark->setObjectName(QStringLiteral("group-home-mark"));
            mark->setGeometry(0, 0, 64, 64);
        }
    }
    bool hasPicture() const { return m_picture && !m_picture->isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!hasPicture())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 16, 16);
        painter.save();
        painter.setClipPath(path);
        m_picture->draw(painter, rect());
        painter.restore();
        painter.setPen(QPen(Qt::white, 3));
        painter.drawPath(path);
    }

private:
    const CoverPicture *m_picture;
};

QPushButton *circleButton(char16_t icon, const QString &key, const QString &tooltip, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFixedSize(40, 40);
    button->setIcon(materialIcon(icon, Qt::white, 22));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(0, 0, 0, 115); border: none; border-radius: 20px; }"
                       "QPushButton:hover { background: rgba(0, 0, 0, 150); }"
                       "QPushButton:focus { border: 2px solid #14B8A6; }"
                       "QPushButton:disabled { background: rgba(0, 0, 0, 60); }"));
    return button;
}

// A member's tile: avatar, name, the admin label and, for a buddy the viewer
// can write to, the chat mark. Only such a tile acts on a tap. The avatar (the
// initial on teal) and the name are painted: a large group has a thousand
// tiles, built again with every reload, and a widget less per tile and part
// is what keeps that quick.
class MemberTile : public QAbstractButton
{
public:
    MemberTile(const GroupMembership &member, bool opensChat, const VelkoSurfaces &surfaces, bool dark, QWidget *parent)
        : QAbstractButton(parent)
        , m_name(member.displayName)
        , m_initial(personAvatarInitial(member.displayName))
        , m_ink(surfaces.ink)
    {
        setObjectName(QStringLiteral("group-member-") + member.userId);
        setFocusPolicy(opensChat ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(opensChat ? Qt::PointingHandCursor : Qt::ArrowCursor);
        m_nameFont = font();
        m_nameFont.setPixelSize(12);
        m_nameFont.setWeight(QFont::DemiBold);
        // Two lines at most, and room for two on every tile, so the row stays even.
        m_nameTop = kPad + 2 * kAvatarRadius + 6;
        m_nameHeight = QFontMetrics(m_nameFont).lineSpacing() * 2 + 2;
        int y = m_nameTop + m_nameHeight;
        QString accessible = member.displayName;
        if (member.isAdmin()) {
            // The dark teal reads on the light glass only.
            QLabel *admin = plainLabel(UiCopy::t("groupAdmin"), dark ? kTeal : kDarkTeal, 11, QFont::Bold, this);
            admin->setObjectName(QStringLiteral("group-member-admin-") + member.userId);
            admin->setAlignment(Qt::AlignHCenter);
            admin->setAttribute(Qt::WA_TransparentForMouseEvents);
            const int height = admin->heightForWidth(kWidth);
            admin->setGeometry(0, y, kWidth, height);
            y += height;
            accessible += QStringLiteral(", ") + admin->text();
        }
        if (opensChat) {
            QLabel *mark = materialIconLabel(MaterialIcon::chatBubbleOutline, 14, kTeal, this);
            mark->setObjectName(QStringLiteral("group-member-chat-") + member.userId);
            // A rule of its own: a style sheet around the page would give it the ink.
            mark->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colourCss(kTeal)));
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            const QSize size = mark->sizeHint();
            mark->setGeometry((kWidth - size.width()) / 2, y, size.width(), size.height());
            y += size.height();
        }
        m_height = y + kPad;
        setFixedSize(kWidth, m_height);
        setAccessibleName(accessible);
    }

    QSize sizeHint() const override { return {kWidth, m_height}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle((kWidth - 2 * kAvatarRadius) / 2.0, kPad, 2 * kAvatarRadius, 2 * kAvatarRadius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kTeal);
        painter.drawEllipse(circle);
        QFont initialFont = font();
        initialFont.setPixelSize(int(std::lround(0.85 * kAvatarRadius)));
        initialFont.setWeight(QFont::Bold);
        painter.setFont(initialFont);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, m_initial);
        // The name is the diver's own text, drawn as it is.
        const QRect nameBox(0, m_nameTop, kWidth, m_nameHeight);
        painter.save();
        painter.setClipRect(nameBox);
        painter.setFont(m_nameFont);
        painter.setPen(m_ink);
        painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_name);
        painter.restore();
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(kTeal, 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
    }

private:
    static constexpr int kWidth = 96;
    static constexpr int kPad = 4;
    static constexpr int kAvatarRadius = 28;

    QString m_name;
    QString m_initial;
    QColor m_ink;
    QFont m_nameFont;
    int m_nameTop = 0;
    int m_nameHeight = 0;
    int m_height = 0;
};

// The picker of buddies to invite: ticks in ticking order, and Invite
// closes it with them.
class InvitePicker : public QWidget
{
public:
    InvitePicker(const QList<BuddyLinkItem> &candidates, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("group-invite-sheet"));
        const VelkoSurfaces surfaces = VelkoSurfaces::target(parent ? parent : this);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, "
                                             "QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(16, 8, 16, 24);
        column->setSpacing(4);
        QLabel *title = plainLabel(UiCopy::t("groupInviteMembers"), surfaces.ink, 20, QFont::ExtraBold, list);
        title->setObjectName(QStringLiteral("group-invite-title"));
        column->addWidget(title);
        column->addWidget(plainLabel(UiCopy::t("groupInviteLinkedOnly"), surfaces.mutedInk, 12, QFont::Normal, list));
        if (candidates.isEmpty()) {
            column->addSpacing(16);
            QLabel *none = plainLabel(UiCopy::t("groupInviteNone"), surfaces.mutedInk, 14, QFont::Normal, list);
            none->setObjectName(QStringLiteral("group-invite-none"));
            column->addWidget(none);
        }
        for (const BuddyLinkItem &candidate : candidates) {
            // The name is the diver's own text: the box shows it as it is.
            auto *box = new QCheckBox(candidate.peerDisplayName, list);
            box->setObjectName(QStringLiteral("group-invite-peer-") + candidate.peerUserId);
            box->setAccessibleName(candidate.peerDisplayName);
            box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; padding: 6px 0; }").arg(colourCss(surfaces.ink)));
            const QString userId = candidate.peerUserId;
            connect(box, &QCheckBox::toggled, this, [this, userId](bool ticked) {
                m_ticks.set(userId, ticked);
                m_send->setEnabled(!m_ticks.ids().isEmpty());
            });
            column->addWidget(box);
        }
        column->addSpacing(12);
        m_send = new QPushButton(UiCopy::t("groupInviteSend"), list);
        m_send->setObjectName(QStringLiteral("group-invite-send"));
        m_send->setAccessibleName(m_send->text());
        m_send->setMinimumHeight(44);
        m_send->setEnabled(false);
        m_send->setStyleSheet(QStringLiteral(
            "QPushButton { background: #14B8A6; color: white; border: none; border-radius: 14px; font-weight: 600; }"
            "QPushButton:disabled { background: rgba(20, 184, 166, 90); color: rgba(255, 255, 255, 150); }"
            "QPushButton:focus { border: 2px solid white; }"));
        connect(m_send, &QPushButton::clicked, this, [this] { OverlayHost::close(this, m_ticks.ids()); });
        column->addWidget(m_send);
        column->addStretch(1);
        scroll->setWidget(list);
        outer->addWidget(scroll);
    }

protected:
    void paintEvent(QPaintEvent *) override { paintSheetBody(this, 255); }

private:
    GroupInviteTicks m_ticks;
    QPushButton *m_send;
};

// The header of an event card: the cover band with rounded top corners (or
// the navy fill) and the small thumbnail over its lower edge.
class EventHeader : public QWidget
{
public:
    EventHeader(std::shared_ptr<CoverPicture> band, std::shared_ptr<CoverPicture> thumb, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_band(std::move(band))
        , m_thumb(std::move(thumb))
    {
        setFixedHeight(120);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF band(0, 0, width(), 96);
        QPainterPath top;
        top.setFillRule(Qt::WindingFill);
        top.addRoundedRect(band, 14, 14);
        top.addRect(band.adjusted(0, 14, 0, 0));
        painter.save();
        painter.setClipPath(top);
        if (m_band && !m_band->isNull())
            m_band->draw(painter, band);
        else
            painter.fillRect(band, kNavy);
        painter.restore();
        const QRectF thumb(12, 72, 48, 48);
        QPainterPath crop;
        crop.addRoundedRect(thumb.adjusted(1, 1, -1, -1), 10, 10);
        painter.save();
        painter.setClipPath(crop);
        if (m_thumb && !m_thumb->isNull())
            m_thumb->draw(painter, thumb);
        else
            painter.fillRect(thumb, kNavy);
        painter.restore();
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(crop);
    }

private:
    std::shared_ptr<CoverPicture> m_band;
    std::shared_ptr<CoverPicture> m_thumb;
};

// The part of an event card that opens the editor for those who may change
// the event; for everyone else it takes no taps and no focus.
class EventTapArea : public QAbstractButton
{
public:
    EventTapArea(bool acts, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_acts(acts)
    {
        setCursor(acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(acts ? Qt::StrongFocus : Qt::NoFocus);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_acts || !hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kTeal, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_acts)
            QAbstractButton::mouseReleaseEvent(event);
        else
            QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_acts && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    bool m_acts;
};

// The answers in their fixed order, with their labels.
struct RsvpAnswer
{
    const char *status;
    const char *labelKey;
};
constexpr RsvpAnswer kRsvpAnswers[] = {{"yes", "groupRsvpYes"}, {"maybe", "groupRsvpMaybe"}, {"no", "groupRsvpNo"}};

} // namespace

GroupHomePage::GroupHomePage(
    HttpKestrovaneApi &api, Session session, QString groupId, std::optional<GroupCard> seed, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_groupId(std::move(groupId))
{
    setObjectName(QStringLiteral("group-home-page"));
    setAttribute(Qt::WA_StyledBackground, false);
    if (seed && seed->id == m_groupId) {
        m_group = std::move(seed);
        m_loading = false;
    }
    // The page's own backdrop hides whatever lies below it.
    m_backdrop = new AtmosphereBackdrop(this);
    m_backdrop->lower();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("group-home-content"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OverlayGlassFrame(content, QStringLiteral("group-home-bevel")));
    // The load sets its flags before it first waits: the first build shows
    // the lists' spinners.
    [[maybe_unused]] QCoro::Task<void> loading = load();
    rebuild();
}

void GroupHomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
}

void GroupHomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_backdrop->setGeometry(rect());
    // Built before the page joined the window: take the theme it shows in.
    rebuildAllSoon();
}

void GroupHomePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuildAllSoon();
}

void GroupHomePage::rebuildSoon()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        rebuild();
    });
}

void GroupHomePage::rebuildAllSoon()
{
    m_rebuildAll = true;
    rebuildSoon();
}

bool GroupHomePage::BodyKey::operator==(const BodyKey &other) const
{
    // A tile reads a link's id, status and peer; the rest is the chat's own.
    const auto sameLink = [](const BuddyLinkItem &a, const BuddyLinkItem &b) {
        return a.id == b.id && a.status == b.status && a.peerUserId == b.peerUserId;
    };
    return tabId == other.tabId && groupId == other.groupId && membership == other.membership
        && viewerStatus == other.viewerStatus && frozen == other.frozen && modules == other.modules
        && waitingForList == other.waitingForList && members == other.members
        && std::equal(links.begin(), links.end(), other.links.begin(), other.links.end(), sameLink)
        && events == other.events && eventCovers == other.eventCovers && posts == other.posts
        && postCovers == other.postCovers;
}

GroupHomePage::BodyKey GroupHomePage::bodyKey(const GroupCard &group, const QString &tabId) const
{
    BodyKey key;
    key.tabId = tabId;
    key.groupId = group.id;
    key.membership = group.membership;
    key.viewerStatus = group.viewerStatus;
    key.frozen = group.frozen;
    key.modules = group.modules;
    if (tabId == QLatin1String("members")) {
        key.waitingForList = m_loadingLists && m_members.isEmpty();
        key.members = m_members;
        key.links = m_buddyLinks;
    } else if (tabId == QLatin1String("events")) {
        key.waitingForList = m_loadingLists && m_events.isEmpty();
        key.events = m_events;
        key.eventCovers = m_eventCovers;
    } else {
        const QList<GroupPost> &posts = tabId == QLatin1String("news") ? m_newsPosts : m_threads;
        key.waitingForList = m_loadingLists && posts.isEmpty();
        key.posts = posts;
        key.postCovers = m_postCovers;
    }
    return key;
}

void GroupHomePage::replacePart(QPointer<QWidget> &part, QWidget *replacement, int index)
{
    if (part) {
        part->hide();
        m_parts->removeWidget(part);
        part->deleteLater();
    }
    part = replacement;
    if (!replacement)
        return;
    m_parts->insertWidget(index, replacement);
    // Shown now, not on the layout's later turn: the part may be replaced
    // again before that turn, and the one replaced must not be the one that
    // shows.
    replacement->show();
    ++m_builds;
}

void GroupHomePage::rebuild()
{
    const bool all = std::exchange(m_rebuildAll, false);
    if (all && m_tiles) {
        // Made in the old theme or language: made anew.
        m_tiles->hide();
        m_tiles->deleteLater();
        m_tiles = nullptr;
        m_tileEntries.clear();
    }
    const QByteArray coverBytes = m_coverBytes.value_or(QByteArray());
    if (coverBytes != m_coverPictureBytes) {
        m_coverPictureBytes = coverBytes;
        // A broken picture decodes to nothing and leaves the navy fill.
        m_coverPicture = m_coverPictureBytes.isEmpty()
            ? CoverPicture()
            : CoverPicture(decodePicture(m_coverPictureBytes, {.cover = QSize(960, 256)}));
    }
    if (m_loading || m_error || !m_group) {
        const std::optional<QString> waitingKey = m_loading ? std::nullopt : m_error;
        if (m_waiting && !all && m_waitingKey == waitingKey)
            return;
        if (m_scroll) {
            m_scroll->hide();
            m_scroll->deleteLater();
            m_scroll = nullptr;
            m_parts = nullptr;
            m_cardKey.reset();
            m_tabsKey.reset();
            m_bodyKey.reset();
        }
        if (m_waiting) {
            m_waiting->hide();
            m_waiting->deleteLater();
        }
        m_waiting = waitingBody();
        m_waitingKey = waitingKey;
        m_column->addWidget(m_waiting);
        m_waiting->show();
        ++m_builds;
        return;
    }
    if (m_waiting) {
        m_waiting->hide();
        m_waiting->deleteLater();
        m_waiting = nullptr;
        m_waitingKey.reset();
    }
    if (!m_scroll) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("group-home-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        m_parts = new QVBoxLayout(list);
        m_parts->setContentsMargins(12, 12, 12, 16);
        m_parts->setSpacing(12);
        m_parts->addStretch(1);
        scroll->setWidget(list);
        // The backdrop shows through: plain transparent grounds, no style
        // sheet, which would be matched against every widget of the page.
        scroll->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false);
        m_scroll = scroll;
        m_column->addWidget(scroll);
        scroll->show();
        m_cardKey.reset();
        m_tabsKey.reset();
        m_bodyKey.reset();
    }
    const int scrolled = m_scroll->verticalScrollBar()->value();
    const GroupCard group = *m_group;
    const QList<GroupHomeTab> tabs = visibleTabs();
    m_tab = groupClampedTab(m_tab, tabs.size());

    const CardKey cardKey{group, m_coverPictureBytes, m_coverBusy};
    if (all || m_cardKey != cardKey) {
        replacePart(m_cardPart, identityCard(group), 0);
        m_cardKey = cardKey;
    }
    if (tabs.isEmpty()) {
        replacePart(m_bodyPart, nullptr, 0);
        replacePart(m_tabsPart, nullptr, 0);
        m_tabsKey.reset();
        m_bodyKey.reset();
    } else {
        TabsKey tabsKey;
        for (const GroupHomeTab &tab : tabs)
            tabsKey.ids.append(tab.id);
        tabsKey.selected = m_tab;
        if (all || m_tabsKey != tabsKey) {
            replacePart(m_tabsPart, tabBar(tabs), 1);
            m_tabsKey = tabsKey;
        }
        const QString tabId = tabs.at(m_tab).id;
        BodyKey key = bodyKey(group, tabId);
        if (all || m_bodyKey != key) {
            replacePart(m_bodyPart, tabBody(group, tabId), 2);
            m_bodyKey = std::move(key);
        }
    }
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *GroupHomePage::waitingBody()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("group-home-waiting"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(8, 8, 8, 8);
    auto *back = new IconButton(MaterialIcon::arrowBack, 8, body);
    back->setObjectName(QStringLiteral("group-home-back"));
    back->setToolTip(UiCopy::t("back"));
    back->setAccessibleName(UiCopy::t("back"));
    connect(back, &QAbstractButton::clicked, this, &GroupHomePage::closePage);
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addStretch(1);
    if (m_loading) {
        auto *spin = new BusySpinner(28, 2, surfaces.accent, body);
        spin->setObjectName(QStringLiteral("group-home-spinner"));
        column->addWidget(spin, 0, Qt::AlignHCenter);
    } else {
        QLabel *error = plainLabel(m_error.value_or(QString()), surfaces.mutedInk, 14, QFont::Normal, body);
        error->setObjectName(QStringLiteral("group-home-error"));
        error->setAlignment(Qt::AlignCenter);
        column->addWidget(error);
    }
    column->addStretch(1);
    return body;
}

QWidget *GroupHomePage::identityCard(const GroupCard &group)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const bool dark = isDarkAt(this);
    auto *card
        = new RoundedBox(dark ? QColor::fromRgba(0x99101E2C) : QColor::fromRgba(0xE6F7FBFF), surfaces.panelBorder, 22);
    card->setObjectName(QStringLiteral("group-home-identity"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(10);
    column->addWidget(hero(group));

    auto *details = new QVBoxLayout;
    details->setContentsMargins(16, 0, 16, 0);
    details->setSpacing(10);
    QLabel *name = plainLabel(group.name, surfaces.ink, 22, QFont::ExtraBold, card);
    name->setObjectName(QStringLiteral("group-home-name"));
    details->addWidget(name);
    if (!group.tagline.isEmpty()) {
        auto *box = new RoundedBox(surfaces.chipFill, Qt::transparent, 4, card);
        box->setObjectName(QStringLiteral("group-home-tagline-box"));
        box->setAccentBar(true);
        auto *line = new QVBoxLayout(box);
        line->setContentsMargins(13, 8, 10, 8);
        QLabel *tagline = plainLabel(group.tagline, surfaces.mutedInk, 13, QFont::Normal, box);
        tagline->setObjectName(QStringLiteral("group-home-tagline"));
        line->addWidget(tagline);
        details->addWidget(box);
    }
    auto *pills = new QWidget(card);
    pills->setObjectName(QStringLiteral("group-home-pills"));
    auto *flow = new FlowLayout(pills, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto pill = [&](char16_t icon, const QString &text, const QString &key) {
        auto *box = new RoundedBox(surfaces.chipFill, surfaces.panelBorder, 13, pills);
        box->setObjectName(key);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 4, 12, 4);
        row->setSpacing(6);
        row->addWidget(materialIconLabel(icon, 14, kTeal, box));
        QLabel *label = plainLabel(text, surfaces.ink, 12, QFont::Normal, box);
        label->setWordWrap(false);
        label->setObjectName(key + QStringLiteral("-text"));
        row->addWidget(label);
        box->setAccessibleName(text);
        flow->addWidget(box);
    };
    if (group.isPublic())
        pill(MaterialIcon::publicGlobe, UiCopy::t("groupPublic"), QStringLiteral("group-home-visibility"));
    else
        pill(MaterialIcon::lock, UiCopy::t("groupPrivate"), QStringLiteral("group-home-visibility"));
    if (!group.region.trimmed().isEmpty())
        pill(MaterialIcon::place, group.region.trimmed(), QStringLiteral("group-home-region"));
    details->addWidget(pills);

    QColor insetBorder = surfaces.panelBorder;
    insetBorder.setAlphaF(insetBorder.alphaF() * 0.55);
    auto *stats = new RoundedBox(surfaces.chipFill, insetBorder, 14, card);
    stats->setObjectName(QStringLiteral("group-home-stats"));
    auto *statRow = new QHBoxLayout(stats);
    statRow->setContentsMargins(8, 10, 8, 10);
    statRow->setSpacing(0);
    const struct
    {
        qint64 value;
        const char *label;
        const char *key;
    } counters[] = {{group.membersCount, "groupMembers", "members"}, {group.eventsCount, "groupEvents", "events"},
        {group.discussionsCount, "groupDiscussions", "discussions"}};
    bool first = true;
    for (const auto &counter : counters) {
        if (!first) {
            auto *divider = new QWidget(stats);
            divider->setFixedSize(1, 36);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(colourCss(surfaces.panelBorder)));
            statRow->addWidget(divider, 0, Qt::AlignVCenter);
        }
        first = false;
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        QLabel *value = plainLabel(QString::number(counter.value), kTeal, 24, QFont::ExtraBold, stats);
        value->setObjectName(QStringLiteral("group-home-stat-") + QLatin1String(counter.key));
        value->setAlignment(Qt::AlignHCenter);
        QLabel *label = plainLabel(UiCopy::t(counter.label), surfaces.mutedInk, 12, QFont::Normal, stats);
        label->setAlignment(Qt::AlignHCenter);
        cell->addWidget(value);
        cell->addWidget(label);
        statRow->addLayout(cell, 1);
    }
    details->addWidget(stats);

    if (group.frozen) {
        auto *notice = new RoundedBox(QColor::fromRgba(0x22B91C1C), Qt::transparent, 12, card);
        notice->setObjectName(QStringLiteral("group-home-frozen"));
        auto *line = new QVBoxLayout(notice);
        line->setContentsMargins(12, 10, 12, 10);
        line->addWidget(plainLabel(UiCopy::t("groupFrozen"), surfaces.ink, 13, QFont::DemiBold, notice));
        details->addWidget(notice);
    }
    const QString about = group.about.value_or(QString()).trimmed();
    if (groupModuleEnabled(m_group, QStringLiteral("about")) && !about.isEmpty()) {
        auto *box = new RoundedBox(surfaces.chipFill, insetBorder, 14, card);
        box->setObjectName(QStringLiteral("group-home-about"));
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(12, 10, 12, 10);
        inner->setSpacing(4);
        inner->addWidget(plainLabel(UiCopy::t("groupAbout"), surfaces.mutedInk, 12, QFont::Bold, box));
        QLabel *text = plainLabel(about, surfaces.ink, 14, QFont::Normal, box);
        text->setObjectName(QStringLiteral("group-home-about-text"));
        // At most three lines; the whole text is the tip.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3 + 2);
        text->setToolTip(about);
        inner->addWidget(text);
        details->addWidget(box);
    }
    column->addLayout(details);
    return card;
}

QWidget *GroupHomePage::hero(const GroupCard &group)
{
    auto *hero = new QWidget;
    hero->setObjectName(QStringLiteral("group-home-hero"));
    hero->setFixedHeight(160);
    auto *band = new CoverBand(&m_coverPicture, hero);
    band->setObjectName(QStringLiteral("group-home-cover"));
    auto *crop = new CoverCrop(&m_coverPicture, group.name, hero);
    crop->setObjectName(QStringLiteral("group-home-avatar"));
    auto *back = circleButton(MaterialIcon::arrowBack, QStringLiteral("group-home-back"), UiCopy::t("back"), hero);
    connect(back, &QPushButton::clicked, this, &GroupHomePage::closePage);
    QList<QPushButton *> actions;
    if (isAdmin() && !group.frozen) {
        auto *cover
            = circleButton(MaterialIcon::addAPhoto, QStringLiteral("group-cover"), UiCopy::t("groupCoverChange"), hero);
        cover->setEnabled(!m_coverBusy);
        connect(cover, &QPushButton::clicked, this, [this] { [[maybe_unused]] QCoro::Task<void> t = changePhoto(); });
        actions.append(cover);
    }
    if (isAdmin()) {
        auto *qr = circleButton(MaterialIcon::qrCode, QStringLiteral("group-qr"), UiCopy::t("groupQr"), hero);
        connect(qr, &QPushButton::clicked, this, [this] { [[maybe_unused]] QCoro::Task<void> t = showQr(); });
        actions.append(qr);
        auto *edit = circleButton(MaterialIcon::edit, QStringLiteral("group-edit"), UiCopy::t("save"), hero);
        connect(edit, &QPushButton::clicked, this, [this] {
            if (m_group) {
                [[maybe_unused]] QCoro::Task<void> t = editGroup(*m_group);
            }
        });
        actions.append(edit);
    }
    // Placed by hand: the crop overlaps the band's lower edge.
    class HeroLayout : public QObject
    {
    public:
        HeroLayout(QWidget *hero, QWidget *band, QWidget *crop, QWidget *back, QList<QPushButton *> actions)
            : QObject(hero)
            , m_hero(hero)
            , m_band(band)
            , m_crop(crop)
            , m_back(back)
            , m_actions(std::move(actions))
        {
            hero->installEventFilter(this);
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
                place();
            return false;
        }
        void place()
        {
            const int w = m_hero->width();
            m_band->setGeometry(0, 0, w, 128);
            m_crop->move(16, 96);
            m_back->move(8, 8);
            int x = w - 8;
            for (qsizetype i = m_actions.size() - 1; i >= 0; --i) {
                x -= m_actions.at(i)->width();
                m_actions.at(i)->move(x, 8);
                x -= 4;
            }
            m_crop->raise();
            m_back->raise();
            for (QPushButton *action : m_actions)
                action->raise();
        }

    private:
        QWidget *m_hero;
        QWidget *m_band;
        QWidget *m_crop;
        QWidget *m_back;
        QList<QPushButton *> m_actions;
    };
    (new HeroLayout(hero, band, crop, back, actions))->place();
    return hero;
}

QWidget *GroupHomePage::tabBar(const QList<GroupHomeTab> &tabs)
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto *group = new SatelliteChipGroup(strip);
    group->setObjectName(QStringLiteral("group-home-tabs"));
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        auto *chip = new SatelliteChip(UiCopy::t(tabs.at(i).labelKey));
        chip->setObjectName(QStringLiteral("group-home-tab-") + tabs.at(i).id);
        chip->setAccessibleName(chip->label());
        chip->setSelected(int(i) == m_tab);
        const int index = int(i);
        chip->setOnTap([this, index] {
            if (m_tab == index)
                return;
            m_tab = index;
            rebuildSoon();
        });
        group->addChip(chip);
    }
    row->addWidget(group);
    row->addStretch(1);
    return strip;
}

QWidget *GroupHomePage::spinner()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("group-home-list-spinner"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 16, 0, 16);
    column->addWidget(new BusySpinner(24, 2, VelkoSurfaces::target(this).accent, box), 0, Qt::AlignHCenter);
    return box;
}

QWidget *GroupHomePage::eventStat(const VelkoSurfaces &surfaces, qint64 value, const QString &label)
{
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("group-stat"));
    cell->setAccessibleName(QString::number(value) + QLatin1Char(' ') + label);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *digits = plainLabel(QString::number(value), kTeal, 20, QFont::ExtraBold, cell);
    digits->setObjectName(QStringLiteral("group-stat-value"));
    digits->setWordWrap(false);
    digits->setAlignment(Qt::AlignHCenter);
    column->addWidget(digits);
    QLabel *caption = plainLabel(label, surfaces.mutedInk, 11, QFont::DemiBold, cell);
    caption->setObjectName(QStringLiteral("group-stat-label"));
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
    // Equal widths: every cell of a row asks for the same room.
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return cell;
}

QWidget *GroupHomePage::tabBody(const GroupCard &group, const QString &tabId)
{
    if (tabId == QLatin1String("members"))
        return membersBody(group);
    if (tabId == QLatin1String("events"))
        return eventsBody(group);
    return postsBody(group, tabId == QLatin1String("news"));
}

QWidget *GroupHomePage::eventsBody(const GroupCard &group)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("group-home-body-events"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (groupCanAnswerEvents(m_group)) {
        auto *create = new SatelliteChip(UiCopy::t("groupNewEvent"), body);
        create->setObjectName(QStringLiteral("group-event-new"));
        create->setAccessibleName(create->label());
        create->setIcon(MaterialIcon::add);
        create->setSelected(true);
        const GroupCard card = group;
        create->setOnTap([this, card] { [[maybe_unused]] QCoro::Task<void> t = editEvent(card, std::nullopt); });
        column->addWidget(create, 0, Qt::AlignLeft);
    }
    if (m_loadingLists && m_events.isEmpty()) {
        column->addWidget(spinner());
        return body;
    }
    if (m_events.isEmpty()) {
        QLabel *none = plainLabel(
            UiCopy::t("nGroupEvents", {{"count", QStringLiteral("0")}}), surfaces.mutedInk, 13, QFont::Normal, body);
        none->setObjectName(QStringLiteral("group-events-empty"));
        column->addWidget(none);
        return body;
    }
    for (const GroupEvent &event : m_events)
        column->addWidget(eventCard(group, event));
    return body;
}

bool GroupHomePage::canManageEvent(const GroupEvent &event) const
{
    return groupCanManageEvent(m_group, m_session, event);
}

QWidget *GroupHomePage::eventCard(const GroupCard &group, const GroupEvent &event)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const bool manages = canManageEvent(event);
    // The cover decoded once per picture; a changed picture is decoded anew.
    const QByteArray bytes = m_eventCovers.value(event.id);
    EventPictures &pictures = m_eventPictures[event.id];
    if (pictures.bytes != bytes || !pictures.band) {
        pictures.bytes = bytes;
        const QImage decoded = bytes.isEmpty() ? QImage() : decodePicture(bytes, {.cover = QSize(960, 192)});
        pictures.band = std::make_shared<CoverPicture>(decoded);
        pictures.thumb = std::make_shared<CoverPicture>(decoded);
    }

    auto *card = new RoundedBox(surfaces.chipFill, Qt::transparent, 14);
    card->setObjectName(QStringLiteral("group-event-") + event.id);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(0);

    auto *tap = new EventTapArea(manages, card);
    tap->setObjectName(QStringLiteral("group-event-open-") + event.id);
    tap->setAccessibleName(event.title);
    auto *column = new QVBoxLayout(tap);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new EventHeader(pictures.band, pictures.thumb, tap);
    header->setObjectName(QStringLiteral("group-event-cover-") + event.id);
    header->setProperty("hasCover", !bytes.isEmpty() && !pictures.band->isNull());
    column->addWidget(header);
    if (manages) {
        auto *edit = new IconButton(MaterialIcon::edit, 8, header);
        edit->setObjectName(QStringLiteral("group-event-edit-") + event.id);
        edit->setToolTip(UiCopy::t("groupEditEvent"));
        edit->setAccessibleName(UiCopy::t("groupEditEvent") + QStringLiteral(": ") + event.title);
        edit->setInk(QColor(Qt::white));
        // The header lets taps through; its pencil takes its own.
        header->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        class PinTopRight : public QObject
        {
        public:
            PinTopRight(QWidget *header, QWidget *button)
                : QObject(header)
                , m_button(button)
            {
                header->installEventFilter(this);
            }
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
                    auto *header = static_cast<QWidget *>(watched);
                    m_button->adjustSize();
                    m_button->move(header->width() - m_button->width() - 4, 4);
                }
                return false;
            }

        private:
            QWidget *m_button;
        };
        new PinTopRight(header, edit);
        const GroupCard target = group;
        const GroupEvent edited = event;
        connect(edit, &QAbstractButton::clicked, this,
            [this, target, edited] { [[maybe_unused]] QCoro::Task<void> t = editEvent(target, edited); });
    }

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(12, 0, 12, 0);
    texts->setSpacing(4);
    QLabel *title = plainLabel(event.title, surfaces.ink, 16, QFont::ExtraBold, tap);
    title->setObjectName(QStringLiteral("group-event-title-") + event.id);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    QLabel *when = plainLabel(groupEventStartText(event.startsAt), surfaces.mutedInk, 13, QFont::DemiBold, tap);
    when->setObjectName(QStringLiteral("group-event-when-") + event.id);
    when->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(when);
    const QString placeLine = groupEventPlaceLine(event);
    if (!placeLine.isEmpty()) {
        QLabel *place = plainLabel(placeLine, surfaces.mutedInk, 13, QFont::Normal, tap);
        place->setObjectName(QStringLiteral("group-event-place-") + event.id);
        place->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(place);
    }
    if (!event.body.isEmpty()) {
        QLabel *text = plainLabel(event.body, surfaces.ink, 14, QFont::Normal, tap);
        text->setObjectName(QStringLiteral("group-event-body-") + event.id);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(text);
    }
    auto *stats = new QWidget(tap);
    stats->setObjectName(QStringLiteral("group-event-stats-") + event.id);
    stats->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *statRow = new QHBoxLayout(stats);
    statRow->setContentsMargins(0, 6, 0, 0);
    statRow->setSpacing(0);
    const qint64 counts[] = {event.yesCount, event.maybeCount, event.noCount};
    for (int i = 0; i < 3; ++i)
        statRow->addWidget(eventStat(surfaces, counts[i], UiCopy::t(kRsvpAnswers[i].labelKey)), 1);
    texts->addWidget(stats);
    column->addLayout(texts);
    if (manages) {
        const GroupCard target = group;
        const GroupEvent edited = event;
        connect(tap, &QAbstractButton::clicked, this,
            [this, target, edited] { [[maybe_unused]] QCoro::Task<void> t = editEvent(target, edited); });
    }
    outer->addWidget(tap);

    if (groupCanAnswerEvents(m_group)) {
        auto *answers = new QWidget(card);
        answers->setObjectName(QStringLiteral("group-event-answers-") + event.id);
        auto *line = new QHBoxLayout(answers);
        line->setContentsMargins(12, 10, 8, 0);
        line->setSpacing(8);
        auto *chips = new QWidget(answers);
        auto *flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const RsvpAnswer &answer : kRsvpAnswers)
            flow->addWidget(rsvpChip(group, event, QLatin1String(answer.status), UiCopy::t(answer.labelKey)));
        line->addWidget(chips, 1);
        const bool horizon = event.siteId && !event.siteId->isEmpty();
        if (horizon || manages) {
            auto *more = new IconButton(MaterialIcon::moreVert, 8, answers);
            more->setObjectName(QStringLiteral("group-event-menu-") + event.id);
            more->setToolTip(UiCopy::t("groupEventMore"));
            more->setAccessibleName(UiCopy::t("groupEventMore") + QStringLiteral(": ") + event.title);
            const GroupCard target = group;
            const GroupEvent chosen = event;
            const QPointer<IconButton> anchor(more);
            connect(more, &QAbstractButton::clicked, this, [this, target, chosen, horizon, manages, anchor] {
                if (!anchor)
                    return;
                auto *menu = new QMenu(anchor);
                menu->setObjectName(anchor->objectName() + QStringLiteral("-menu"));
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 14px 24px 14px 16px; }"));
                const auto item = [&](const char *labelKey, const QString &key, const QString &value) {
                    QAction *action = menu->addAction(UiCopy::t(labelKey));
                    action->setObjectName(key);
                    connect(action, &QAction::triggered, this, [this, target, chosen, value] {
                        [[maybe_unused]] QCoro::Task<void> t = onEventAction(target, chosen, value);
                    });
                };
                if (horizon)
                    item("groupAddToHorizon", QStringLiteral("group-event-horizon-") + chosen.id,
                        QStringLiteral("horizon"));
                if (manages)
                    item("groupDeleteEvent", QStringLiteral("group-event-delete-") + chosen.id,
                        QStringLiteral("delete"));
                menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
            });
            line->addWidget(more, 0, Qt::AlignTop);
        }
        outer->addWidget(answers);
    }

    // The space below the card.
    auto *spaced = new QWidget;
    spaced->setObjectName(QStringLiteral("group-event-space-") + event.id);
    auto *spacing = new QVBoxLayout(spaced);
    spacing->setContentsMargins(0, 0, 0, 10);
    spacing->addWidget(card);
    return spaced;
}

QWidget *GroupHomePage::rsvpChip(
    const GroupCard &group, const GroupEvent &event, const QString &status, const QString &label)
{
    auto *chip = new SatelliteChip(label);
    chip->setObjectName(QStringLiteral("group-event-rsvp-") + status + u'-' + event.id);
    chip->setAccessibleName(label + QStringLiteral(": ") + event.title);
    chip->setSelected(event.viewerRsvp == status);
    const GroupCard target = group;
    const GroupEvent answered = event;
    const QString value = status;
    // The chosen answer sent again is still an answer: nothing is withdrawn.
    chip->setOnTap([this, target, answered, value] {
        [[maybe_unused]] QCoro::Task<void> t = onEventAction(target, answered, value);
    });
    return chip;
}

QWidget *GroupHomePage::membersBody(const GroupCard &group)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("group-home-body-members"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (group.isAdmin() && !group.frozen) {
        auto *invite = new SatelliteChip(UiCopy::t("groupInviteMembers"), body);
        invite->setObjectName(QStringLiteral("group-member-invite"));
        invite->setAccessibleName(invite->label());
        invite->setIcon(MaterialIcon::personAdd);
        invite->setSelected(true);
        invite->setOnTap([this] {
            if (m_group) {
                [[maybe_unused]] QCoro::Task<void> t = inviteBuddies(*m_group);
            }
        });
        column->addWidget(invite, 0, Qt::AlignLeft);
    }
    if (m_loadingLists && m_members.isEmpty()) {
        column->addWidget(spinner());
    } else {
        QWidget *tiles = memberTiles();
        column->addWidget(tiles);
        tiles->show();
    }
    if (group.isActive() && !group.frozen) {
        column->addSpacing(12);
        auto *leaveChip = new SatelliteChip(UiCopy::t("groupLeave"), body);
        leaveChip->setObjectName(QStringLiteral("group-leave"));
        leaveChip->setAccessibleName(leaveChip->label());
        leaveChip->setIcon(MaterialIcon::logout);
        leaveChip->setSelected(true);
        leaveChip->setOnTap([this] { [[maybe_unused]] QCoro::Task<void> t = leave(); });
        column->addWidget(leaveChip, 0, Qt::AlignLeft);
    }
    return body;
}

QWidget *GroupHomePage::memberTile(const GroupMembership &member)
{
    const bool own = m_session.userId && member.userId == *m_session.userId;
    const std::optional<BuddyLinkItem> link = own ? std::nullopt : groupMemberLink(m_buddyLinks, member.userId);
    auto *tile = new MemberTile(member, link.has_value(), VelkoSurfaces::target(this), isDarkAt(this), nullptr);
    if (link) {
        const GroupMembership who = member;
        const BuddyLinkItem chat = *link;
        connect(tile, &QAbstractButton::clicked, this,
            [this, who, chat] { [[maybe_unused]] QCoro::Task<void> t = openMemberChat(who, chat); });
    }
    return tile;
}

QWidget *GroupHomePage::memberTiles()
{
    if (!m_tiles) {
        m_tiles = new QWidget;
        m_tiles->setObjectName(QStringLiteral("group-member-tiles"));
        auto *flow = new FlowLayout(m_tiles, 10, 12);
        flow->setContentsMargins(0, 0, 0, 0);
        m_tileEntries.clear();
    }
    QLayout *flow = m_tiles->layout();
    while (QLayoutItem *item = flow->takeAt(0))
        delete item;
    QHash<QString, MemberTileEntry> kept;
    kept.reserve(m_members.size());
    for (const GroupMembership &member : m_members) {
        const bool own = m_session.userId && member.userId == *m_session.userId;
        const std::optional<BuddyLinkItem> link = own ? std::nullopt : groupMemberLink(m_buddyLinks, member.userId);
        const std::optional<QString> linkId = link ? std::optional<QString>(link->id) : std::nullopt;
        QWidget *tile = nullptr;
        if (const auto found = m_tileEntries.find(member.userId); found != m_tileEntries.end()) {
            if (found->tile && found->member == member && found->linkId == linkId)
                tile = found->tile;
            else if (found->tile) {
                found->tile->hide();
                found->tile->deleteLater();
            }
            m_tileEntries.erase(found);
        }
        if (!tile) {
            tile = memberTile(member);
            tile->setParent(m_tiles);
        }
        flow->addWidget(tile);
        kept.insert(member.userId, MemberTileEntry{member, linkId, tile});
    }
    // The members who left the list take their tiles with them.
    for (const MemberTileEntry &gone : std::as_const(m_tileEntries)) {
        if (gone.tile) {
            gone.tile->hide();
            gone.tile->deleteLater();
        }
    }
    m_tileEntries = std::move(kept);
    flow->invalidate();
    return m_tiles;
}

void GroupHomePage::closePage()
{
    OverlayHost::close(this);
}

void GroupHomePage::toast(const QString &text, const QString &key)
{
    if (OverlayHost *host = OverlayHost::of(this)) {
        Toast toast;
        toast.text = text;
        toast.key = key;
        host->showToast(std::move(toast));
    }
}

QCoro::Task<void> GroupHomePage::load()
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    const quint64 load = m_loads.start();
    // A reload keeps showing what the page has until the answers come: only
    // the waiting state, an error and an empty list's spinner change now.
    const bool changesNow = !m_group || m_error || m_members.isEmpty() || m_events.isEmpty() || m_newsPosts.isEmpty()
        || m_threads.isEmpty();
    if (!m_group)
        m_loading = true;
    m_error.reset();
    m_loadingLists = true;
    if (changesNow)
        rebuildSoon();
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const QString groupId = m_groupId;
    std::optional<QString> failure;
    try {
        const GroupCard card = co_await api->getGroup(token, groupId);
        if (!self || !m_loads.isNewest(load))
            co_return;
        const std::optional<QString> previousCover = m_group ? m_group->coverMediaId : std::nullopt;
        if (card.coverMediaId != previousCover)
            m_coverBytes.reset();
        m_group = card;
        m_loading = false;
        rebuildSoon();
        [[maybe_unused]] QCoro::Task<void> links = loadBuddyLinks(token);
        const std::optional<QString> coverId = card.coverMediaId;
        QTimer::singleShot(0, this, [this, load, token, coverId] {
            [[maybe_unused]] QCoro::Task<void> t = hydrateGroupCover(load, token, coverId);
        });
        co_await loadLists(load, token, card);
        if (!self || !m_loads.isNewest(load))
            co_return;
        QTimer::singleShot(
            0, this, [this, load, token] { [[maybe_unused]] QCoro::Task<void> t = hydrateItemCovers(load, token); });
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    if (!failure || !self || !m_loads.isNewest(load))
        co_return;
    m_loadingLists = false;
    if (m_group) {
        rebuildSoon();
        toast(*failure, QStringLiteral("group-home-failed"));
        co_return;
    }
    m_loading = false;
    m_error = failure;
    rebuildSoon();
}

QCoro::Task<void> GroupHomePage::loadLists(quint64 load, QString token, GroupCard card)
{
    QPointer<GroupHomePage> self(this);
    // All four go out at once and are awaited together.
    QCoro::Task<void> members = loadMembers(load, token, card);
    QCoro::Task<void> events = loadEvents(load, token, card);
    QCoro::Task<void> news = loadNews(load, token, card);
    QCoro::Task<void> threads = loadThreads(load, token, card);
    co_await members;
    co_await events;
    co_await news;
    co_await threads;
    if (!self || !m_loads.isNewest(load))
        co_return;
    m_loadingLists = false;
    rebuildSoon();
}

QCoro::Task<void> GroupHomePage::loadMembers(quint64 load, QString token, GroupCard card)
{
    if (!card.isActive() || !groupModuleEnabled(card, QStringLiteral("members"))) {
        if (m_loads.isNewest(load))
            m_members.clear();
        co_return;
    }
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        const GroupMemberListPage page = co_await api->listGroupMembers(token, card.id);
        if (self && m_loads.isNewest(load))
            m_members = page.items;
    } catch (...) {
        // The tab keeps what it had.
    }
}

QCoro::Task<void> GroupHomePage::loadEvents(quint64 load, QString token, GroupCard card)
{
    if (!groupModuleEnabled(card, QStringLiteral("events"))) {
        if (m_loads.isNewest(load))
            m_events.clear();
        co_return;
    }
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        const GroupPaged<GroupEvent> page = co_await api->listGroupEvents(token, card.id);
        if (self && m_loads.isNewest(load))
            m_events = page.items;
    } catch (...) { }
}

QCoro::Task<void> GroupHomePage::loadNews(quint64 load, QString token, GroupCard card)
{
    if (!groupModuleEnabled(card, QStringLiteral("news"))) {
        if (m_loads.isNewest(load))
            m_newsPosts.clear();
        co_return;
    }
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        const GroupPaged<GroupPost> page = co_await api->listGroupPosts(token, card.id, QStringLiteral("news"));
        if (self && m_loads.isNewest(load))
            m_newsPosts = page.items;
    } catch (...) { }
}

QCoro::Task<void> GroupHomePage::loadThreads(quint64 load, QString token, GroupCard card)
{
    if (!groupModuleEnabled(card, QStringLiteral("discussions"))) {
        if (m_loads.isNewest(load))
            m_threads.clear();
        co_return;
    }
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        const GroupPaged<GroupPost> page = co_await api->listGroupPosts(token, card.id, QStringLiteral("discussion"));
        if (self && m_loads.isNewest(load))
            m_threads = page.items;
    } catch (...) { }
}

QCoro::Task<void> GroupHomePage::loadBuddyLinks(QString token)
{
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        const QList<BuddyLinkItem> links = co_await api->listBuddyLinks(token);
        if (!self)
            co_return;
        const bool same = std::equal(links.begin(), links.end(), m_buddyLinks.begin(), m_buddyLinks.end(),
            [](const BuddyLinkItem &a, const BuddyLinkItem &b) {
                return a.id == b.id && a.status == b.status && a.peerUserId == b.peerUserId
                    && a.peerDisplayName == b.peerDisplayName && a.avatarBytes == b.avatarBytes;
            });
        m_buddyLinks = links;
        // The same links show the same chat marks: nothing to build again.
        if (!same)
            rebuildSoon();
    } catch (...) {
        // The chat marks and candidates stay as they were.
    }
}

QCoro::Task<std::optional<QByteArray>> GroupHomePage::cardBytes(QString accessToken, QString mediaId)
{
    HttpKestrovaneApi *api = &m_api;
    try {
        const std::optional<QByteArray> bytes
            = co_await api->getMediaBytes(accessToken, mediaId, QStringLiteral("card"));
        if (bytes && !bytes->isEmpty()) {
            std::optional<QByteArray> found = bytes;
            co_return found;
        }
    } catch (...) { }
    co_return std::nullopt;
}

QCoro::Task<void> GroupHomePage::hydrateGroupCover(quint64 load, QString token, std::optional<QString> coverId)
{
    if (!coverId || coverId->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    const std::optional<QByteArray> bytes = co_await cardBytes(token, *coverId);
    if (!self || !bytes || !m_loads.isNewest(load) || m_coverBytes == bytes)
        co_return;
    m_coverBytes = bytes;
    rebuildSoon();
}

QCoro::Task<void> GroupHomePage::hydrateItemCovers(quint64 load, QString token)
{
    std::vector<QCoro::Task<void>> fetches;
    for (const GroupEvent &event : m_events) {
        if (event.coverMediaId)
            fetches.push_back(hydrateItemCover(load, token, *event.coverMediaId, event.id, true));
    }
    for (const QList<GroupPost> *posts : {&m_newsPosts, &m_threads}) {
        for (const GroupPost &post : *posts) {
            if (post.coverMediaId)
                fetches.push_back(hydrateItemCover(load, token, *post.coverMediaId, post.id, false));
        }
    }
    for (QCoro::Task<void> &fetch : fetches)
        co_await fetch;
}

QCoro::Task<void> GroupHomePage::hydrateItemCover(
    quint64 load, QString token, QString mediaId, QString itemId, bool event)
{
    QPointer<GroupHomePage> self(this);
    const std::optional<QByteArray> bytes = co_await cardBytes(token, mediaId);
    if (!self || !bytes || !m_loads.isNewest(load))
        co_return;
    const QHash<QString, QByteArray> &shown = event ? m_eventCovers : m_postCovers;
    if (const auto found = shown.constFind(itemId); found != shown.constEnd() && *found == *bytes)
        co_return;
    QHash<QString, QByteArray> covers = event ? m_eventCovers : m_postCovers;
    covers.insert(itemId, *bytes);
    if (event)
        m_eventCovers = covers;
    else
        m_postCovers = covers;
    rebuildSoon();
}

QCoro::Task<void> GroupHomePage::changePhoto()
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || !m_group || !isAdmin() || m_group->frozen
        || m_coverBusy)
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const QString groupId = m_group->id;
    m_coverBusy = true;
    rebuildSoon();
    std::optional<QString> failure;
    try {
        const std::optional<QString> source = co_await showGroupCoverSourceSheet(this);
        if (self && source == QStringLiteral("logbook")) {
            const LogbookMediaList library = co_await api->listLibraryMedia(token, 80);
            if (!self)
                co_return;
            const QList<LogbookMedia> offered = groupCoverCandidates(library.items);
            const std::optional<LogbookMedia> chosen = co_await showGroupLibraryCoverSheet(token, *api, this, offered);
            if (self && chosen) {
                co_await api->attachMedia(token, groupId, QStringLiteral("group"), chosen->id, QStringLiteral("hero"));
                if (self)
                    co_await load();
            }
        } else if (self && source) {
            const QList<PickedImageFile> files = co_await pickImages(this);
            if (self && !files.isEmpty()) {
                const PickedImageFile file = files.first();
                co_await api->uploadEntityMedia(token, file.bytes, file.contentType, groupId, QStringLiteral("group"),
                    file.filename, QStringLiteral("hero"));
                if (self)
                    co_await load();
            }
        }
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        toast(*failure, QStringLiteral("group-cover-failed"));
    m_coverBusy = false;
    rebuildSoon();
}

QCoro::Task<void> GroupHomePage::editGroup(GroupCard group)
{
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const Session session = m_session;
    co_await showEditGroupSheet(std::move(group), *api, this, session);
    if (self)
        co_await load();
}

QCoro::Task<void> GroupHomePage::showQr()
{
    if (!m_group)
        co_return;
    HttpKestrovaneApi *api = &m_api;
    const QString groupId = m_group->id;
    const Session session = m_session;
    co_await showGroupQr(*api, this, groupId, session);
}

QCoro::Task<void> GroupHomePage::openMemberChat(GroupMembership member, BuddyLinkItem link)
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!destinations || link.status != QLatin1String("accepted")
        || (m_session.userId && member.userId == *m_session.userId))
        co_return;
    ChatSheetRequest request;
    request.linkId = link.id;
    request.peerName = member.displayName;
    request.peerUserId = member.userId;
    request.peerAvatarMediaId = member.avatarMediaId;
    HttpKestrovaneApi *api = &m_api;
    const Session session = m_session;
    co_await destinations->openChatSheet(this, *api, session, request);
}

QCoro::Task<void> GroupHomePage::inviteBuddies(GroupCard group)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || !m_group || !m_group->isAdmin() || group.frozen)
        co_return;
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const QList<BuddyLinkItem> candidates = groupMemberInviteCandidates(m_buddyLinks, m_members);
    auto *picker = new InvitePicker(candidates, this);
    picker->setParent(nullptr);
    auto *sheet = new KeyboardSheet(picker, std::nullopt, 0.72);
    const OverlayOptions options = editorSheetOptions(window()->width());
    const std::optional<QStringList> chosen = co_await host->push<QStringList>(sheet, options);
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    std::optional<QString> failure;
    for (const QString &userId : *chosen) {
        try {
            co_await api->inviteGroupMember(token, group.id, userId);
        } catch (...) {
            failure = humanizeApiError(std::current_exception());
        }
        if (failure || !self)
            break;
    }
    if (!self)
        co_return;
    if (failure)
        toast(*failure, QStringLiteral("group-invite-failed"));
    co_await load();
}

QCoro::Task<void> GroupHomePage::leave()
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || !m_group)
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const QString groupId = m_group->id;
    std::optional<QString> failure;
    try {
        co_await api->leaveGroup(token, groupId);
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        toast(*failure, QStringLiteral("group-leave-failed"));
        co_return;
    }
    closePage();
}

QCoro::Task<void> GroupHomePage::onEventAction(GroupCard group, GroupEvent event, QString action)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const QString groupId = group.id;
    const QString eventId = event.id;
    std::optional<QString> failure;
    try {
        if (action == QLatin1String("delete"))
            co_await api->deleteGroupEvent(token, groupId, eventId);
        else if (action == QLatin1String("horizon"))
            co_await api->addGroupEventHorizon(token, groupId, eventId);
        else
            co_await api->putGroupRsvp(token, groupId, eventId, action);
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        toast(*failure, QStringLiteral("group-event-failed"));
        co_return;
    }
    // The wish list is on another screen: say that the site went there.
    if (action == QLatin1String("horizon"))
        toast(UiCopy::t("siteOnHorizon"), QStringLiteral("group-event-on-horizon"));
    co_await load();
}

QCoro::Task<void> GroupHomePage::editEvent(GroupCard group, std::optional<GroupEvent> existing)
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const Session session = m_session;
    const QString token = *m_session.accessToken;
    const QString groupId = group.id;
    std::optional<GroupEventDraft> restore;
    for (;;) {
        std::optional<QByteArray> cover;
        if (existing) {
            const QByteArray held = m_eventCovers.value(existing->id);
            if (!held.isEmpty())
                cover = held;
        }
        const std::optional<GroupEventDraft> draft
            = co_await showGroupEventSheet(*api, this, cover, existing, session, restore);
        if (!self || !draft)
            co_return;
        const QDateTime startsAt = draft->startsAt.toUTC();
        std::optional<GroupEvent> saved;
        std::optional<QString> failure;
        try {
            if (existing) {
                const QString eventId = existing->id;
                saved = co_await api->patchGroupEvent(token, groupId, eventId, draft->title, draft->body, startsAt,
                    draft->placeText, draft->latitude, draft->longitude);
            } else {
                saved = co_await api->createGroupEvent(token, groupId, draft->title, draft->body, startsAt,
                    draft->placeText, draft->latitude, draft->longitude);
            }
        } catch (...) {
            failure = humanizeApiError(std::current_exception());
        }
        if (!self)
            co_return;
        if (failure) {
            // Nothing was stored: no cover goes out for it, and the editor
            // opens again on what the diver typed, beside the reason.
            toast(*failure, QStringLiteral("group-event-save-failed"));
            [[maybe_unused]] QCoro::Task<void> reloading = load();
            restore = draft;
            continue;
        }
        const GroupEventDraft chosen = *draft;
        const std::optional<QString> photoFailure = co_await applyEventPhoto(token, saved->id, chosen);
        if (!self)
            co_return;
        if (photoFailure)
            toast(*photoFailure, QStringLiteral("group-event-cover-failed"));
        co_await load();
        co_return;
    }
}

QCoro::Task<std::optional<QString>> GroupHomePage::applyEventPhoto(
    QString token, QString eventId, GroupEventDraft draft)
{
    HttpKestrovaneApi *api = &m_api;
    const QString entity = QStringLiteral("group_event");
    const QString role = QStringLiteral("hero");
    std::optional<QString> failure;
    try {
        if (draft.libraryMediaId) {
            const QString mediaId = *draft.libraryMediaId;
            co_await api->attachMedia(token, eventId, entity, mediaId, role);
        } else if (draft.photoBytes && draft.photoFilename && draft.photoContentType) {
            const QByteArray bytes = *draft.photoBytes;
            const QString contentType = *draft.photoContentType;
            const QString filename = *draft.photoFilename;
            co_await api->uploadEntityMedia(token, bytes, contentType, eventId, entity, filename, role);
        }
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    co_return failure;
}

namespace {

// The page comes in over the window in a short fade where the window runs
// animations; the effect goes when the fade ends, so the page paints
// straight again.
void fadeIn(QWidget *page, const QWidget *context)
{
    const auto *root = qobject_cast<const AppWindow *>(context->window());
    if (root && !root->animationsEnabled())
        return;
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(220);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

QCoro::Task<void> showGroupHomePage(
    HttpKestrovaneApi &api, QWidget *context, QString groupId, Session session, std::optional<GroupCard> seed)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return;
    auto *page = new GroupHomePage(api, std::move(session), std::move(groupId), std::move(seed));
    fadeIn(page, context);
    const OverlayOptions options = overlayGlassOptions();
    co_await host->open(page, options);
}
