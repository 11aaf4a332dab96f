/*
 * Builds the groups overview, in a full and a compact form, and runs the actions started from it.
 * A GroupCard is turned into a GroupRowTile::Content; GroupGlassRow picks the frame for it, and
 * the tile inside is made from that content in the colours of the surface it lies on.
 * GroupCoverCrop shows a letter mark until the cover picture has loaded and decoded. The actions
 * are coroutines that copy what they need before they wait, because the overview may be gone when
 * they resume, and that then await the request's onChanged callback so the owner can reload. Theme
 * colours are applied again on show and on a palette change.
 */
#include "features/groups/groups_tab.h"

#include "api/failures.h"
#include "api/group_records.h"
#include "api/http_api.h"
#include "data/checked_round.h"
#include "data/run_detached.h"
#include "features/groups/group_edit_sheet.h"
#include "features/groups/state/groups_overview.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/fade_under_header.h"
#include "widgets/flow_layout.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Fixed in both themes, as the letter on it is painted in plain white.
const QColor kMarkNavy = QColor::fromRgba(0xFF0B1C2C);

// Also sets the least height of a row: 44 px plus the tile's 8 px margins above and below gives
// 60.
constexpr int kCoverSize = 44;
constexpr int kTrailingMax = 168;
// Where the faded parts of the compact form are opaque and take input again.
constexpr double kFadeEnd = 116;

