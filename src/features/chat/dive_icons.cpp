/*
 * Lists the creatures and emoji offered for chat messages, draws the creatures that have no emoji,
 * and shows a message body with those drawings set in its text. All drawing goes through
 * paintDiveGlyph, whether for a widget of its own, for an image inside a text document or for the
 * rows of the thread list. ChatBodyText splits a body into pieces and fills a QTextDocument with
 * plain text and images. Its size queries and its painting share that one document and its text
 * width, so each sets the width it needs first.
 */
#include "features/chat/dive_icons.h"

#include "data/chat_body.h"
#include "data/checked_round.h"
#include "l10n/ui_copy.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

// Looked up on each call and not stored, because the list of icons is built once and kept.
QString DiveChatIcon::label() const
{
    return UiCopy::t(labelKey);
}

// Built on the first call and kept for the life of the process, so references into it stay valid.
// The entries ending in std::nullopt are the kinds that paintDiveGlyph can draw. Kind and word may
// differ, as in moray and :murene:, so neither can be derived from the other.
const QList<DiveChatIcon> &diveChatIcons()
{
    static const QList<DiveChatIcon> icons = [] {
        // A code point above 0xFFFF becomes two QChars: 0x1F44D gives D83D DC4D.
        const auto emoji = [](char32_t code) { return QString::fromUcs4(&code, 1); };
        return QList<DiveChatIcon>{
            {QStringLiteral("thumb"), "chatIconThumb", emoji(0x1F44D), emoji(0x1F44D)},
            {QStringLiteral("shark"), "chatIconShark", emoji(0x1F988), emoji(0x1F988)},
            {QStringLiteral("fish"), "chatIconFish", emoji(0x1F41F), emoji(0x1F41F)},
            {QStringLiteral("whale"), "chatIconWhale", emoji(0x1F40B), emoji(0x1F40B)},
            {QStringLiteral("manta"), "chatIconManta", QStringLiteral(":manta:"), std::nullopt},
            {QStringLiteral("moray"), "chatIconMoray", QStringLiteral(":murene:"), std::nullopt},
            {QStringLiteral("turtle"), "chatIconTurtle", emoji(0x1F422), emoji(0x1F422)},
            {QStringLiteral("lionfish"), "chatIconLionfish", QStringLiteral(":koraalduivel:"), std::nullopt},
        };
    }();
    return icons;
}

const QStringList &chatEmojis()
{
    static const QStringList emoji = [] {
        // A second code point of 0 means none; 0xFE0F asks for the picture form.
        const char32_t codes[60][2] = {{0x1F600, 0}, {0x1F603, 0}, {0x1F604, 0}, {0x1F601, 0}, {0x1F605, 0},
            {0x1F602, 0}, {0x1F60A, 0}, {0x1F60D, 0}, {0x1F618, 0}, {0x1F60E, 0}, {0x1F914, 0}, {0x1F609, 0},
            {0x1F929, 0}, {0x1F973, 0}, {0x1F607, 0}, {0x1F643, 0}, {0x1F622, 0}, {0x1F62D, 0}, {0x1F624, 0},
            {0x1F621, 0}, {0x1F631, 0}, {0x1F634, 0}, {0x1F917, 0}, {0x1F60F, 0}, {0x1F44D, 0}, {0x1F44E, 0},
            {0x1F44F, 0}, {0x1F64C, 0}, {0x1F91D, 0}, {0x270C, 0xFE0F}, {0x1F91E, 0}, {0x1F44B, 0}, {0x1F64F, 0},
            {0x1F4AA, 0}, {0x2764, 0xFE0F}, {0x1F499, 0}, {0x1F525, 0}, {0x2B50, 0}, {0x2728, 0}, {0x1F4AF, 0},
            {0x1F93F, 0}, {0x1F420, 0}, {0x1F41F, 0}, {0x1F421, 0}, {0x1F988, 0}, {0x1F40B, 0}, {0x1F433, 0},
            {0x1F422, 0}, {0x1F419, 0}, {0x1F991, 0}, {0x1F980, 0}, {0x1F41A, 0}, {0x1F30A, 0}, {0x1F3DD, 0xFE0F},
            {0x2693, 0}, {0x1F305, 0}, {0x2600, 0xFE0F}, {0x1F327, 0xFE0F}, {0x2705, 0}, {0x2B50, 0}};
        QStringList out;
        // The length leaves the 0 out; passing 2 for every entry would put a null character into
        // the message.
        for (const auto &code : codes)
            out.append(QString::fromUcs4(code, code[1] ? 2 : 1));
        return out;
    }();
    return emoji;
}

