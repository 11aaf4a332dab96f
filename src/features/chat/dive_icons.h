#pragma once

// The chat's sea creatures: the eight icons of the picker's first row, the
// sixty emoji below them, the painted manta, moray and lionfish, and a body
// shown with its tokens as those paintings.

#include "theme/brand_colours.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QImage;
class QPainter;
class QTextDocument;

// One icon of the picker's first row.
struct DiveChatIcon
{
    QString id; // the key "chat-dive-<id>" and, painted, the glyph kind
    const char *labelKey; // the tooltip's row of the text table
    QString token; // what a tap inserts
    std::optional<QString> emoji; // none for a painted creature

    QString label() const;
};

// Thumb, shark, fish, whale, manta, moray, turtle, lionfish.
const QList<DiveChatIcon> &diveChatIcons();
// The sixty emoji of the picker's grid, faces to weather.
const QStringList &chatEmojis();

// The accent teal the creatures are painted in, and their eyes' dark blue.
inline constexpr QRgb kDiveGlyphTeal = kTealRgb;
inline constexpr QRgb kDiveGlyphEye = 0xFF0B1C2C;

// Paints the creature of kind ("manta", "moray" or "lionfish") over box in
// colour, scaled to the box; any other kind paints nothing.
void paintDiveGlyph(QPainter &painter, const QRectF &box, const QString &kind, const QColor &colour);

// A creature as a picture: size square, with margin transparent pixels on
// its left and right, drawn at the pixel ratio.
QImage diveGlyphImage(const QString &kind, int size, int margin, qreal pixelRatio);

// A creature in teal over a size by size box (an unknown kind leaves it empty).
class DiveGlyph : public QWidget
{
    Q_OBJECT
public:
    DiveGlyph(QString kind, int size, QWidget *parent = nullptr);

    const QString &kind() const { return m_kind; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_kind;
    int m_size;
};

// A message body at 15 px with a line height of 1.25: its text as plain runs
// and its tokens as 22 px creatures, 1 px clear on each side, centred on the
// line. Never markup: whatever the body holds shows as typed.
class ChatBodyText : public QWidget
{
    Q_OBJECT
public:
    ChatBodyText(const QString &text, const QColor &colour, QWidget *parent = nullptr);

    // Writes the body into document (emptied first) as plain runs and
    // images named "chat-glyph-<kind>".
    static void fill(QTextDocument &document, const QString &text, const QColor &colour);

    QTextDocument *document() const { return m_document; }
    void setColour(const QColor &colour);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_text;
    QTextDocument *m_document;
};
