/*
 * Builds the card for one share, whole, in the constructor: the avatar at the left, a framed
 * column of texts, photos and the seen button beside it. The share is read there and just its id
 * is kept, so a changed share needs a new card. Presses leave as signals, with the share's id or
 * with the positions of the certification and photo, and whoever listens does the work. The label
 * texts and colours are fixed at construction too, while the frame asks for its fill at each
 * paint.
 */
#include "features/chat/chat_share_card.h"

#include "data/format.h"
#include "features/chat/state/chat_thread.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/velko_surfaces.h"
#include "widgets/bytes_thumb.h"
#include "widgets/flow_layout.h"
#include "widgets/person_avatar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

QColor chatPeerFill(const VelkoSurfaces &surfaces)
{
    // The ink tells the themes apart: ink no lighter than 0.5 is dark writing on a light ground.
    // The other branch returns a translucent colour, so what it looks like depends on what it is
    // painted over.
    if (surfaces.ink.lightnessF() <= 0.5)
        return surfaces.chipFill;
    QColor fill = surfaces.ink;
    fill.setAlphaF(0.09);
    return fill;
}

namespace {

// The card's own frame: chip fill, a thin teal border, 14 px corners.
class CardFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = kTeal;
        border.setAlphaF(0.35);
        painter.setPen(QPen(border, 1));
        painter.setBrush(chatPeerFill(VelkoSurfaces::of(this)));
        // A 1 px pen runs centred on its path. The half-pixel inset keeps the whole stroke inside
        // the widget: at 280 px wide the path runs from 0.5 to 279.5 and the stroke covers 0 to
        // 280.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// A card photo's tap target around its thumbnail.
class PhotoButton : public QAbstractButton
{
public:
    PhotoButton(const CertificationMedia &photo, QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        auto *thumb = new BytesThumb(photo.bytes, false, 44, std::nullopt, std::nullopt, 8, this);
        // The thumbnail covers the whole button and would take the presses itself; with this they
        // reach the button, which turns them into clicked.
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        // No layout places the thumbnail, so this relies on the fixed size set above: rect() is 44
        // by 44 by now.
        thumb->setGeometry(rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(kTeal, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
};

QLabel *line(
    const QString &key, const QString &text, qreal px, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    QLabel *label = plainTextLabel(key, text, px, weight, colour, parent);
    label->setAccessibleName(text);
    return label;
}

} // namespace

QStringList ChatShareCard::medicalLines(const std::optional<MedicalDetails> &medical)
{
    QStringList lines;
    if (!medical)
        return lines;
    // The rhesus factor is written just behind a known blood type and makes no line of its own.
    // Type A without a rhesus gives "A" after the label.
    if (medical->bloodType)
        lines.append(UiCopy::t("chatShareBloodType") + *medical->bloodType + medical->rhesus.value_or(QString()));
    // An empty text counts as unknown, like an absent one, so no label stands without a value.
    if (medical->allergies && !medical->allergies->isEmpty())
        lines.append(UiCopy::t("chatShareAllergies") + *medical->allergies);
    if (medical->medication && !medical->medication->isEmpty())
        lines.append(UiCopy::t("chatShareMedication") + *medical->medication);
    return lines;
}

QString ChatShareCard::subtitle(const PersonalDisclosure &share, const QString &peerName)
{
    // The end is turned into local time before it becomes a date, so the day is the reader's own:
    // 23:30 UTC on the 4th reads as the 5th in a zone two hours ahead.
    return share.ownerName.value_or(peerName) + UiCopy::t("chatShareSharedAs") + share.audienceLabel().toLower()
        + UiCopy::t("chatShareUntil") + formatDate(share.expiresAt.toLocalTime()) + QLatin1Char('.');
}

ChatShareCard::ChatShareCard(
    const PersonalDisclosure &share, const QString &peerName, const QByteArray &avatar, QWidget *parent)
    : QWidget(parent)
    , m_id(share.id)
{
    setObjectName(QStringLiteral("chat-share-bubble-") + share.id);
    setAttribute(Qt::WA_TranslucentBackground);
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(6);
    auto *face = new PersonAvatar(peerName, 12, avatar, this);
    face->setObjectName(QStringLiteral("chat-share-avatar"));
    row->addWidget(face, 0, Qt::AlignBottom);

    auto *card = new CardFrame(this);
    card->setObjectName(QStringLiteral("chat-share-") + share.id);
    card->setMaximumWidth(280);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    // Serves as the heading and, further down, as the accessible name of a photo that has no
    // title.
    const QString title = UiCopy::t(share.isMedical() ? "medicalShared" : "certsShared");
    column->addWidget(line(QStringLiteral("chat-share-title-") + share.id, title, 14, QFont::Bold, surfaces.ink, card));
    column->addWidget(line(QStringLiteral("chat-share-subtitle-") + share.id, subtitle(share, peerName), 12,
        QFont::Normal, surfaces.mutedInk, card));

    if (share.isMedical()) {
        auto *medical = new QWidget(card);
        medical->setObjectName(QStringLiteral("chat-share-medical-") + share.id);
        auto *lines = new QVBoxLayout(medical);
        lines->setContentsMargins(0, 2, 0, 2);
        lines->setSpacing(2);
        int n = 0;
        for (const QString &text : medicalLines(share.medical))
            lines->addWidget(line(
                QStringLiteral("chat-share-medical-line-%1").arg(n++), text, 13, QFont::Normal, surfaces.ink, medical));
        column->addWidget(medical);
    }

    // The position c goes out with photoPressed, so the receiver has to look it up in the same
    // list in the same order.
    for (int c = 0; c < share.certifications.size(); ++c) {
        const CertificationItem &certification = share.certifications[c];
        QStringList parts;
        if (!certification.agency.isEmpty())
            parts.append(certification.agency);
        if (certification.level && !certification.level->isEmpty())
            parts.append(*certification.level);
        // Joining the parts that exist avoids a stray separator: agency A and level B read "A ·
        // B", agency A alone reads "A".
        column->addWidget(line(QStringLiteral("chat-share-cert-%1").arg(c), parts.join(QStringLiteral(" · ")), 13,
            QFont::DemiBold, surfaces.ink, card));
        if (certification.number && !certification.number->isEmpty())
            column->addWidget(line(QStringLiteral("chat-share-cert-number-%1").arg(c), *certification.number, 11,
                QFont::Normal, surfaces.mutedInk, card));
        const std::optional<CertificationMedia> front = certification.front();
        const std::optional<CertificationMedia> back = certification.back();
        // Leaves the rest of the loop body to certifications with a photo; anything added below
        // here is skipped for the others.
        if (!front && !back)
            continue;
        auto *photos = new QWidget(card);
        auto *flow = new FlowLayout(photos, 8, 8);
        flow->setContentsMargins(0, 4, 0, 4);
        // The helper may capture by reference because it is called within this same pass. The
        // click handler inside it runs long after the constructor, so it copies c and index.
        const auto addPhoto = [&](const CertificationMedia &photo, int index, const QString &name) {
            auto *button = new PhotoButton(photo, photos);
            button->setObjectName(QStringLiteral("chat-share-thumb-") + share.id + QLatin1Char('-') + photo.id);
            button->setAccessibleName(name);
            connect(button, &QAbstractButton::clicked, this, [this, c, index] { emit photoPressed(c, index); });
            flow->addWidget(button);
        };
        if (front)
            addPhoto(*front, 0, front->title.value_or(title));
        // The index counts the photos that exist, without a gap, so it can serve as a position in
        // a list of them.
        if (back)
            addPhoto(*back, front ? 1 : 0, back->title.value_or(title));
        column->addWidget(photos);
    }

    m_seen = new QPushButton(UiCopy::t("seen"), card);
    m_seen->setObjectName(QStringLiteral("chat-share-seen-") + share.id);
    m_seen->setAccessibleName(m_seen->text());
    m_seen->setCursor(Qt::PointingHandCursor);
    // The disabled fill is the same teal at 45 % opacity: 14, B8 and A6 in hex are 20, 184 and
    // 166. A change of one colour needs the other changed with it.
    m_seen->setStyleSheet(QStringLiteral(
        "QPushButton { background: #14B8A6; color: white; border: none; border-radius: 10px; padding: 6px 14px;"
        " font-weight: 600; }"
        "QPushButton:disabled { background: rgba(20, 184, 166, 0.45); color: rgba(255, 255, 255, 0.8); }"
        "QPushButton:focus { border: 2px solid #0F766E; }"));
    connect(m_seen, &QPushButton::clicked, this, [this] { emit seenPressed(m_id); });
    column->addWidget(m_seen, 0, Qt::AlignRight);
    column->addWidget(line(QStringLiteral("chat-share-time-") + share.id, formatChatTime(shareTime(share)), 10,
        QFont::Normal, surfaces.mutedInk, card));
    row->addWidget(card, 1);
    row->addStretch(0);
}

void ChatShareCard::setBusy(bool busy)
{
    m_seen->setEnabled(!busy);
}

int ChatShareCard::heightForWidth(int width) const
{
    // Asks the layout, so that wrapped texts and photos flowing onto further rows count at this
    // width, margins included. A layout with nothing that depends on width answers -1, and the
    // size hint stands in.
    const int height = layout()->totalHeightForWidth(width);
    return height >= 0 ? height : sizeHint().height();
}
