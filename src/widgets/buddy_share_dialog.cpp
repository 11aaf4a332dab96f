#include "widgets/buddy_share_dialog.h"

#include "l10n/ui_copy.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"
#include "widgets/row_check_box.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kContentWidth = 360;

// An on/off switch drawn at the end of a row that toggles as a whole: the
// ask-again row of the share dialog.
class SwitchRow : public QAbstractButton
{
public:
    explicit SwitchRow(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // A button will not shrink below its hint by default: beside the
        // list's scroll bar that would make the column wider than the list
        // shows, and the column would scroll sideways, cut at its left edge.
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 8, kTrackWidth + 16, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new QLabel(this);
        m_title->setWordWrap(true);
        QFont titleFont = m_title->font();
        titleFont.setPixelSize(16);
        m_title->setFont(titleFont);
        m_subtitle = new QLabel(this);
        m_subtitle->setWordWrap(true);
        QFont subtitleFont = m_subtitle->font();
        subtitleFont.setPixelSize(12);
        m_subtitle->setFont(subtitleFont);
        for (QLabel *label : {m_title, m_subtitle}) {
            label->setTextFormat(Qt::PlainText);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
    }

    void setTexts(const QString &title, const QString &subtitle)
    {
        m_title->setText(title);
        m_subtitle->setText(subtitle);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
    }
    void setColors(const VelkoSurfaces &surfaces)
    {
        setTextColor(m_title, surfaces.ink);
        setTextColor(m_subtitle, surfaces.mutedInk);
    }
    QSize sizeHint() const override { return {kContentWidth, heightForWidth(kContentWidth)}; }
    // Beside the list's scroll bar the row is narrower: the texts wrap to
    // more lines and the switch keeps its room.
    QSize minimumSizeHint() const override { return {kTrackWidth + 64, kTrackHeight + 16}; }
    bool hasHeightForWidth() const override { return true; }
    // The texts wrap: the row is as high as they are at that width, and
    // never lower than the switch with room around it.
    int heightForWidth(int width) const override
    {
        return std::max(kTrackHeight + 16, layout()->totalHeightForWidth(width));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(width() - kTrackWidth - 2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
        const QColor accent = palette().color(QPalette::Highlight);
        if (hasFocus()) {
            painter.setPen(QPen(accent, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(track.adjusted(-3, -3, 3, 3), kTrackHeight / 2.0 + 3, kTrackHeight / 2.0 + 3);
        }
        painter.setPen(isChecked() ? Qt::NoPen : QPen(surfaces.mutedInk, 2));
        painter.setBrush(isChecked() ? accent : surfaces.chipFill);
        painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), kTrackHeight / 2.0 - 1, kTrackHeight / 2.0 - 1);
        const qreal thumb = isChecked() ? 24 : 16;
        const qreal centreX = isChecked() ? track.right() - kTrackHeight / 2.0 : track.left() + kTrackHeight / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? palette().color(QPalette::HighlightedText) : surfaces.mutedInk);
        painter.drawEllipse(QPointF(centreX, track.center().y()), thumb / 2, thumb / 2);
    }

private:
    static constexpr int kTrackWidth = 52;
    static constexpr int kTrackHeight = 32;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// The dialog's middle: the body, the buddies and the switch. As high as all
// of them while the window has room for it; in a lower window it scrolls, so
// a long buddy list never crushes its rows and the actions stay in sight.
class ContentScroll : public QScrollArea
{
public:
    explicit ContentScroll(QWidget *parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedWidth(kContentWidth);
        // The rows take the focus, not the area around them.
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        // The first lines of the body and a row: it shrinks, it never vanishes.
        setMinimumHeight(112);
    }

    // Qt's hint stops at a few hundred pixels; the dialog asks for the whole
    // column and the overlay keeps it inside the window.
    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        if (!content)
            return {kContentWidth, 0};
        const int height
            = content->hasHeightForWidth() ? content->heightForWidth(kContentWidth) : content->sizeHint().height();
        return {kContentWidth, height + 2 * frameWidth()};
    }

    // A row reached with Tab comes into view: the overlay moves the focus
    // itself, past the scroll area's own handling. A click leaves the list
    // where it is, or the row would slide away under the pointer before the
    // button is released.
    void follow(QWidget *row) { row->installEventFilter(this); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            showBarOnlyWhenNeeded();
        return QScrollArea::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        showBarOnlyWhenNeeded();
        QScrollArea::resizeEvent(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The column's height changes after the dialog has measured it (texts
        // set, fonts polished when shown): the dialog measures again, or a
        // short list would scroll. A list already as high as the window keeps
        // its size, so nothing would fit the column to its new height and the
        // last row would be squeezed: the area fits it again itself once the
        // column's layout has run.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        }
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
            if (auto *row = qobject_cast<QWidget *>(watched))
                ensureWidgetVisible(row, 0, 8);
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // Qt keeps a scroll bar once shown as long as the column, measured at the
    // narrower width beside it, is higher than the list: a column that grew
    // the list to its full height would keep a bar with nothing to scroll.
    // Whether a bar is needed is measured at the list's full width instead.
    void showBarOnlyWhenNeeded()
    {
        const QWidget *content = widget();
        if (!content)
            return;
        const QSize room = maximumViewportSize();
        const int height
            = content->hasHeightForWidth() ? content->heightForWidth(room.width()) : content->sizeHint().height();
        const Qt::ScrollBarPolicy policy = height <= room.height() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
        if (verticalScrollBarPolicy() != policy)
            setVerticalScrollBarPolicy(policy);
    }
};

// The dialog content: the eligible buddies to tick, the ask-again switch
// after a save, and the actions.
class BuddyShareDialog : public QWidget
{
public:
    BuddyShareDialog(const QList<BuddyLinkItem> &links, BuddyShareOptions options)
        : m_options(std::move(options))
    {
        setObjectName(QStringLiteral("dive-share-buddy-dialog"));
        setAttribute(Qt::WA_NoSystemBackground);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 20);
        column->setSpacing(0);
        m_title = AlertDialog::makeTitle(QStringLiteral("dialog-title"), this);
        column->addWidget(m_title);
        column->addSpacing(16);

        m_scroll = new ContentScroll(this);
        m_scroll->setObjectName(QStringLiteral("share-buddy-scroll"));
        auto *content = new QWidget(m_scroll);
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        m_body = AlertDialog::makeBody(QStringLiteral("share-buddy-body"), content);
        inner->addWidget(m_body);
        inner->addSpacing(12);
        for (const BuddyLinkItem &link : links) {
            auto *box = new RowCheckBox(link.peerDisplayName, content);
            box->setObjectName(QStringLiteral("share-target-") + link.peerUserId);
            box->setAccessibleName(link.peerDisplayName);
            box->setMinimumHeight(40);
            QFont font = box->font();
            font.setPixelSize(16);
            box->setFont(font);
            box->setCursor(Qt::PointingHandCursor);
            const QString id = link.peerUserId;
            connect(box, &QCheckBox::toggled, this, [this, id](bool ticked) { tick(id, ticked); });
            inner->addWidget(box);
            m_scroll->follow(box);
            m_boxes.append(box);
        }
        if (m_options.afterSave) {
            m_switch = new SwitchRow(content);
            m_switch->setObjectName(QStringLiteral("share-ask-after-save"));
            m_switch->setChecked(m_options.askAfterSave);
            connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
                if (m_options.onAskAfterSaveChanged)
                    m_options.onAskAfterSaveChanged(on);
            });
            inner->addWidget(m_switch);
            m_scroll->follow(m_switch);
        }
        m_scroll->setWidget(content);
        // setWidget fills the content's background; the card shows through.
        content->setAutoFillBackground(false);
        column->addWidget(m_scroll, 1);
        column->addSpacing(24);

        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addStretch(1);
        m_skip = new QPushButton(this);
        m_skip->setObjectName(QStringLiteral("share-targets-skip"));
        AlertDialog::styleAction(m_skip, AlertDialog::ActionStyle::Text);
        connect(m_skip, &QPushButton::clicked, this, [this] { OverlayHost::close(this); });
        m_send = new QPushButton(this);
        m_send->setObjectName(QStringLiteral("share-targets-send"));
        AlertDialog::styleAction(m_send, AlertDialog::ActionStyle::Filled);
        m_send->setEnabled(false);
        connect(m_send, &QPushButton::clicked, this,
            [this] { OverlayHost::close(this, QVariant::fromValue(m_selection)); });
        for (QPushButton *button : {m_skip, m_send}) {
            button->setAutoDefault(true);
            actions->addWidget(button);
        }
        column->addLayout(actions);
        retranslate();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 28, 28);
        painter.fillPath(card, palette().color(QPalette::Window));
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        else if (event->type() == QEvent::PaletteChange)
            applyColors();
        QWidget::changeEvent(event);
    }
    void showEvent(QShowEvent *event) override
    {
        applyColors();
        QWidget::showEvent(event);
    }

