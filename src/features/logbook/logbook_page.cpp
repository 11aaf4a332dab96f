#include "features/logbook/logbook_page.h"

#include "data/logbook_prefs.h"
#include "data/logbook_state.h"
#include "features/logbook/logbook_dive_list.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/icon_button.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/logbook_prefs_scope.h"

#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

namespace {

const QColor kAccent(0x14, 0xB8, 0xA6);

// The 36 px round spinner over a page without data; taps go through it.
class BusySpinner : public QWidget
{
public:
    explicit BusySpinner(QWidget *parent)
        : QWidget(parent)
        , m_turn(new QVariantAnimation(this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(36, 36);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1000);
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_angle = value.toDouble();
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_turn->start(); }
    void hideEvent(QHideEvent *) override { m_turn->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.drawArc(ring, int(-m_angle * 16), 270 * 16);
    }

private:
    QVariantAnimation *m_turn;
    double m_angle = 0;
};

} // namespace

LogbookPage::LogbookPage(
    HttpKestrovaneApi &api, Session session, GlobeSelectionController *globe, SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_state(new LogbookState(api, std::move(session), clock, this))
    , m_search(new QLineEdit(this))
    , m_refresh(new IconButton(MaterialIcon::refresh, 8, this))
    , m_list(new QListView(this))
    , m_busyBar(new QProgressBar(this))
    , m_spinner(new BusySpinner(this))
    , m_message(new QLabel(this))
    , m_scroll(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("logbook-page"));
    m_search->setObjectName(QStringLiteral("logbook-search"));
    m_search->setClearButtonEnabled(true);
    m_refresh->setObjectName(QStringLiteral("logbook-refresh"));
    m_list->setObjectName(QStringLiteral("logbook-list"));
    m_list->verticalScrollBar()->setObjectName(QStringLiteral("logbook-scrollbar"));
    m_busyBar->setObjectName(QStringLiteral("logbook-busy-bar"));
    m_spinner->setObjectName(QStringLiteral("logbook-busy"));
    m_message->setObjectName(QStringLiteral("logbook-message"));

    m_model = new LogbookDiveModel(*m_state, this);
    m_list->setModel(m_model);
    auto *delegate = new LogbookDiveDelegate(m_list);
    auto *photos = new LogbookPhotoBook(api, this);
    photos->setTokenSource([state = m_state] { return state->session().accessToken; });
    delegate->setPhotos(photos);
    connect(photos, &LogbookPhotoBook::changed, m_list->viewport(), qOverload<>(&QWidget::update));
    m_list->setItemDelegate(delegate);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));

    QPalette bar = m_busyBar->palette();
    bar.setColor(QPalette::Highlight, kAccent);
    m_busyBar->setPalette(bar);
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(3);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->hide();

    connect(m_scroll, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_list->verticalScrollBar()->setValue(value.toInt()); });

    connect(m_search, &QLineEdit::textChanged, m_state, &LogbookState::setQuery);
    connect(m_refresh, &QAbstractButton::clicked, m_state, &LogbookState::reload);
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (const DiveListItem *dive = m_model->diveAt(index.row()))
            m_state->highlight(*dive);
    });
    connect(m_list, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (const DiveListItem *dive = m_model->diveAt(index.row()))
            m_state->highlight(*dive);
    });
    connect(m_state, &LogbookState::changed, this, &LogbookPage::onStateChanged);
    connect(m_state, &LogbookState::scrollToDiveRequested, this, [this](QString diveId, qsizetype index) {
        // After the rows of this change are laid out.
        QPointer<LogbookPage> self(this);
        QTimer::singleShot(0, this, [self, diveId, index] {
            if (self)
                self->scrollToDive(diveId, index);
        });
    });

    m_state->attachGlobe(globe);
    retranslate();
    onStateChanged();
    m_state->reload();
}

LogbookPage::~LogbookPage() = default;

