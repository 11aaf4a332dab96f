// The group page's identity card: the cover band with its round buttons and
// the cover's thumbnail (or the letter mark), the name, tagline, pills,
// counters, the frozen notice and the about text; and what the admins do
// there: change the cover, edit the group, show its join code.

#include "features/groups/group_home_page.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "api/media_records.h"
#include "features/groups/group_cover_sheet.h"
#include "features/groups/group_edit_sheet.h"
#include "features/groups/group_home_sections.h"
#include "features/groups/groups_tab.h"
#include "features/groups/state/groups_overview.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/flow_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The cover band: the picture covering the band, or the navy fill, under a
// dark gradient that keeps the round buttons readable on any picture.
class CoverBand : public QWidget
{
public:
    // The picture is borrowed: hero() passes the page's own m_coverPicture, so the band must not
    // outlive the page, and each paint reads whatever that picture holds at that moment.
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
        // The rounded rect and the plain rect that starts 22 px lower overlap over most of the
        // band. Winding fill joins them into one shape with round top corners and square bottom
        // ones; the default odd-even rule would cut the overlap out of the clip.
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(band, 22, 22);
        path.addRect(band.adjusted(0, 22, 0, 0));
        // The clip stays on to the end, so the gradient below keeps to the rounded corners as
        // well.
        painter.setClipPath(path);
        if (hasPicture())
            m_picture->draw(painter, band);
        else
            painter.fillRect(band, kNavy);
        // Black at 40 percent on top, behind the buttons, 8 percent in the middle and 60 percent
        // at the bottom (0x66, 0x14 and 0x99 of 255).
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
        // The letter mark is a child made once, here, while paintEvent asks hasPicture() each
        // time. A picture that arrives later needs a new CoverCrop, or the mark would stay on top
        // of it.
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
        // Inset by half of the 3 px pen, so the white frame ends exactly at the widget's edge and
        // isn't cut off.
        path.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 16, 16);
        painter.save();
        painter.setClipPath(path);
        m_picture->draw(painter, rect());
        // Drops the clip before the frame is drawn; with it still set, the outer half of the
        // stroke would be lost.
        painter.restore();
        painter.setPen(QPen(Qt::white, 3));
        painter.drawPath(path);
    }

private:
    const CoverPicture *m_picture;
};

// The key becomes the object name. The button shows no text, so the tooltip serves as its
// accessible name too.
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
    // The radius of 20 px is half of the fixed 40 px size, which makes the button round; a change
    // of one needs the other.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(0, 0, 0, 115); border: none; border-radius: 20px; }"
                       "QPushButton:hover { background: rgba(0, 0, 0, 150); }"
                       "QPushButton:focus { border: 2px solid #14B8A6; }"
                       "QPushButton:disabled { background: rgba(0, 0, 0, 60); }"));
    return button;
}

} // namespace