// Plain text of at most maxLines lines at its width, the last one cut with
// an ellipsis when the text goes on. text() stays the whole text.
class ClampedLabel : public QLabel
{
public:
    // The Ignored policy lets the layout make the label narrower than its size hint, which is the
    // width of the whole text on one line. Without it a long name would push the controls at the
    // end of the tile away.
    ClampedLabel(const QString &key, const QString &text, int maxLines, QWidget *parent = nullptr)
        : QLabel(parent)
        , m_maxLines(maxLines)
    {
        setObjectName(key);
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setText(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    // Counts the same lines that paintEvent draws, so the reserved height and the painted text
    // agree. With a line spacing of 18 px, a text that breaks into two lines takes 36 px.
    int heightForWidth(int width) const override { return int(lines(width).size()) * fontMetrics().lineSpacing(); }
    QSize sizeHint() const override
    {
        // The spare pixel keeps the text on one line when it is laid out at exactly this width,
        // where rounding could otherwise wrap it.
        const int width = fontMetrics().horizontalAdvance(text()) + 1;
        return {width, heightForWidth(width)};
    }
    // A width of 0 lets the row squeeze the label freely; the height of one line is what remains.
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The label's own painting is replaced, since it knows no line limit, so pen and font have
        // to be set by hand here.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const int step = fontMetrics().lineSpacing();
        int y = 0;
        for (const QString &line : lines(width())) {
            painter.drawText(QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += step;
        }
    }

private:
    // Breaks the text for both measuring and painting. The list has at least one entry in every
    // case, so the label keeps the height of one line even when it is empty.
    QStringList lines(int width) const
    {
        const QString all = text();
        // Nothing can be laid out without text or width; the text is returned unbroken, and an
        // empty one counts as one empty line.
        if (all.isEmpty() || width <= 0)
            return {all};
        QTextLayout layout(all, font());
        QTextOption option;
        // Prefers breaks between words and splits a word when it is wider than the line by itself.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList out;
        layout.beginLayout();
        while (out.size() < m_maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // Tested on the last permitted line. With two lines at most and 50 characters, a
            // second line that starts at 20 and holds 15 ends at 35, so text is left over and
            // everything from 20 on is elided. simplified() turns line breaks in that rest into
            // spaces, since it is drawn as a single line.
            if (out.size() == m_maxLines - 1 && line.textStart() + line.textLength() < all.size()) {
                // The last line shown takes the rest of the text, cut short.
                out.append(fontMetrics().elidedText(all.mid(line.textStart()).simplified(), Qt::ElideRight, width));
                break;
            }
            // Trimming drops the space or line break at which the line was broken.
            out.append(all.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        // Covers a layout that produced no line, so callers need not handle an empty list.
        return out.isEmpty() ? QStringList{all} : out;
    }

    int m_maxLines;
};

// A row of controls at the end of a tile: side by side, at most 168 px
// wide, its texts and icons made smaller together when they would not fit.
class TrailingStrip : public QWidget
{
public:
    // Takes over the parts through the layout. They must arrive with their final fonts and texts,
    // because the width is measured once, here.
    explicit TrailingStrip(const QList<QWidget *> &parts, int spacing = 6)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(spacing);
        for (QWidget *part : parts)
            row->addWidget(part, 0, Qt::AlignVCenter);
        const int natural = sizeHint().width();
        if (natural > kTrailingMax) {
            // The gaps keep their size, so they are taken off both widths before dividing. Three
            // parts with 6 px gaps and a natural width of 212 give (168 - 12) / (212 - 12) = 0.78,
            // which turns a 13 px font into 10 px.
            const double scale
                = double(kTrailingMax - spacing * (parts.size() - 1)) / (natural - spacing * (parts.size() - 1));
            for (QWidget *part : parts) {
                QFont font = part->font();
                // Rounded down so that rounding does not widen the row again, and held at 6 px at
                // least. The scale works on pixel sizes: pixelSize() is -1 for a font set in
                // points, which would end at the 6 px floor.
                font.setPixelSize(std::max(6, clampedRound<int>(std::floor(font.pixelSize() * scale))));
                part->setFont(font);
                // A minimum width set on the button would hold it wide after its text has shrunk.
                if (auto *button = qobject_cast<QPushButton *>(part))
                    button->setMinimumWidth(0);
            }
        }
        // Holds the limit even where the 6 px floor keeps the parts wider than the strip.
        setMaximumWidth(kTrailingMax);
    }
};

// The list tile of a row: the cover, the name (semi-bold, two lines at
// most), the second line (12 px, two lines at most) and the controls at the
// end, in the colours of the surface it lies on. A press or Enter opens
// what the row opens, when it opens anything.
class GroupRowTile : public QWidget
{
public:
    // What a tile is built from, kept apart from the tile because GroupGlassRow stores it and
    // makes new tiles from it when the surfaces change. It holds values and callbacks, no widgets.
    struct Content
    {
        QString key; // the tile's key, may be empty
        QString id;
        QString name;
        std::optional<QString> coverMediaId;
        QString title;
        QString subtitle;
        // Runs once for each tile built, so it must return a new widget each time, which the tile
        // then owns. It gets the surfaces because the inks differ between a photo and a glass
        // card. Null, or no function at all, leaves the end of the tile empty.
        std::function<QWidget *(const VelkoSurfaces &)> trailing;
        // Left empty for a row that opens nothing; such a tile takes no keyboard focus and passes
        // its mouse and key events on.
        std::function<void()> onTap;
    };

    // The callbacks in the content are used in two ways: trailing is called right here, while
    // onTap is copied and kept for the life of the tile.
    GroupRowTile(HttpKestrovaneApi &api, const std::optional<QString> &token, const Content &content,
        const VelkoSurfaces &surfaces)
        : m_onTap(content.onTap)
    {
        if (!content.key.isEmpty())
            setObjectName(content.key);
        // Built from the whole texts, so a screen reader gets the full name even where the painted
        // lines are cut short.
        setAccessibleName(
            content.subtitle.isEmpty() ? content.title : content.title + QStringLiteral(", ") + content.subtitle);
        if (m_onTap) {
            setFocusPolicy(Qt::StrongFocus);
            setCursor(Qt::PointingHandCursor);
        }
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        row->addWidget(
            new GroupCoverCrop(api, content.name, content.coverMediaId, token, kCoverSize), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        auto *title = new ClampedLabel(QStringLiteral("group-title-") + content.id, content.title, 2);
        title->setFont(pixelFont(font(), 15, QFont::DemiBold));
        inkText(title, surfaces.ink);
        auto *subtitle = new ClampedLabel(QStringLiteral("group-subtitle-") + content.id, content.subtitle, 2);
        subtitle->setFont(pixelFont(font(), 12, QFont::Normal));
        inkText(subtitle, surfaces.mutedInk);
        // The equal stretches above and below keep the two texts together in the middle when the
        // cover or the controls are taller.
        texts->addStretch(1);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        if (content.trailing) {
            // An invitation's callback returns null once its overview is gone, so the result is
            // checked before it is added.
            if (QWidget *end = content.trailing(surfaces))
                row->addWidget(end, 0, Qt::AlignVCenter | Qt::AlignRight);
        }
    }

    bool hasHeightForWidth() const override { return true; }
    // The layout's figure already includes the 8 px margins; the other value is the cover with the
    // same margins, so short texts still give a 60 px tile.
    int heightForWidth(int width) const override { return std::max(kCoverSize + 16, layout()->heightForWidth(width)); }
    // The height is an estimate for a tile 360 px wide; the real one comes from heightForWidth
    // once the width is known.
    QSize sizeHint() const override { return {layout()->sizeHint().width(), heightForWidth(360)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The only thing painted here is the dashed focus line; background and border belong to
        // the frame around the tile.
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kTeal, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // Inset by 2.5 px, so the 1 px pen runs along pixel centres, with the corner radius
        // reduced to follow the rounding of the frame.
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), kLogbookFrameRadius - 2, kLogbookFrameRadius - 2);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press makes this tile the receiver of the release that follows. An ignored
        // press would travel on to the parent, and the tap would not be seen here.
        if (m_onTap && event->button() == Qt::LeftButton) {
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release has to happen inside the tile, so a press can be called off by dragging away
        // before letting go.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            const auto tap = m_onTap; // the tap may replace this row
            tap();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The keyboard's way to the same action as a click; Space works as well as Enter, as on a
        // button.
        if (m_onTap
            && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            // Copied as in mouseReleaseEvent: if the action replaces the row, the member could be
            // destroyed while it is being called. After the call nothing of this object may be
            // touched.
            const auto tap = m_onTap;
            tap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// The frame of one row: over the group's cover photo (the logbook photo
// frame, which hands the tile the white inks of a photo) when the group has
// a cover, else a glass card with 14 px corners. It is as high as its tile.
class GroupGlassRow : public QWidget
{
public:
    // Chooses between photo frame and glass card once, by the cover; the choice stays for the life
    // of the row. The API object is held by reference and must outlive it.
    GroupGlassRow(HttpKestrovaneApi &api, const std::optional<QString> &token, GroupRowTile::Content content)
        : m_api(api)
        , m_token(token)
        , m_content(std::move(content))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A URL made of blanks counts as no cover, so the row falls back to the glass card instead
        // of an empty photo frame.
        const std::optional<QString> cover = groupCoverUrl(m_content.coverMediaId);
        if (cover && !cover->trimmed().isEmpty()) {
            // The factory below gets its own copies of token and content and a plain pointer to
            // the API, so it does not rely on members of this row when the frame calls it.
            HttpKestrovaneApi *client = &m_api;
            const std::optional<QString> access = m_token;
            const GroupRowTile::Content tileContent = m_content;
            m_frame = new LogbookPhotoFrame(
                cover, api, token, false, std::nullopt,
                [client, access, tileContent](const VelkoSurfaces &surfaces) -> QWidget * {
                    return new GroupRowTile(*client, access, tileContent, surfaces);
                },
                this);
            m_frame->setObjectName(QStringLiteral("group-frame-") + m_content.id);
        } else {
            m_glass = new GlassPanel(12, this);
            m_glass->setObjectName(QStringLiteral("group-glass-") + m_content.id);
            m_glass->setRadii(CornerRadii::all(kLogbookFrameRadius));
            auto *inside = new QVBoxLayout(m_glass);
            inside->setContentsMargins(0, 0, 0, 0);
            // Makes the first tile at once, so the row can report a real height before it is
            // shown.
            applySurfaces();
        }
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QWidget *tile = this->tile();
        // The photo frame is reckoned at 4 px of both width and height: a row 360 px wide measures
        // its tile at 356, and a 60 px tile makes a row of 64. The glass card adds nothing.
        const int inner = m_frame ? width - 4 : width;
        return (tile ? tile->heightForWidth(inner) : kCoverSize + 16) + (m_frame ? 4 : 0);
    }
    QSize sizeHint() const override
    {
        const QWidget *tile = this->tile();
        const int width = tile ? tile->sizeHint().width() + (m_frame ? 4 : 0) : 200;
        // Measured at no less than 320 px, because a short name's natural width could wrap the
        // texts and give too high an estimate.
        return {width, heightForWidth(std::max(width, 320))};
    }
    QSize minimumSizeHint() const override { return {0, kCoverSize + 16}; }

protected:
    // The row has no layout of its own, so its single child, frame or card, is stretched over it
    // by hand.
    void resizeEvent(QResizeEvent *) override
    {
        if (m_frame)
            m_frame->setGeometry(rect());
        if (m_glass)
            m_glass->setGeometry(rect());
    }
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Made before it joined the window: the theme it shows in is known only now.
        applySurfaces();
    }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            applySurfaces();
    }

private:
    // The tile currently shown, or null while the glass card is still empty. The card's layout
    // holds one tile at a time, so the first item is the right one.
    QWidget *tile() const
    {
        if (m_frame)
            return m_frame->content();
        return m_glass && m_glass->layout()->count() > 0 ? m_glass->layout()->itemAt(0)->widget() : nullptr;
    }

    // The glass card's tile in the theme's colours, made again when they change.
    void applySurfaces()
    {
        // A photo row has nothing to do here: its frame passes surfaces to the factory given in
        // the constructor.
        if (!m_glass)
            return;
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        // This runs on each show and palette change; with equal colours the tile is kept, and with
        // it its focus and its loaded cover.
        if (m_built && surfaces == *m_built)
            return;
        m_built = surfaces;
        // The old tile leaves the layout before the new one enters, so that tile() finds the new
        // one at index 0. It is hidden as well, because deleteLater() leaves it alive until
        // control returns to the event loop.
        if (QWidget *old = tile()) {
            m_glass->layout()->removeWidget(old);
            old->hide();
            old->deleteLater(); // it may be in the middle of a click
        }
        m_glass->layout()->addWidget(new GroupRowTile(m_api, m_token, m_content, surfaces));
        // The new tile may need a different height, so the layout around the row is told to ask
        // again.
        updateGeometry();
    }

    HttpKestrovaneApi &m_api;
    std::optional<QString> m_token;
    GroupRowTile::Content m_content;
    // Exactly one of m_frame and m_glass is set by the constructor; the other stays null, and the
    // methods use that to tell the two kinds of row apart. Both are children of the row, which
    // deletes them.
    LogbookPhotoFrame *m_frame = nullptr;
    GlassPanel *m_glass = nullptr;
    // The colours the present glass tile was made with; stays empty in a photo row.
    std::optional<VelkoSurfaces> m_built;
};

// The "Admin" pill: bold 11 px teal on the accent at 18 %, fully rounded.
// The teal is the dark one under dark ink (the light theme without a photo)
// and the bright one under light ink, where the dark teal cannot be read.
class AdminPill : public QLabel
{
public:
    // The ink is that of the surface under the pill. White has a lightness of 1.0 and gets the
    // bright teal, black has 0.0 and gets the dark one.
    AdminPill(const QString &key, const QString &text, const QColor &ink)
        : QLabel(text)
    {
        setObjectName(key);
        setTextFormat(Qt::PlainText);
        setFont(pixelFont(font(), 11, QFont::Bold));
        setContentsMargins(8, 2, 8, 2);
        setAlignment(Qt::AlignCenter);
        inkText(this, ink.lightnessF() > 0.5 ? kTeal : kDarkTeal);
    }

    static QColor fill()
    {
        QColor fill = kTeal;
        fill.setAlphaF(0.18f);
        return fill;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before QLabel opens its own: two painters must not
            // be active on one widget at the same time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill());
            // Half the height makes the ends full half circles: 18 px high gives a radius of 9.
            const qreal radius = height() / 2.0;
            painter.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        QLabel::paintEvent(event);
    }
};

// Makes a flat button without a parent, which the caller must put into a layout. The key matters
// beyond styling: setAnswerEnabled finds the buttons of an invitation by this object name.
QPushButton *groupsTextButton(const QString &key, const QString &text, bool enabled)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(enabled);
    button->setFont(pixelFont(button->font(), 14, QFont::DemiBold));
    button->setStyleSheet(QStringLiteral("QPushButton { color: #14B8A6; border: none; padding: 6px 8px;"
                                         " background: transparent; }"
                                         "QPushButton:disabled { color: rgba(128, 128, 128, 0.8); }"
                                         "QPushButton:focus { border: 1px solid #14B8A6; border-radius: 6px; }"));
    return button;
}

} // namespace

// ---- The letter mark ----

GroupMark::GroupMark(const QString &name, int size, QWidget *parent)
    : QWidget(parent)
    , m_letter(groupMarkLetter(name))
    , m_size(size)
{
    setFixedSize(size, size);
    // Clicks on the mark fall through to the tile below, so the whole row reacts to a tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Compares the letter and not the name, so a new name with the same letter causes no repaint.
void GroupMark::setName(const QString &name)
{
    const QString letter = groupMarkLetter(name);
    if (letter == m_letter)
        return;
    m_letter = letter;
    update();
}

void GroupMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMarkNavy);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    painter.setPen(Qt::white);
    // At 44 px the letter is int(18.48) = 18 px high; the lower limit of 8 matters for small
    // marks, for instance 18 px, where the product would give 7.
    painter.setFont(pixelFont(font(), std::max(8, int(m_size * 0.42)), QFont::Black));
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

// ---- The cover crop ----

namespace {

// The crop's border line, above the letter mark, which as a child would
// otherwise paint over it.
class CropRing : public QWidget
{
public:
    explicit CropRing(QWidget *parent)
        : QWidget(parent)
    {
        // Lies over the whole crop, so it must let clicks through as the mark does.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixel puts the 1 px line on pixel centres, which keeps it sharp and inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath round;
        round.addRoundedRect(box, 12, 12);
        // Looked up at each paint, so no colour is stored that a theme change would have to
        // refresh.
        painter.setPen(QPen(VelkoSurfaces::of(this).panelBorder, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(round);
    }
};

} // namespace

// Starts out with the letter mark visible and asks for the picture right away. The fixed size lets
// the ring's geometry be set once.
GroupCoverCrop::GroupCoverCrop(HttpKestrovaneApi &api, const QString &name, const std::optional<QString> &coverMediaId,
    const std::optional<QString> &accessToken, int size, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_accessToken(accessToken)
    , m_size(size)
    , m_mark(new GroupMark(name, size, this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(name);
    // An empty id is stored as no id, so load() and setCover() have a single form of "no cover" to
    // deal with.
    m_coverMediaId = coverMediaId && !coverMediaId->isEmpty() ? coverMediaId : std::nullopt;
    setObjectName(QStringLiteral("group-cover-crop-") + m_coverMediaId.value_or(name));
    auto *ring = new CropRing(this);
    ring->setGeometry(rect());
    ring->raise();
    // Comes last because load() reads the id set above.
    runDetached(load());
}

// Reuses the widget for another name or cover. The name is applied before the id is compared,
// since it can change while the cover stays the same.
void GroupCoverCrop::setCover(const QString &name, const std::optional<QString> &coverMediaId)
{
    m_mark->setName(name);
    setAccessibleName(name);
    const std::optional<QString> id = coverMediaId && !coverMediaId->isEmpty() ? coverMediaId : std::nullopt;
    setObjectName(QStringLiteral("group-cover-crop-") + id.value_or(name));
    // The same cover keeps its picture and is not requested again.
    if (id == m_coverMediaId)
        return;
    // The old picture goes at once and the mark returns, so the former cover is not shown under
    // the new name while the next one loads.
    m_coverMediaId = id;
    m_bytes.clear();
    m_picture = CoverPicture();
    m_decodedFor = QSize();
    m_mark->show();
    update();
    // Called even when there is no new cover: the count at its start makes a load still running
    // for the old id void.
    runDetached(load());
}

// Fetches the cover and hands it to showPicture. Without a cover or token, after a failed request
// or with empty bytes, nothing changes and the letter mark stays.
QCoro::Task<void> GroupCoverCrop::load()
{
    // Every call counts, so a load that ends after the cover changed (or
    // after a newer load started) keeps nothing.
    const quint64 ticket = ++m_loads;
    if (!m_coverMediaId || !m_accessToken || m_accessToken->isEmpty())
        co_return;
    // After the wait this widget may have been deleted, so the request works on local copies and
    // the members are read again only once self has been tested.
    QPointer<GroupCoverCrop> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_accessToken;
    const QString mediaId = *m_coverMediaId;
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await api->getMediaBytes(token, mediaId, QStringLiteral("card"));
    } catch (...) {
        co_return; // the mark stays
    }
    // The order counts: m_loads is a member and may be read only if the widget still exists. If
    // setCover() ran during load 1, m_loads is 2 by now and the bytes of ticket 1 are dropped.
    if (!self || ticket != m_loads || !bytes || bytes->isEmpty())
        co_return;
    showPicture(std::move(*bytes));
}

// The last step of a load. Mark and members are left alone until the decoding has worked, so
// broken bytes cannot leave the crop blank.
void GroupCoverCrop::showPicture(QByteArray bytes)
{
    // Decodes for a box three times the widget's size, 132 by 132 px for a 44 px crop, which
    // leaves enough detail for high-density screens.
    const QImage decoded = decodePicture(bytes, {.cover = QSize(m_size * 3, m_size * 3)});
    if (decoded.isNull())
        return; // no picture in the bytes: the mark stays
    m_bytes = std::move(bytes);
    m_picture = CoverPicture(decoded);
    m_mark->hide();
    update();
}

void GroupCoverCrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath round;
    round.addRoundedRect(box, 12, 12);
    if (m_picture.isNull())
        return; // the mark shows; the ring above it draws the border
    // The clip has the same box and 12 px corners as the ring, so the edge of the picture lies
    // under the ring's line.
    painter.setClipPath(round);
    m_picture.draw(painter, QRectF(rect()));
}

// ---- The overview ----

GroupsTab::GroupsTab(HttpKestrovaneApi &api, Session session, GroupsOverviewRequest request,
    ShellDestinations *destinations, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_request(std::move(request))
    , m_destinations(destinations)
{
    setObjectName(m_request.compact ? QStringLiteral("groups-overview-compact") : QStringLiteral("groups-overview"));
    // Has to run before recolour(), which goes through the labels and buttons that build()
    // registers.
    build();
    recolour();
}

// Destinations passed to the constructor win. Otherwise they are looked up from this widget's
// place in the window, which is why the actions ask when they start and not during construction.
// The result can be null, and the callers check for it.
ShellDestinations *GroupsTab::destinations() const
{
    return m_destinations ? m_destinations : ShellDestinations::of(this);
}

// Wraps a part for the column and returns the outermost widget, the one to be added. The space
// below lies inside the fading wrapper, so in the compact form it belongs to the part that fades.
QWidget *GroupsTab::placed(QWidget *part, int spaceBelow)
{
    QWidget *out = part;
    if (spaceBelow > 0) {
        out = new QWidget;
        out->setObjectName(part->objectName() + QStringLiteral("-space"));
        auto *column = new QVBoxLayout(out);
        column->setContentsMargins(0, 0, 0, spaceBelow);
        column->setSpacing(0);
        column->addWidget(part);
    }
    if (m_request.compact)
        out = new FadeUnderHeader(out, m_request.fadeTop, kFadeEnd, kFadeEnd);
    return out;
}

void GroupsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before it joined the window: the theme it shows in is known only now.
    recolour();
}

void GroupsTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolour();
}

// Remembers which member of VelkoSurfaces colours the label, so recolour() can read the same role
// from a new theme. Returns the label so that it can be wrapped around the call that makes it.
QLabel *GroupsTab::inked(QLabel *label, QColor VelkoSurfaces::*role)
{
    m_inked.append({label, role});
    return label;
}

// Covers the labels and buttons made by this class; the group rows follow the theme through their
// own show and change events. Each button is tested first, because the full form makes the two
// header buttons and the compact form only the link.
void GroupsTab::recolour()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (const auto &[label, role] : m_inked) {
        if (label)
            inkText(label, surfaces.*role);
    }
    if (m_newButton)
        m_newButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #14B8A6; border: none;"
                                                  " border-radius: 20px; padding: 0 18px 0 14px; }"
                                                  "QPushButton:disabled { background: rgba(20, 184, 166, 0.38); }"
                                                  "QPushButton:focus { border: 2px solid %1; }")
                                       .arg(surfaces.ink.name()));
    // HexArgb keeps the transparency of these colours, which a plain name() would drop.
    if (m_discoverButton)
        m_discoverButton->setStyleSheet(
            QStringLiteral("QPushButton { color: #14B8A6; background: transparent;"
                           " border: 1px solid %1; border-radius: 20px; padding: 0 18px 0 14px; }"
                           "QPushButton:disabled { color: %2; }"
                           "QPushButton:focus { border: 2px solid #14B8A6; }")
                .arg(surfaces.panelBorder.name(QColor::HexArgb), surfaces.mutedInk.name(QColor::HexArgb)));
    if (m_discoverLink)
        m_discoverLink->setStyleSheet(QStringLiteral("QPushButton { color: #14B8A6; border: none; padding: 6px 8px;"
                                                     " background: transparent; text-align: left; }"
                                                     "QPushButton:disabled { color: %1; }"
                                                     "QPushButton:focus { border: 1px solid #14B8A6;"
                                                     " border-radius: 6px; }")
                                          .arg(surfaces.mutedInk.name(QColor::HexArgb)));
}