// Shapes are given in fractions of the box, so they scale to any size: in a box of 22 px, (0.50,
// 0.38) lies at (11, 8.36). An unknown kind draws nothing.
void paintDiveGlyph(QPainter &painter, const QRectF &box, const QString &kind, const QColor &colour)
{
    const qreal w = box.width();
    const qreal h = box.height();
    const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * w, box.top() + y * h); };
    const auto eye = [&](qreal x, qreal y, qreal radius) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kDiveGlyphEye));
        // Both radii come from the width, which keeps the eye round in a box that is not square.
        painter.drawEllipse(at(x, y), radius * w, radius * w);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind == QLatin1String("manta")) {
        // Left and right mirror each other around x = 0.50, so a point moved on one side needs its
        // partner moved too.
        QPainterPath body(at(0.50, 0.38));
        body.quadTo(at(0.18, 0.08), at(0.04, 0.42));
        body.quadTo(at(0.28, 0.52), at(0.46, 0.55));
        body.lineTo(at(0.42, 0.92));
        body.lineTo(at(0.50, 0.78));
        body.lineTo(at(0.58, 0.92));
        body.lineTo(at(0.54, 0.55));
        body.quadTo(at(0.72, 0.52), at(0.96, 0.42));
        body.quadTo(at(0.82, 0.08), at(0.50, 0.38));
        body.closeSubpath();
        painter.fillPath(body, colour);
        // Eyes are drawn after the body, which would otherwise cover them.
        eye(0.42, 0.42, 0.035);
        eye(0.58, 0.42, 0.035);
    } else if (kind == QLatin1String("moray")) {
        QPainterPath body(at(0.18, 0.42));
        body.quadTo(at(0.38, 0.08), at(0.58, 0.40));
        body.quadTo(at(0.78, 0.72), at(0.94, 0.52));
        body.quadTo(at(0.78, 0.88), at(0.56, 0.58));
        body.quadTo(at(0.38, 0.28), at(0.22, 0.58));
        body.closeSubpath();
        painter.fillPath(body, colour);
        // The head reaches to x = 0.22 and the body begins at 0.18, so no gap shows between them.
        // They are filled one after the other because in a single path, with the default odd-even
        // rule, the overlap would be left empty.
        QPainterPath head(at(0.04, 0.46));
        head.quadTo(at(0.02, 0.32), at(0.18, 0.36));
        head.lineTo(at(0.22, 0.52));
        head.quadTo(at(0.10, 0.62), at(0.04, 0.54));
        head.closeSubpath();
        painter.fillPath(head, colour);
        eye(0.12, 0.40, 0.04);
    } else if (kind == QLatin1String("lionfish")) {
        QPen stroke(colour, 0.055 * w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(stroke);
        // Seven spines above and seven below, fanned out by d, which runs from 1 at the ends to 0
        // in the middle. The upper tips go from (0.10, 0.20) at i = 0 to (0.25, 0.08) at i = 3,
        // the lower ones from (0.08, 0.82) to (0.20, 0.92).
        for (int i = 0; i <= 6; ++i) {
            const qreal d = std::abs(i - 3) / 3.0;
            painter.drawLine(at(0.46, 0.48), at(0.10 + 0.05 * i, 0.08 + 0.12 * d));
            painter.drawLine(at(0.50, 0.52), at(0.08 + 0.04 * i, 0.92 - 0.10 * d));
        }
        // Without this the spine pen would also outline the body and make it larger.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(at(0.58, 0.52), 0.21 * w, 0.17 * h);
        eye(0.46, 0.48, 0.035);
        // The eye has switched the pen off, so the tail needs it set again.
        painter.setPen(stroke);
        painter.drawLine(at(0.76, 0.52), at(0.96, 0.42));
    }
    painter.restore();
}

