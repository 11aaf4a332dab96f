// The events tab of the group page: the event cards with their covers, counts,
// answers and menu, and the editor's save and cover steps. Every change is one
// call followed by a whole reload; a refusal says why and reloads nothing, and
// a refused save opens the editor again on what was typed.

#include "features/groups/group_home_page.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "features/groups/group_event_sheet.h"
#include "features/groups/group_home_sections.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/satellite_chip.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// The header of an event card: the cover band with rounded top corners (or
// the navy fill) and the small thumbnail over its lower edge.
class EventHeader : public QWidget
{
public:
    // Shares the pictures with the page's m_eventPictures. A header still on screen keeps its own
    // pair alive when the page's entry is replaced by a newly decoded one.
    EventHeader(std::shared_ptr<CoverPicture> band, std::shared_ptr<CoverPicture> thumb, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_band(std::move(band))
        , m_thumb(std::move(thumb))
    {
        // 96 px of band and 24 px below it for the lower half of the thumbnail, which reaches from
        // 72 to 120.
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
        // Joins the two overlapping rects into one shape, round at the top and square at the
        // bottom; odd-even fill would leave a hole where they overlap.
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
        // Inset by half of the 2 px pen, so the white frame stays inside the 48 px square.
        crop.addRoundedRect(thumb.adjusted(1, 1, -1, -1), 10, 10);
        painter.save();
        painter.setClipPath(crop);
        if (m_thumb && !m_thumb->isNull())
            m_thumb->draw(painter, thumb);
        else
            painter.fillRect(thumb, kNavy);
        // The clip has to be gone before the frame is drawn, or the outer half of its stroke would
        // be cut away.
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
    // A plain QAbstractButton knows nothing of the size of its child layout. These three overrides
    // pass the layout's answers on, so that wrapped titles and texts get the height they need at
    // the card's width; -1 is Qt's word for no such height.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The children paint the content; the button itself adds only the focus ring, and only
        // where it can be activated.
        if (!m_acts || !hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kTeal, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // QAbstractButton emits clicked from its release handler, so going round it keeps a card
        // that can't be edited from ever reporting a click by mouse.
        if (m_acts)
            QAbstractButton::mouseReleaseEvent(event);
        else
            QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Space is already handled by QAbstractButton; this adds Return and Enter for those who
        // may open the editor.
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
    // The status is sent as it stands as the answer, and is compared with the viewer's own. It
    // travels through onEventAction as the action, so it must never be delete or horizon.
    const char *status;
    const char *labelKey;
};
// The order is shared with the counts array in eventCard, which pairs number and caption by index.
constexpr RsvpAnswer kRsvpAnswers[] = {{"yes", "groupRsvpYes"}, {"maybe", "groupRsvpMaybe"}, {"no", "groupRsvpNo"}};

} // namespace

// Builds the tab in one of three states: a spinner, a line for no events, or the cards. The chip
// for a new event comes before all three, so it is there while the list loads and when it is
// empty.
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
        // The parameter is a reference that may not last beyond the build, while the tap comes
        // much later; the lambda therefore holds a copy.
        const GroupCard card = group;
        create->setOnTap([this, card] { [[maybe_unused]] QCoro::Task<void> t = editEvent(card, std::nullopt); });
        column->addWidget(create, 0, Qt::AlignLeft);
    }
    // The spinner shows only while there is nothing to show yet. During a reload with events
    // already held, their cards stay in place.
    if (m_loadingLists && m_events.isEmpty()) {
        column->addWidget(spinner());
        return body;
    }
    if (m_events.isEmpty()) {
        QLabel *none = groupHomeLabel(
            UiCopy::t("nGroupEvents", {{"count", QStringLiteral("0")}}), surfaces.mutedInk, 13, QFont::Normal, body);
        none->setObjectName(QStringLiteral("group-events-empty"));
        column->addWidget(none);
        return body;
    }
    for (const GroupEvent &event : m_events)
        column->addWidget(eventCard(group, event));
    return body;
}

// Ties the shared rule to the page's current group and session, so that the card, its pencil and
// its menu all go by one answer.
bool GroupHomePage::canManageEvent(const GroupEvent &event) const
{
    return groupCanManageEvent(m_group, m_session, event);
}