// Lays out the overview from the request, called by the constructor. The full form opens with
// title and buttons; the compact form leaves them out, ends with a Discover link, and has its
// parts fade under the header.
void GroupsTab::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // First colours only: the theme may turn out different once the overview is shown, and
    // recolour() then replaces them.
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const bool compact = m_request.compact;

    if (!compact) {
        auto *title = inked(
            plainTextLabel(QStringLiteral("groups-title"), UiCopy::t("groups"), 18, QFont::Bold, surfaces.ink, this),
            &VelkoSurfaces::ink);
        auto *sub = inked(plainTextLabel(QStringLiteral("groups-sub"), UiCopy::t("groupsSub"), 13, QFont::Normal,
                              surfaces.mutedInk, this),
            &VelkoSurfaces::mutedInk);
        column->addWidget(title);
        column->addSpacing(2);
        column->addWidget(sub);
        column->addSpacing(10);
        auto *buttons = new QWidget(this);
        buttons->setObjectName(QStringLiteral("groups-header-buttons"));
        auto *flow = new FlowLayout(buttons, 8, 8);
        auto *create = new QPushButton(materialIcon(MaterialIcon::add, Qt::white, 18), UiCopy::t("groupNew"));
        create->setObjectName(QStringLiteral("group-new"));
        create->setAccessibleName(create->text());
        create->setCursor(Qt::PointingHandCursor);
        create->setMinimumHeight(40);
        // busy is read once, here; this button and the Discover button keep that state for as long
        // as the overview lives.
        create->setEnabled(!m_request.busy);
        create->setFont(pixelFont(create->font(), 14, QFont::DemiBold));
        m_newButton = create;
        // The overview is the context of the connection, so a click cannot reach it after its
        // destruction. The coroutine runs on by itself, with nobody waiting for its end.
        connect(create, &QPushButton::clicked, this, [this] { runDetached(createGroup()); });
        auto *discover = new QPushButton(materialIcon(MaterialIcon::explore, kTeal, 18), UiCopy::t("groupsDiscover"));
        discover->setObjectName(QStringLiteral("group-discover"));
        discover->setAccessibleName(discover->text());
        discover->setCursor(Qt::PointingHandCursor);
        discover->setMinimumHeight(40);
        discover->setEnabled(!m_request.busy);
        discover->setFont(pixelFont(discover->font(), 14, QFont::DemiBold));
        m_discoverButton = discover;
        connect(discover, &QPushButton::clicked, this, [this] { runDetached(openDiscover()); });
        flow->addWidget(create);
        flow->addWidget(discover);
        column->addWidget(buttons);
        column->addSpacing(12);
    }

    if (m_request.groups.isEmpty()) {
        if (!compact) {
            column->addWidget(inked(plainTextLabel(QStringLiteral("group-empty"), UiCopy::t("groupEmpty"), 13,
                                        QFont::Normal, surfaces.mutedInk, this),
                &VelkoSurfaces::mutedInk));
        } else {
            // Made without a parent, because placed() puts it into a wrapper that takes it over.
            QLabel *empty = inked(plainTextLabel(QStringLiteral("group-empty"), UiCopy::t("logbookNoGroups"), 13,
                                      QFont::Normal, surfaces.mutedInk, nullptr),
                &VelkoSurfaces::mutedInk);
            empty->setContentsMargins(4, 4, 4, 8);
            column->addWidget(placed(empty, 0));
            column->addWidget(placed(discoverLink(), 0));
        }
        // The compact form has already added its Discover link above, so leaving here keeps it
        // from appearing twice.
        return;
    }

    // Invitations come first because they wait for an answer, then the user's own requests, then
    // the active groups. The first two get a heading, and only when they have rows; active groups
    // follow without one.
    const GroupsOverviewSections sections = GroupsOverviewSections::of(m_request.groups);
    if (!sections.invited.isEmpty()) {
        column->addWidget(placed(sectionLabel(QStringLiteral("group-section-invites"), "groupInvitesInbound"), 0));
        for (const GroupCard &card : sections.invited)
            column->addWidget(placed(inviteRow(card), 8));
    }
    if (!sections.requested.isEmpty()) {
        column->addWidget(placed(sectionLabel(QStringLiteral("group-section-requests"), "groupRequestsOutbound"), 0));
        for (const GroupCard &card : sections.requested)
            column->addWidget(placed(requestRow(card), 8));
    }
    for (const GroupCard &card : sections.active)
        column->addWidget(placed(activeRow(card), 8));
    if (compact)
        column->addWidget(placed(discoverLink(), 0));
}