// The margin is added at the sides only. Size 22, margin 1 and ratio 2 give 48 x 44 pixels, shown
// as 24 x 22.
QImage diveGlyphImage(const QString &kind, int size, int margin, qreal pixelRatio)
{
    QImage image(QSize(size + 2 * margin, size) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDiveGlyph(painter, QRectF(margin, 0, size, size), kind, QColor::fromRgba(kDiveGlyphTeal));
    return image;
}

DiveGlyph::DiveGlyph(QString kind, int size, QWidget *parent)
    : QWidget(parent)
    , m_kind(std::move(kind))
    , m_size(size)
{
    // Uses m_kind, since the parameter has been moved from by now.
    setObjectName(QStringLiteral("chat-glyph-") + m_kind);
    setFixedSize(size, size);
    // Clicks go through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DiveGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDiveGlyph(painter, QRectF(rect()), m_kind, QColor::fromRgba(kDiveGlyphTeal));
}

namespace {

// The same measures as kRowGlyphSize and kRowGlyphMargin in the thread list; change them together
// to keep creatures alike in both.
constexpr int kGlyphSize = 22;
constexpr int kGlyphMargin = 1;

} // namespace

ChatBodyText::ChatBodyText(const QString &text, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_document(new QTextDocument(this))
{
    setObjectName(QStringLiteral("chat-body"));
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth only when the size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    fill(*m_document, m_text, colour);
}

// Builds the whole document anew, so it can be called again on a filled one.
void ChatBodyText::fill(QTextDocument &document, const QString &text, const QColor &colour)
{
    document.clear();
    // The default margin would shift the text and add to its measured size.
    document.setDocumentMargin(0);
    QFont font = document.defaultFont();
    font.setPixelSize(15);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    // Set before any text goes in, so that the blocks started by line breaks take it over. It
    // matches the 1.25 of the thread list.
    block.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat plain;
    plain.setForeground(colour);
    cursor.setCharFormat(plain);
    for (const ChatBodyPiece &piece : splitChatBody(text)) {
        if (!piece.isGlyph()) {
            // Plain runs only: a body is never read as markup.
            cursor.insertText(piece.text, plain);
            continue;
        }
        const QString name = QStringLiteral("chat-glyph-") + piece.glyph;
        // Painted once per kind for the whole process: a long thread holds
        // many bodies with the same creatures. Handed to the document without
        // asking it first: asking for a resource it lacks makes it look for a
        // file of that name.
        static QHash<QString, QImage> painted;
        auto found = painted.constFind(piece.glyph);
        if (found == painted.cend())
            found = painted.insert(piece.glyph, diveGlyphImage(piece.glyph, kGlyphSize, kGlyphMargin, 2.0));
        document.addResource(QTextDocument::ImageResource, QUrl(name), *found);
        QTextImageFormat image;
        image.setName(name);
        image.setWidth(kGlyphSize + 2 * kGlyphMargin);
        image.setHeight(kGlyphSize);
        image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        cursor.insertImage(image);
        // Leaves the image's format behind, so that it does not carry over to what follows.
        cursor.setCharFormat(plain);
    }
}

// The colour is part of the inserted text's format, so the document is filled again from the kept
// text.
void ChatBodyText::setColour(const QColor &colour)
{
    fill(*m_document, m_text, colour);
    update();
}

// Changes the document's wrap width although the method is const; painting sets its own width
// again. Rounded up so that the last line is not cut.
int ChatBodyText::heightForWidth(int width) const
{
    m_document->setTextWidth(width);
    return clampedRound<int>(std::ceil(m_document->size().height()));
}

QSize ChatBodyText::sizeHint() const
{
    // A width of -1 turns wrapping off, so this is the size with lines broken only where the text
    // breaks them.
    m_document->setTextWidth(-1);
    const QSizeF ideal = m_document->size();
    return {clampedRound<int>(std::ceil(ideal.width())), clampedRound<int>(std::ceil(ideal.height()))};
}

void ChatBodyText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_document->setTextWidth(width());
}

void ChatBodyText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A size query since the last resize may have left another width in the document.
    m_document->setTextWidth(width());
    m_document->drawContents(&painter, QRectF(rect()));
}