private:
    void tick(const QString &id, bool ticked)
    {
        m_selection.removeAll(id);
        if (ticked)
            m_selection.append(id);
        m_send->setEnabled(!m_selection.isEmpty());
    }

    void retranslate()
    {
        const QString title = UiCopy::t("sendDiveToBuddy");
        m_title->setText(title);
        setAccessibleName(title);
        m_body->setText(UiCopy::t("sendDiveToBuddyBody"));
        if (m_switch)
            m_switch->setTexts(UiCopy::t("askSendDiveAfterSave"), UiCopy::t("askSendDiveAfterSaveSub"));
        m_skip->setText(UiCopy::t("skipForNow"));
        m_skip->setAccessibleName(m_skip->text());
        m_send->setText(UiCopy::t("sendToBuddy"));
        m_send->setAccessibleName(m_send->text());
    }

    void applyColors()
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        for (QCheckBox *box : std::as_const(m_boxes))
            setTextColor(box, surfaces.ink);
        if (m_switch)
            m_switch->setColors(surfaces);
    }

    BuddyShareOptions m_options;
    QStringList m_selection; // in the order the buddies were ticked
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    QList<QCheckBox *> m_boxes;
    ContentScroll *m_scroll = nullptr;
    SwitchRow *m_switch = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_send = nullptr;
};

} // namespace