// textKey is a key for UiCopy, not the text to show.
QWidget *GroupsTab::sectionLabel(const QString &key, const char *textKey)
{
    QLabel *label
        = inked(plainTextLabel(key, UiCopy::t(textKey), 13, QFont::Bold, VelkoSurfaces::target(this).ink, nullptr),
            &VelkoSurfaces::ink);
    label->setContentsMargins(4, 4, 4, 6);
    return label;
}

// The compact form's counterpart of the header's Discover button. Both have the same object name,
// which stays unambiguous because one overview makes only one of them.
QWidget *GroupsTab::discoverLink()
{
    auto *link = new QPushButton(materialIcon(MaterialIcon::explore, kTeal, 18), UiCopy::t("groupsDiscover"));
    link->setObjectName(QStringLiteral("group-discover"));
    link->setAccessibleName(link->text());
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setEnabled(!m_request.busy);
    link->setFont(pixelFont(link->font(), 14, QFont::DemiBold));
    m_discoverLink = link;
    connect(link, &QPushButton::clicked, this, [this] { runDetached(openDiscover()); });
    // Aligned to the start of the line.
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("group-discover-line"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(link);
    // Takes up the rest of the line, so the link and its focus border stay as wide as the text.
    row->addStretch(1);
    return line;
}

// The row of an active group, which opens the group's page on a tap. At its end stand the
// visibility icon, the pill for an admin and the number of members.
QWidget *GroupsTab::activeRow(const GroupCard &card)
{
    GroupRowTile::Content content;
    content.key = QStringLiteral("group-row-") + card.id;
    content.id = card.id;
    content.name = card.name;
    content.coverMediaId = card.coverMediaId;
    content.title = card.name;
    content.subtitle = groupActiveSubtitle(card);
    // The callback below holds copies and no reference to the card, since it runs again whenever
    // the glass tile is rebuilt, long after this method has returned.
    const QString id = card.id;
    const bool isPublic = card.isPublic();
    const bool admin = card.isAdmin();
    const qint64 members = card.membersCount;
    content.trailing = [id, isPublic, admin, members](const VelkoSurfaces &surfaces) -> QWidget * {
        QList<QWidget *> parts;
        auto *icon = materialIconLabel(
            isPublic ? MaterialIcon::publicGlobe : MaterialIcon::lock, 16, surfaces.mutedInk, nullptr);
        icon->setObjectName(QStringLiteral("group-visibility-") + id);
        inkText(icon, surfaces.mutedInk);
        icon->setAccessibleName(UiCopy::t(isPublic ? "groupPublic" : "groupPrivate"));
        parts.append(icon);
        if (admin)
            parts.append(new AdminPill(QStringLiteral("group-admin-") + id, UiCopy::t("groupAdmin"), surfaces.ink));
        auto *count = new QLabel(QString::number(members));
        count->setObjectName(QStringLiteral("group-members-") + id);
        count->setTextFormat(Qt::PlainText);
        count->setFont(pixelFont(count->font(), 13, QFont::Normal));
        inkText(count, surfaces.mutedInk);
        parts.append(count);
        // The strip measures its parts when it is made, so it comes after the fonts and texts are
        // set.
        return new TrailingStrip(parts);
    };
    // The whole card is kept, so openGroup() can hand it on along with the id.
    const GroupCard seed = card;
    QPointer<GroupsTab> self(this);
    content.onTap = [self, seed] {
        if (self)
            runDetached(self->openGroup(seed));
    };
    return new GroupGlassRow(m_api, m_session.accessToken, std::move(content));
}

// The row of an invitation. It sets no onTap, so the row itself opens nothing and the two buttons
// are its only controls.
QWidget *GroupsTab::inviteRow(const GroupCard &card)
{
    GroupRowTile::Content content;
    content.id = card.id;
    content.name = card.name;
    content.coverMediaId = card.coverMediaId;
    content.title = card.name;
    content.subtitle = groupInviteSubtitle(card);
    const QString id = card.id;
    QPointer<GroupsTab> self(this);
    content.trailing = [self, id](const VelkoSurfaces &) -> QWidget * {
        if (!self)
            return nullptr;
        // Worked out anew for each tile. If the theme changes while an answer is under way, the
        // rebuilt buttons start out disabled because the id is still in m_answering.
        const bool enabled = !self->m_request.busy && self->m_session.accessToken
            && !self->m_session.accessToken->isEmpty() && !self->m_answering.contains(id);
        QPushButton *accept = groupsTextButton(QStringLiteral("group-accept-") + id, UiCopy::t("accept"), enabled);
        QPushButton *reject = groupsTextButton(QStringLiteral("group-reject-") + id, UiCopy::t("reject"), enabled);
        connect(accept, &QPushButton::clicked, self, [self, id] {
            if (self)
                runDetached(self->answerInvite(id, true));
        });
        connect(reject, &QPushButton::clicked, self, [self, id] {
            if (self)
                runDetached(self->answerInvite(id, false));
        });
        // No spacing: the 8 px side padding of the buttons already keeps their texts apart.
        return new TrailingStrip({accept, reject}, 0);
    };
    return new GroupGlassRow(m_api, m_session.accessToken, std::move(content));
}

// The row of a request the user has sent. Without trailing or onTap it is for display only and
// stays out of the tab order.
QWidget *GroupsTab::requestRow(const GroupCard &card)
{
    GroupRowTile::Content content;
    content.id = card.id;
    content.name = card.name;
    content.coverMediaId = card.coverMediaId;
    content.title = card.name;
    content.subtitle = UiCopy::t("groupWaiting");
    return new GroupGlassRow(m_api, m_session.accessToken, std::move(content));
}

// Switches both buttons of one invitation. They are looked up by name and not stored, because a
// theme change may have replaced the tile since.
void GroupsTab::setAnswerEnabled(const QString &groupId, bool enabled)
{
    // Enabling is only a wish: a busy overview or a missing token keeps the buttons off.
    const bool allowed = enabled && !m_request.busy && m_session.accessToken && !m_session.accessToken->isEmpty();
    for (const QString &key : {QStringLiteral("group-accept-") + groupId, QStringLiteral("group-reject-") + groupId}) {
        // There may be more than one match for a moment, when a replaced tile still waits for its
        // deletion.
        for (QPushButton *button : findChildren<QPushButton *>(key)) {
            // A disabled button hands its focus to the next one in the chain,
            // another invitation's Accept or a group's row, where the next
            // Space would answer or open it: the focus waits on the overview.
            if (!allowed && button->hasFocus()) {
                m_answerFocus = button;
                setFocus(Qt::OtherFocusReason);
            }
            // Comes after the focus has been moved; the other way round Qt would already have
            // passed it on.
            button->setEnabled(allowed);
        }
    }
    // The focus goes back only if the button still exists, belongs to this invitation and the
    // overview still holds the focus. If the user has moved on in the meantime, it is left where
    // it is.
    if (allowed && m_answerFocus && hasFocus() && m_answerFocus->objectName().endsWith(groupId)) {
        m_answerFocus->setFocus(Qt::OtherFocusReason);
        m_answerFocus.clear();
    }
}

QCoro::Task<void> GroupsTab::createGroup()
{
    if (m_request.busy)
        co_return;
    // Copied: the reload may replace this overview while the sheet is open.
    const std::function<QCoro::Task<void>()> onChanged = m_request.onChanged;
    const QList<BuddyLinkItem> candidates = m_request.acceptedLinks;
    co_await showCreateGroupSheet(candidates, m_api, this, m_session);
    // Runs however the sheet was closed, as its outcome is not looked at here. From the wait on,
    // only local copies are used.
    if (onChanged)
        co_await onChanged();
}

QCoro::Task<void> GroupsTab::openDiscover()
{
    // Looked up before the first wait, while this widget is certain to exist. Without destinations
    // there is nothing to open.
    ShellDestinations *opener = destinations();
    if (m_request.busy || !opener)
        co_return;
    // Copied for the same reason as in createGroup(): the overview may be replaced while the page
    // is open.
    const std::function<QCoro::Task<void>()> onChanged = m_request.onChanged;
    co_await opener->openDiscoverGroups(this, m_api, m_session);
    if (onChanged)
        co_await onChanged();
}

// Takes the card by value, since a reference could be left dangling while the coroutine waits.
// Unlike creating and discovering, opening a group is not held back by busy.
QCoro::Task<void> GroupsTab::openGroup(GroupCard card)
{
    ShellDestinations *opener = destinations();
    if (!opener)
        co_return;
    const std::function<QCoro::Task<void>()> onChanged = m_request.onChanged;
    // Must be copied before the next line moves the card away.
    const QString id = card.id;
    const std::optional<GroupCard> seed = std::move(card);
    co_await opener->openGroupHomePage(this, m_api, m_session, id, seed);
    if (onChanged)
        co_await onChanged();
}

// Sends the answer to an invitation and reloads on success; a failure shows a toast instead. The
// id stays in m_answering from the request to the end of the reload, which keeps both buttons off
// for that time.
QCoro::Task<void> GroupsTab::answerInvite(QString groupId, bool accept)
{
    // The last test stops a second answer to the same invitation, even if its click was delivered
    // before the buttons went off.
    if (m_request.busy || !m_session.accessToken || m_session.accessToken->isEmpty() || m_answering.contains(groupId))
        co_return;
    // One answer per invitation: its two buttons wait for this one.
    m_answering.insert(groupId);
    setAnswerEnabled(groupId, false);
    QPointer<GroupsTab> self(this);
    // Found now, because the overview may be gone when the answer arrives; the toast can then
    // still be shown as long as the host lives.
    QPointer<OverlayHost> host(OverlayHost::of(this));
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const std::function<QCoro::Task<void>()> onChanged = m_request.onChanged;
    std::optional<QString> failure;
    try {
        if (accept)
            co_await api->acceptGroupInvite(token, groupId);
        else
            co_await api->rejectGroupInvite(token, groupId);
    } catch (...) {
        // Turned into text inside the handler, the only place where current_exception() refers to
        // this failure.
        failure = humanizeApiError(std::current_exception());
    }
    if (failure) {
        // The invitation stays as it was, and nothing reloads.
        if (host) {
            Toast toast;
            toast.text = *failure;
            toast.key = QStringLiteral("group-answer-failed");
            host->showToast(std::move(toast));
        }
        // Tested apart from the host, since either of the two may have disappeared during the
        // request.
        if (self) {
            m_answering.remove(groupId);
            setAnswerEnabled(groupId, true);
        }
        co_return;
    }
    // Awaited before the id is released, so the buttons cannot be pressed again while the list is
    // still reloading.
    if (onChanged)
        co_await onChanged();
    // Still here: the reload kept this overview (it failed, or showed the
    // same rows), so the answer may be given again.
    if (self) {
        m_answering.remove(groupId);
        setAnswerEnabled(groupId, true);
    }
}

// Opens the join QR sheet for one group from any widget with destinations above it, and does
// nothing where there are none. Id and session are taken by value because the coroutine outlasts
// the call; api and context are not copied and have to stay alive.
QCoro::Task<void> showGroupQr(HttpKestrovaneApi &api, QWidget *context, QString groupId, Session session)
{
    ShellDestinations *destinations = ShellDestinations::of(context);
    if (!destinations)
        co_return;
    JoinQrRequest request;
    request.intent = QStringLiteral("group");
    request.groupId = std::move(groupId);
    co_await destinations->openJoinQrSheet(context, api, std::move(session), std::move(request));
}