// Builds one card in two parts: a tap area with header, texts and counts, which opens the editor,
// and below it the row of answers and the menu. The answers lie outside the tap area so that
// tapping them never opens the editor.
QWidget *GroupHomePage::eventCard(const GroupCard &group, const GroupEvent &event)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const bool manages = canManageEvent(event);
    // The cover decoded once per picture; a changed picture is decoded anew.
    const QByteArray bytes = m_eventCovers.value(event.id);
    EventPictures &pictures = m_eventPictures[event.id];
    // The second test matters for an event without a cover: its empty bytes equal those of a fresh
    // entry, so the first alone would leave band null, and it is dereferenced below.
    if (pictures.bytes != bytes || !pictures.band) {
        pictures.bytes = bytes;
        // Decoded at 192 px of height, twice the band's 96, and used for both band and thumbnail.
        // No bytes gives a null image, which the header paints as navy.
        const QImage decoded = bytes.isEmpty() ? QImage() : decodePicture(bytes, {.cover = QSize(960, 192)});
        pictures.band = std::make_shared<CoverPicture>(decoded);
        pictures.thumb = std::make_shared<CoverPicture>(decoded);
    }

    auto *card = new GroupHomeBox(surfaces.chipFill, Qt::transparent, 14);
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
    // True only when there are bytes and they could be decoded, so a broken picture counts as no
    // cover.
    header->setProperty("hasCover", !bytes.isEmpty() && !pictures.band->isNull());
    column->addWidget(header);
    if (manages) {
        // The pencil is a button inside the tap area and takes its own clicks, so one tap opens
        // one editor, although both lead to the same editEvent.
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
            // The header owns this object and is also the button's parent, so the filter and the
            // button go away with it.
            PinTopRight(QWidget *header, QWidget *button)
                : QObject(header)
                , m_button(button)
            {
                header->installEventFilter(this);
            }
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // The header gets its width only from the layout, later than this build, so the
                // button is placed when the resize or show arrives. With a header of 360 and a
                // button of 40, it lands at 316, 4 px from the right edge.
                if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
                    auto *header = static_cast<QWidget *>(watched);
                    // Brings the button to its proper size first, because the position is worked
                    // out from its width.
                    m_button->adjustSize();
                    m_button->move(header->width() - m_button->width() - 4, 4);
                }
                return false;
            }

        private:
            QWidget *m_button;
        };
        new PinTopRight(header, edit);
        // Copies for the click, which comes after the references given to this method may have
        // gone. The editor therefore opens on the event as this card shows it.
        const GroupCard target = group;
        const GroupEvent edited = event;
        connect(edit, &QAbstractButton::clicked, this,
            [this, target, edited] { [[maybe_unused]] QCoro::Task<void> t = editEvent(target, edited); });
    }

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(12, 0, 12, 0);
    texts->setSpacing(4);
    QLabel *title = groupHomeLabel(event.title, surfaces.ink, 16, QFont::ExtraBold, tap);
    title->setObjectName(QStringLiteral("group-event-title-") + event.id);
    // The labels let the mouse through, so a tap on any text of the card reaches the tap area
    // beneath.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    QLabel *when = groupHomeLabel(groupEventStartText(event.startsAt), surfaces.mutedInk, 13, QFont::DemiBold, tap);
    when->setObjectName(QStringLiteral("group-event-when-") + event.id);
    when->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(when);
    const QString placeLine = groupEventPlaceLine(event);
    if (!placeLine.isEmpty()) {
        QLabel *place = groupHomeLabel(placeLine, surfaces.mutedInk, 13, QFont::Normal, tap);
        place->setObjectName(QStringLiteral("group-event-place-") + event.id);
        place->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(place);
    }
    if (!event.body.isEmpty()) {
        QLabel *text = groupHomeLabel(event.body, surfaces.ink, 14, QFont::Normal, tap);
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
    // In the order of kRsvpAnswers: the loop below takes number and caption by the same index, so
    // both lists must change together.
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

    // Without the right to answer, the whole row is left out, and the menu with it, even if it
    // would have had an entry.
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
        // Only an event tied to a site can put one on the wish list, and an empty site id counts
        // as none.
        const bool horizon = event.siteId && !event.siteId->isEmpty();
        // The menu button appears only if the menu will have at least one entry.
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
                // Built anew at each tap and deleted when it closes. As a child of the button it
                // also goes away if the card is destroyed while it is open.
                auto *menu = new QMenu(anchor);
                menu->setObjectName(anchor->objectName() + QStringLiteral("-menu"));
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 14px 24px 14px 16px; }"));
                const auto item = [&](const char *labelKey, const QString &key, const QString &value) {
                    QAction *action = menu->addAction(UiCopy::t(labelKey));
                    action->setObjectName(key);
                    // Copies again, because popup() below returns at once: by the time an entry is
                    // chosen, this click handler has long ended.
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
                // Opens with its top left corner at the button's bottom left one; popup() wants
                // screen coordinates.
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
    // Adds to the 10 px spacing of the column in eventsBody, so two cards stand 20 px apart and
    // the last one has 10 px below it.
    spacing->setContentsMargins(0, 0, 0, 10);
    spacing->addWidget(card);
    return spaced;
}