QCoro::Task<std::optional<QStringList>> pickBuddyShareTargets(
    QWidget *context, QList<BuddyLinkItem> links, BuddyShareOptions options)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return std::nullopt;
    QList<BuddyLinkItem> eligible;
    for (const BuddyLinkItem &link : std::as_const(links)) {
        if (link.status == QLatin1String("accepted") && !link.peerUserId.isEmpty())
            eligible.append(link);
    }
    if (eligible.isEmpty()) {
        auto *dialog = new AlertDialog(QString(), QString());
        dialog->setObjectName(QStringLiteral("share-no-buddies-dialog"));
        dialog->addAction(QStringLiteral("share-no-buddies-close"), QString(), QVariant());
        dialog->setRetranslate([](AlertDialog &d) {
            d.setTexts(UiCopy::t("sendToBuddy"), UiCopy::t("noLinkedBuddies"));
            d.setActionText(QStringLiteral("share-no-buddies-close"), UiCopy::t("close"));
        });
        co_await host->open(dialog, OverlayOptions::dialog());
        co_return std::nullopt;
    }
    auto *dialog = new BuddyShareDialog(eligible, std::move(options));
    const std::optional<QStringList> chosen = co_await host->push<QStringList>(dialog, OverlayOptions::dialog());
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return chosen;
}
