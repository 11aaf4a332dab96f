/*
 * Shows one shared dive as a teal card and hands the viewer's No or Adopt to LogbookState, which
 * does the resolving. The constructor lays out the widgets, then retranslate() fills in texts and
 * colours and sync() reads the busy state. The card listens to no signal of the state, so its
 * owner has to call sync() when the offer being resolved changes. Heights come from fixed row
 * sizes without needing a card, and must be kept in step with the layout.
 */
#include "features/logbook/logbook_adopt_card.h"

#include "data/format.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These sizes feed heightFor(). kWhen, kBusy and kButtons each hold the space above their row plus
// the row itself, so a changed spacing or font in the constructor needs a matching change here.
constexpr int kAdoptPadding = 12;
constexpr int kAdoptGap = 8; // under the card
constexpr int kTitle = 22;
constexpr int kWhen = 4 + 16;
constexpr int kBusy = 10 + 20;
constexpr int kButtons = 10 + 40;

constexpr char16_t kHandshake = 0xebcb;

// A turning ring of 20 by 20 px with a stroke of 2.
class AdoptBusyRing : public QWidget
{
public:
    explicit AdoptBusyRing(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("logbook-adopt-busy"));
        setFixedSize(20, 20);
        // 12 degrees every 40 ms makes 30 steps, one full turn in 1.2 seconds.
        m_timer.setInterval(40);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 12) % 360;
            update();
        });
    }

protected:
    // The timer runs only between show and hide, so the hidden ring of an idle card causes no
    // repaints.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kTeal, 2, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts in sixteenths of a degree, counter-clockwise, hence the factor 16 and
        // the minus sign for a clockwise turn. The arc spans 270 degrees and leaves a quarter
        // open. The 1 px inset is half the stroke, which keeps the ring from being clipped at the
        // edge.
        painter.drawArc(QRectF(rect()).adjusted(1, 1, -1, -1), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

LogbookAdoptCard::LogbookAdoptCard(LogbookState &state, DiveAdoptInvite offer, QWidget *parent)
    : QFrame(parent)
    , m_state(state)
    , m_offer(std::move(offer))
{
    // Reads m_offer from here on, because the parameter has been moved from.
    setObjectName(QStringLiteral("logbook-adopt-") + m_offer.id);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    // The bottom margin also holds the gap to the next row: it belongs to this widget, but
    // paintEvent() leaves it unpainted.
    column->setContentsMargins(kAdoptPadding, kAdoptPadding, kAdoptPadding, kAdoptPadding + kAdoptGap);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_icon = new QLabel(QString(QChar(kHandshake)), this);
    m_icon->setFont(materialIconFont(20));
    head->addWidget(m_icon);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("logbook-adopt-title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    head->addWidget(m_title, 1);
    column->addLayout(head);

    m_when = new QLabel(this);
    m_when->setObjectName(QStringLiteral("logbook-adopt-when"));
    QFont whenFont = m_when->font();
    whenFont.setPixelSize(12);
    m_when->setFont(whenFont);
    column->addSpacing(4);
    column->addWidget(m_when);

    m_busy = new AdoptBusyRing(this);
    column->addSpacing(10);
    column->addWidget(m_busy, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_no = new QPushButton(this);
    m_no->setObjectName(QStringLiteral("logbook-adopt-no-") + m_offer.id);
    AlertDialog::styleAction(m_no, AlertDialog::ActionStyle::Text);
    m_yes = new QPushButton(this);
    m_yes->setObjectName(QStringLiteral("logbook-adopt-yes-") + m_offer.id);
    AlertDialog::styleAction(m_yes, AlertDialog::ActionStyle::Filled);
    buttons->addWidget(m_no, 1);
    buttons->addWidget(m_yes, 1);
    column->addSpacing(10);
    column->addLayout(buttons);

    // Resolving runs on by itself; the state does nothing while another
    // offer is being resolved.
    connect(
        m_no, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto t = m_state.resolveAdopt(m_offer, false); });
    connect(
        m_yes, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto t = m_state.resolveAdopt(m_offer, true); });
    // Labels and buttons have no text until this call, and sync() lets a card created while its
    // offer is already being resolved start out busy.
    retranslate();
    sync();
}

QString LogbookAdoptCard::whenLine(const DiveAdoptInvite &offer)
{
    QStringList parts;
    // A start that is absent or invalid is left out; without photos either, the line is empty and
    // takes no height in heightFor().
    if (offer.startedAt && offer.startedAt->isValid())
        parts.append(formatDateTime(offer.startedAt->toLocalTime()));
    if (offer.allowMedia)
        parts.append(UiCopy::t("includesPhotos"));
    return parts.join(QStringLiteral(" · "));
}

int LogbookAdoptCard::heightFor(const DiveAdoptInvite &offer, bool busy)
{
    // An idle card with a when line needs 24 + 8 + 22 + 20 + 50 = 124 px; the busy ring adds 30
    // for 154, and an idle card without the line needs 104.
    return 2 * kAdoptPadding + kAdoptGap + kTitle + (whenLine(offer).isEmpty() ? 0 : kWhen) + (busy ? kBusy : 0)
        + kButtons;
}

void LogbookAdoptCard::retranslate()
{
    const QString name = m_offer.fromName.value_or(UiCopy::t("buddy"));
    m_title->setText(UiCopy::t("sharesADive", {{"name", name}}));
    const QString when = whenLine(m_offer);
    m_when->setText(when);
    m_when->setVisible(!when.isEmpty());
    m_no->setText(UiCopy::t("no"));
    m_no->setAccessibleName(UiCopy::t("no"));
    m_yes->setText(UiCopy::t("adopt"));
    m_yes->setAccessibleName(UiCopy::t("adopt"));
    setAccessibleName(m_title->text());
    // Colours are set along with the texts because they depend on the theme. Each palette starts
    // as a copy of the card's own, so only the text colour differs. Setting them on the labels
    // sends the palette event to the labels, not to this card, so changeEvent() does not loop.
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPalette ink = palette();
    ink.setColor(QPalette::WindowText, surfaces.ink);
    m_title->setPalette(ink);
    QPalette muted = palette();
    muted.setColor(QPalette::WindowText, surfaces.mutedInk);
    m_when->setPalette(muted);
    QPalette teal = palette();
    teal.setColor(QPalette::WindowText, kTeal);
    m_icon->setPalette(teal);
}

void LogbookAdoptCard::sync()
{
    // Compared by offer id, so of several cards only the one being resolved turns busy; the
    // buttons of the others stay enabled.
    const bool busy = m_state.adoptBusyId() == m_offer.id;
    m_busy->setVisible(busy);
    m_no->setEnabled(!busy);
    m_yes->setEnabled(!busy);
}

void LogbookAdoptCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

void LogbookAdoptCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = kTeal;
    fill.setAlphaF(0.08f);
    QColor border = kTeal;
    border.setAlphaF(0.45f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // The half-pixel inset centres the 1 px border on whole pixels and keeps it sharp. The bottom
    // edge also stops short by the gap: in a widget 124 px high it is drawn at 115.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kAdoptGap), 14, 14);
}