// One answer of one event as a chip. Its tap sends the status through onEventAction, and the
// selection follows only from the reload after it, not from the tap itself.
QWidget *GroupHomePage::rsvpChip(
    const GroupCard &group, const GroupEvent &event, const QString &status, const QString &label)
{
    auto *chip = new SatelliteChip(label);
    chip->setObjectName(QStringLiteral("group-event-rsvp-") + status + u'-' + event.id);
    chip->setAccessibleName(label + QStringLiteral(": ") + event.title);
    // A viewer who hasn't answered matches none of the three, so no chip is selected.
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

QWidget *GroupHomePage::eventStat(const VelkoSurfaces &surfaces, qint64 value, const QString &label)
{
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("group-stat"));
    // Read out as one phrase, such as the number 3 followed by the caption for yes, instead of two
    // separate labels.
    cell->setAccessibleName(QString::number(value) + QLatin1Char(' ') + label);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *digits = groupHomeLabel(QString::number(value), kTeal, 20, QFont::ExtraBold, cell);
    digits->setObjectName(QStringLiteral("group-stat-value"));
    digits->setWordWrap(false);
    digits->setAlignment(Qt::AlignHCenter);
    column->addWidget(digits);
    QLabel *caption = groupHomeLabel(label, surfaces.mutedInk, 11, QFont::DemiBold, cell);
    caption->setObjectName(QStringLiteral("group-stat-label"));
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
    // Equal widths: every cell of a row asks for the same room.
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return cell;
}

// The common way for the three answers and both menu entries. The parameters come by value because
// the card that started the action may be rebuilt before the call returns.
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
        // Two words are commands; anything else is taken to be an answer and is sent on unchanged.
        if (action == QLatin1String("delete"))
            co_await api->deleteGroupEvent(token, groupId, eventId);
        else if (action == QLatin1String("horizon"))
            co_await api->addGroupEventHorizon(token, groupId, eventId);
        else
            co_await api->putGroupRsvp(token, groupId, eventId, action);
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    // Comes before the toast and the reload, since both need the page, which may have been closed
    // during the call.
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

// Runs the editor for a new event, when existing is empty, or for one already stored, and then
// saves in two steps: first the event, then its cover. The order matters, since the cover is
// attached by event id and a new event has none before it is created.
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
    // Each round is one opening of the editor. The loop ends when the editor is dismissed, the
    // page is gone or the event is saved; only a refused save goes round again.
    for (;;) {
        std::optional<QByteArray> cover;
        if (existing) {
            // Looked up again in each round, so a cover that arrived while the editor was open is
            // there the next time. A new event, or one without held bytes, passes none.
            const QByteArray held = m_eventCovers.value(existing->id);
            if (!held.isEmpty())
                cover = held;
        }
        const std::optional<GroupEventDraft> draft
            = co_await showGroupEventSheet(*api, this, cover, existing, session, restore);
        // No draft means the editor was dismissed: nothing is sent, and what was typed is dropped,
        // even after an earlier refusal.
        if (!self || !draft)
            co_return;
        // The start is sent in UTC whatever zone the draft carries: 10:00 at two hours ahead of
        // UTC goes out as 08:00.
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
            // The refused draft comes back in the next round, where it wins over the values of the
            // existing event.
            restore = draft;
            continue;
        }
        const GroupEventDraft chosen = *draft;
        // Here saved is sure to hold an event, as a call that threw has already gone round the
        // loop. From now on the event is stored, so a refused cover is only reported; opening the
        // editor again for a new event could create it twice.
        const std::optional<QString> photoFailure = co_await applyEventPhoto(token, saved->id, chosen);
        if (!self)
            co_return;
        if (photoFailure)
            toast(*photoFailure, QStringLiteral("group-event-cover-failed"));
        // Reloads even when the cover was refused, because the event itself has changed.
        co_await load();
        co_return;
    }
}

// Sets the cover the draft asks for and gives back the reason if that is refused, instead of
// throwing. An empty result means it worked or that no cover was chosen. After the wait it touches
// only its own copies, so it can finish even if the page has gone.
QCoro::Task<std::optional<QString>> GroupHomePage::applyEventPhoto(
    QString token, QString eventId, GroupEventDraft draft)
{
    HttpKestrovaneApi *api = &m_api;
    const QString entity = QStringLiteral("group_event");
    const QString role = QStringLiteral("hero");
    std::optional<QString> failure;
    try {
        // A picture from the library wins over a picked file should a draft carry both. A picked
        // file goes up only with its bytes, name and content type all present; otherwise no call
        // is made.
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