// Builds the card afresh from the group and returns it without a parent, for the caller to place.
// Tagline, region, frozen notice and about text get no widget at all when there is nothing to
// show, so they leave no gap in the spacing.
QWidget *GroupHomePage::identityCard(const GroupCard &group)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const bool dark = groupPageIsDark(this);
    auto *card = new GroupHomeBox(
        dark ? QColor::fromRgba(0x99101E2C) : QColor::fromRgba(0xE6F7FBFF), surfaces.panelBorder, 22);
    card->setObjectName(QStringLiteral("group-home-identity"));
    auto *column = new QVBoxLayout(card);
    // No side margins here, so the hero runs from edge to edge; the details below it bring their
    // own 16 px.
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(10);
    column->addWidget(hero(group));

    auto *details = new QVBoxLayout;
    details->setContentsMargins(16, 0, 16, 0);
    details->setSpacing(10);
    QLabel *name = groupHomeLabel(group.name, surfaces.ink, 22, QFont::ExtraBold, card);
    name->setObjectName(QStringLiteral("group-home-name"));
    details->addWidget(name);
    if (!group.tagline.isEmpty()) {
        auto *box = new GroupHomeBox(surfaces.chipFill, Qt::transparent, 4, card);
        box->setObjectName(QStringLiteral("group-home-tagline-box"));
        box->setAccentBar(true);
        auto *line = new QVBoxLayout(box);
        line->setContentsMargins(13, 8, 10, 8);
        QLabel *tagline = groupHomeLabel(group.tagline, surfaces.mutedInk, 13, QFont::Normal, box);
        tagline->setObjectName(QStringLiteral("group-home-tagline"));
        line->addWidget(tagline);
        details->addWidget(box);
    }
    auto *pills = new QWidget(card);
    pills->setObjectName(QStringLiteral("group-home-pills"));
    auto *flow = new FlowLayout(pills, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Captures by reference, which holds only because the lambda is called within this method and
    // never stored.
    const auto pill = [&](char16_t icon, const QString &text, const QString &key) {
        auto *box = new GroupHomeBox(surfaces.chipFill, surfaces.panelBorder, 13, pills);
        box->setObjectName(key);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 4, 12, 4);
        row->setSpacing(6);
        row->addWidget(materialIconLabel(icon, 14, kTeal, box));
        QLabel *label = groupHomeLabel(text, surfaces.ink, 12, QFont::Normal, box);
        // A pill stays on one line; when the row is full, the flow layout is what moves it.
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
    // A region of blanks only counts as none, and the pill shows the trimmed text.
    if (!group.region.trimmed().isEmpty())
        pill(MaterialIcon::place, group.region.trimmed(), QStringLiteral("group-home-region"));
    details->addWidget(pills);

    QColor insetBorder = surfaces.panelBorder;
    // Scales the theme's own alpha instead of setting a fixed one: a border of alpha 0.4 becomes
    // 0.22 here.
    insetBorder.setAlphaF(insetBorder.alphaF() * 0.55);
    auto *stats = new GroupHomeBox(surfaces.chipFill, insetBorder, 14, card);
    stats->setObjectName(QStringLiteral("group-home-stats"));
    auto *statRow = new QHBoxLayout(stats);
    statRow->setContentsMargins(8, 10, 8, 10);
    statRow->setSpacing(0);
    // One row per counter: the number, the copy key of its caption, and the end of its object
    // name, as in group-home-stat-members.
    const struct
    {
        qint64 value;
        const char *label;
        const char *key;
    } counters[] = {{group.membersCount, "groupMembers", "members"}, {group.eventsCount, "groupEvents", "events"},
        {group.discussionsCount, "groupDiscussions", "discussions"}};
    bool first = true;
    for (const auto &counter : counters) {
        // A divider goes before each cell but the first, so three counters get two dividers.
        if (!first) {
            auto *divider = new QWidget(stats);
            divider->setFixedSize(1, 36);
            // HexArgb keeps the border's alpha in the style sheet; the plain colour name would
            // drop it and give a solid line.
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(surfaces.panelBorder.name(QColor::HexArgb)));
            statRow->addWidget(divider, 0, Qt::AlignVCenter);
        }
        first = false;
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        QLabel *value = groupHomeLabel(QString::number(counter.value), kTeal, 24, QFont::ExtraBold, stats);
        value->setObjectName(QStringLiteral("group-home-stat-") + QLatin1String(counter.key));
        value->setAlignment(Qt::AlignHCenter);
        QLabel *label = groupHomeLabel(UiCopy::t(counter.label), surfaces.mutedInk, 12, QFont::Normal, stats);
        label->setAlignment(Qt::AlignHCenter);
        cell->addWidget(value);
        cell->addWidget(label);
        // The same stretch for each cell, and none for the dividers, shares the spare width evenly
        // among the counters.
        statRow->addLayout(cell, 1);
    }
    details->addWidget(stats);

    if (group.frozen) {
        auto *notice = new GroupHomeBox(QColor::fromRgba(0x22B91C1C), Qt::transparent, 12, card);
        notice->setObjectName(QStringLiteral("group-home-frozen"));
        auto *line = new QVBoxLayout(notice);
        line->setContentsMargins(12, 10, 12, 10);
        line->addWidget(groupHomeLabel(UiCopy::t("groupFrozen"), surfaces.ink, 13, QFont::DemiBold, notice));
        details->addWidget(notice);
    }
    // An absent text and one of blanks only both end up empty here, and then the box is left out
    // even when the module is on.
    const QString about = group.about.value_or(QString()).trimmed();
    if (groupModuleEnabled(m_group, QStringLiteral("about")) && !about.isEmpty()) {
        auto *box = new GroupHomeBox(surfaces.chipFill, insetBorder, 14, card);
        box->setObjectName(QStringLiteral("group-home-about"));
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(12, 10, 12, 10);
        inner->setSpacing(4);
        inner->addWidget(groupHomeLabel(UiCopy::t("groupAbout"), surfaces.mutedInk, 12, QFont::Bold, box));
        QLabel *text = groupHomeLabel(about, surfaces.ink, 14, QFont::Normal, box);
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

// Lays out the 160 px top of the card: a 128 px band, and a 64 px crop from 96 down to 160, so the
// crop covers the band's last 32 px. The hero has no parent until identityCard adds it to its
// column.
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
    // A frozen group loses only the cover button; its admins keep the join code and the editor.
    // The order of the appends is the order from left to right.
    if (isAdmin() && !group.frozen) {
        auto *cover
            = circleButton(MaterialIcon::addAPhoto, QStringLiteral("group-cover"), UiCopy::t("groupCoverChange"), hero);
        // The state is read once, at build time, which is why changePhoto asks for a rebuild both
        // when it sets m_coverBusy and when it clears it.
        cover->setEnabled(!m_coverBusy);
        // A QCoro task starts at once and runs on after its Task object is dropped, so nothing has
        // to hold it. The coroutine must then check for itself that the page still exists.
        connect(cover, &QPushButton::clicked, this, [this] { [[maybe_unused]] QCoro::Task<void> t = changePhoto(); });
        actions.append(cover);
    }
    if (isAdmin()) {
        auto *qr = circleButton(MaterialIcon::qrCode, QStringLiteral("group-qr"), UiCopy::t("groupQr"), hero);
        connect(qr, &QPushButton::clicked, this, [this] { [[maybe_unused]] QCoro::Task<void> t = showQr(); });
        actions.append(qr);
        auto *edit = circleButton(MaterialIcon::edit, QStringLiteral("group-edit"), UiCopy::t("groupEdit"), hero);
        connect(edit, &QPushButton::clicked, this, [this] {
            // Takes the group as it is at the tap, not as it was when the button was built.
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
        // A child of the hero, as are the widgets it places, so its bare pointers are gone
        // together with them.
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
            // The width isn't known while the hero is being built, so the places are worked out
            // again at each resize and when it is shown.
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
                place();
            // The event is only watched; the hero still has to handle it.
            return false;
        }
        void place()
        {
            const int w = m_hero->width();
            m_band->setGeometry(0, 0, w, 128);
            m_crop->move(16, 96);
            m_back->move(8, 8);
            // Fills from the right edge backwards, so the last action sits outermost. With a width
            // of 400 and three 40 px buttons, edit lands at 352, the join code at 308 and the
            // cover button at 264.
            int x = w - 8;
            for (qsizetype i = m_actions.size() - 1; i >= 0; --i) {
                x -= m_actions.at(i)->width();
                m_actions.at(i)->move(x, 8);
                x -= 4;
            }
            // The crop must lie above the band it overlaps, and the buttons above both.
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

// Fetches the cover for one load of the page. The token and the id come by value, since they have
// to last across the wait.
QCoro::Task<void> GroupHomePage::hydrateGroupCover(quint64 load, QString token, std::optional<QString> coverId)
{
    if (!coverId || coverId->isEmpty())
        co_return;
    QPointer<GroupHomePage> self(this);
    const std::optional<QByteArray> bytes = co_await cardBytes(token, *coverId);
    // Drops the answer when the page is gone, the fetch gave nothing, or a newer load has begun,
    // whose cover must not be overwritten by a late one. Bytes equal to those held need no rebuild
    // either.
    if (!self || !bytes || !m_loads.isNewest(load) || m_coverBytes == bytes)
        co_return;
    m_coverBytes = bytes;
    rebuildSoon();
}

// One cover change from the choice of source to the reload. Dismissing any of the sheets just ends
// it, with the button enabled again.
QCoro::Task<void> GroupHomePage::changePhoto()
{
    // The button's conditions are checked again, because the group or the rights may have changed
    // since it was built.
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || !m_group || !isAdmin() || m_group->frozen
        || m_coverBusy)
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    // Token and group id are copied before the first wait, so the picture goes to the group it was
    // chosen for even if m_group is replaced meanwhile.
    const QString token = *m_session.accessToken;
    const QString groupId = m_group->id;
    // Set before the source sheet opens, so a second tap can't start another change while the
    // first is still choosing.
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
            // Any source other than the logbook leads to the image picker; no source at all means
            // the sheet was dismissed.
            const QList<PickedImageFile> files = co_await pickImages(this);
            if (self && !files.isEmpty()) {
                // One cover, one file: if several were picked, the rest are ignored.
                const PickedImageFile file = files.first();
                co_await api->uploadEntityMedia(token, file.bytes, file.contentType, groupId, QStringLiteral("group"),
                    file.filename, QStringLiteral("hero"));
                if (self)
                    co_await load();
            }
        }
    } catch (...) {
        // Only the text is kept here. The page may have gone during the call that threw, so the
        // toast waits for the check below.
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        toast(*failure, QStringLiteral("group-cover-failed"));
    // Reached after success, refusal and dismissal alike. The paths that return earlier are those
    // where the page, and the flag with it, no longer exists.
    m_coverBusy = false;
    rebuildSoon();
}

// The group comes by value, so the sheet's copy is unaffected by a reload of the page. The sheet's
// result isn't looked at: the page reloads even after a dismissal.
QCoro::Task<void> GroupHomePage::editGroup(GroupCard group)
{
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const Session session = m_session;
    co_await showEditGroupSheet(std::move(group), *api, this, session);
    if (self)
        co_await load();
}

// Changes nothing on the page, so no reload follows and nothing of the page is touched after the
// wait.
QCoro::Task<void> GroupHomePage::showQr()
{
    if (!m_group)
        co_return;
    HttpKestrovaneApi *api = &m_api;
    const QString groupId = m_group->id;
    const Session session = m_session;
    co_await showGroupQr(*api, this, groupId, session);
}