void LogbookPage::retranslate()
{
    m_search->setPlaceholderText(UiCopy::t("logbookSearchDives"));
    m_search->setAccessibleName(UiCopy::t("search"));
    m_refresh->setToolTip(UiCopy::t("logbookRefresh"));
    m_refresh->setAccessibleName(UiCopy::t("logbookRefresh"));
    m_list->setAccessibleName(UiCopy::t("logbookDiveList"));
    m_busyBar->setAccessibleName(UiCopy::t("logbookLoading"));
    m_spinner->setAccessibleName(UiCopy::t("logbookLoading"));
    onStateChanged();
}

void LogbookPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        m_message->setStyleSheet(
            QStringLiteral("color: %1;").arg(VelkoSurfaces::target(this).mutedInk.name(QColor::HexArgb)));
    QWidget::changeEvent(event);
}

void LogbookPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The logbook settings of the window this page now lives in.
    LogbookPrefs *prefs = LogbookPrefsScope::maybeOf(this);
    if (prefs) {
        connect(prefs, &LogbookPrefs::changed, m_list->viewport(), qOverload<>(&QWidget::update), Qt::UniqueConnection);
    }
    m_state->attachPrefs(prefs);
    m_state->setPaneVisible(true);
}

void LogbookPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_state->setPaneVisible(false);
}

void LogbookPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LogbookPage::relayout()
{
    const int margin = 8;
    const int searchHeight = 40;
    const int buttonSize = m_refresh->sizeHint().height();
    m_search->setGeometry(margin, margin, std::max(0, width() - 3 * margin - buttonSize), searchHeight);
    m_refresh->setGeometry(
        width() - margin - buttonSize, margin + (searchHeight - buttonSize) / 2, buttonSize, buttonSize);
    int top = margin * 2 + searchHeight;
    if (m_message->isVisibleTo(this)) {
        const int messageHeight = m_message->heightForWidth(width() - 2 * margin);
        m_message->setGeometry(margin, top, width() - 2 * margin, std::max(messageHeight, 24));
        top += std::max(messageHeight, 24) + margin;
    }
    m_list->setGeometry(0, top, width(), std::max(0, height() - top));
    m_busyBar->setGeometry(0, 0, width(), 3);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_busyBar->raise();
    m_spinner->raise();
}

void LogbookPage::onStateChanged()
{
    m_model->sync();
    m_busyBar->setVisible(m_state->loading());
    m_spinner->setVisible(m_state->loading() && !m_state->hasData());

    QString message;
    if (m_state->error())
        message = *m_state->error();
    else if (!m_state->loading() && m_state->visible().isEmpty()) {
        const QString query = m_state->query().trimmed();
        if (!query.isEmpty())
            message = UiCopy::t("logbookNoneFor", {{"query", query}});
        else if (m_state->showShared())
            message = UiCopy::t("logbookNoBuddyDives");
        else
            message = UiCopy::t("logbookEmptyDives");
    }
    const bool changed = m_message->text() != message || m_message->isVisibleTo(this) == message.isEmpty();
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    if (changed)
        relayout();
}

void LogbookPage::scrollToTop()
{
    QPointer<LogbookPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->animateScrollTo(0, 350, QEasingCurve::OutCubic);
    });
}

void LogbookPage::animateScrollTo(int value, int durationMs, int easing)
{
    QScrollBar *bar = m_list->verticalScrollBar();
    const int target = std::clamp(value, bar->minimum(), bar->maximum());
    m_scroll->stop();
    if (bar->value() == target)
        return;
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->setDuration(durationMs);
    m_scroll->setEasingCurve(QEasingCurve::Type(easing));
    m_scroll->start();
}

void LogbookPage::scrollToDive(const QString &diveId, qsizetype index)
{
    const int row = m_model->rowOf(diveId);
    QScrollBar *bar = m_list->verticalScrollBar();
    if (row >= 0) {
        // The row's top at 12 % of the viewport.
        const QRect rect = m_list->visualRect(m_model->index(row));
        const int viewport = m_list->viewport()->height();
        const int target = bar->value() + rect.top() - int(0.12 * (viewport - rect.height()));
        animateScrollTo(target, 240, QEasingCurve::OutQuad);
        return;
    }
    if (index >= 0)
        animateScrollTo(int(index) * 88, 240, QEasingCurve::OutQuad);
}
