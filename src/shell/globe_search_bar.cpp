/*
 * Runs the globe's search field and the palette that hangs from it. Typing restarts a debounce
 * timer, the timer starts a remote search, and its answer lands in m_results; with an empty field
 * the recent searches and a discover list take its place. refresh() turns that state into strip
 * and rows and hands them to the panel, which keeps no search state and reports a tap back to
 * choose(). Keys stay with the field: an event filter there moves m_active, an index over tiles
 * first and rows after them. Late answers are dropped by comparing generation and query.
 */
#include "shell/globe_search_bar.h"

#include "api/directory_records.h"
#include "api/http_api.h"
#include "api/media_urls.h"
#include "l10n/ui_copy.h"
#include "map/globe_camera.h"
#include "map/globe_search_palette.h"
#include "map/globe_selection.h"
#include "shell/globe_search.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/country_flag.h"
#include "widgets/icon_button.h"
#include "widgets/network_image_loader.h"
#include "widgets/overlay_host.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// The flag emoji of a two-letter code (regional indicator letters).
QString flagEmoji(const QString &code)
{
    // Each letter is moved by its distance from A: "fr" gives offsets 5 and 17, so U+1F1EB and
    // U+1F1F7. Both lie beyond 16 bits, which is why fromUcs4() is used and the result is four
    // QChars long. A code that is not two letters gives an empty string.
    const QString upper = code.trimmed().toUpper();
    if (upper.size() != 2 || !upper[0].isLetter() || !upper[1].isLetter())
        return {};
    QString emoji;
    for (const QChar c : upper)
        emoji += QString::fromUcs4(std::array<char32_t, 1>{char32_t(0x1F1E6 + (c.unicode() - u'A'))}.data(), 1);
    return emoji;
}

// Gives no address when the hit's photo does not resolve or the result is no valid URL; the
// callers then fall back to a glyph or a flag.
std::optional<QUrl> photoAddress(const GlobeSearchHit &hit)
{
    const std::optional<QString> resolved = resolveRemoteUrl(hit.photoUrl);
    if (!resolved)
        return std::nullopt;
    const QUrl url(*resolved);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The glyph that stands for a hit without a picture: a storefront for a dive
// centre, a city or a globe for a place; nothing for a site (its flag shows).
std::optional<char16_t> hitGlyph(const GlobeSearchHit &hit)
{
    if (hit.kind == u"operator")
        return MaterialIcon::storefront;
    if (hit.isPlace())
        return hit.placeKind && *hit.placeKind == u"city" ? MaterialIcon::locationCity : MaterialIcon::publicGlobe;
    return std::nullopt;
}

// Names a tile's widgets by site id, or by label for a hit that has none.
QString hitKey(const GlobeSearchHit &hit)
{
    return hit.siteId.value_or(hit.label);
}

} // namespace

// A Material glyph painted in a colour: an icon, not a text, so it is no
// label of the text table.
class GlyphIcon : public QWidget
{
public:
    // Mouse events pass through to whatever lies beneath. The colour starts out invalid, so
    // setColor() has to run before the first paint.
    GlyphIcon(char16_t glyph, int px, QWidget *parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_px(px)
    {
        setFixedSize(px, px);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(materialIconFont(m_px));
        painter.setPen(m_color);
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
    }

private:
    char16_t m_glyph;
    int m_px;
    QColor m_color;
};

namespace {

// A picture from an answer's address, loaded once through the shared loader.
// The loader fetches only https (and http to this machine) and never sends
// the account's credentials.
class RemotePicture : public QObject
{
public:
    // A cached image is there at once and nothing is requested. Otherwise the image stays null
    // until the loader answers, so painters must cope with a null image() and are repainted when
    // it changes. The owner is also the parent, so the picture goes away with its widget.
    RemotePicture(QWidget *owner, const std::optional<QUrl> &address)
        : QObject(owner)
    {
        if (!address)
            return;
        m_image = NetworkImageLoader::shared().cached(*address);
        if (!m_image.isNull())
            return;
        // The callback repaints through a guarded pointer, as the answer may arrive when the
        // widget is already going away.
        QPointer<QWidget> widget(owner);
        NetworkImageLoader::shared().load(*address, this, [this, widget](const QImage &image) {
            m_image = image;
            if (widget)
                widget->update();
        });
    }
    const QImage &image() const { return m_image; }

private:
    QImage m_image;
};

// The leading picture of an entry: the photo in a circle of radius 14 (empty
// when it cannot be loaded), else the hit's glyph, else its country's flag.
class HitLeading : public QWidget
{
public:
    HitLeading(const GlobeSearchHit &hit, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(28, 28);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const std::optional<QUrl> address = photoAddress(hit);
        // Having an address decides the form for good: a photo that fails to load leaves the plain
        // circle and does not bring back the glyph or the flag.
        if (address) {
            m_picture = new RemotePicture(this, address);
            return;
        }
        m_glyph = hitGlyph(hit);
        if (!m_glyph) {
            const QString code = hit.countryCode.value_or(QString());
            auto *flag = new CountryFlag(code, flagEmoji(code), 16, this);
            flag->setObjectName(QStringLiteral("search-hit-flag"));
            const QSize size = flag->sizeHint();
            // Centres the flag in the 28-pixel square by hand, since this widget has no layout: a
            // flag 20 wide starts at x = 4.
            flag->setGeometry((28 - size.width()) / 2, (28 - size.height()) / 2, size.width(), size.height());
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_picture) {
            QPainterPath circle;
            circle.addEllipse(QRectF(rect()));
            painter.setClipPath(circle);
            const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
            painter.fillPath(circle, surfaces.chipFill);
            const QImage &image = m_picture->image();
            if (!image.isNull()) {
                // Scales until both sides are covered, then centres, and the circle cuts off the
                // rest. A 100 × 50 photo becomes 56 × 28 and is drawn from x = -14, so its middle
                // half shows.
                const QImage cover = image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                painter.drawImage(QPoint((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover);
            }
            return;
        }
        if (m_glyph) {
            painter.setFont(materialIconFont(18));
            painter.setPen(kTeal);
            painter.drawText(rect(), Qt::AlignCenter, QString(QChar(*m_glyph)));
        }
    }

private:
    RemotePicture *m_picture = nullptr;
    std::optional<char16_t> m_glyph;
};

// A clickable area that reports taps; it never takes the focus, so typing
// stays in the search field.
class Tappable : public QWidget
{
public:
    // An empty onTap makes the area inert: no hand cursor, no hover tint and nothing called on a
    // click. The subclasses rely on this for lists that can be looked at but not chosen from.
    Tappable(std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setFocusPolicy(Qt::NoFocus);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }
    // Set by the panel's setActive(), which also asks for the repaint; changing it alone draws
    // nothing.
    bool active = false;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press of another button resets the flag, so a tap needs the left button both down and
        // up. Accepting the event keeps the press from travelling on to the parent.
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the area cancels the tap, as with an ordinary button.
        const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        if (tap && m_onTap) {
            // The tap may close the palette and delete this row.
            QMetaObject::invokeMethod(QCoreApplication::instance(), m_onTap, Qt::QueuedConnection);
        }
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hover = bool(m_onTap);
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = false;
        update();
    }

    std::function<void()> m_onTap;
    bool m_pressed = false;
    bool m_hover = false;
};

// One entry row: leading picture, title and subtitle.
class HitRow : public Tappable
{
public:
    HitRow(const GlobeSearchHit &hit, std::function<void()> onTap, QWidget *parent)
        : Tappable(std::move(onTap), parent)
    {
        // Built from kind and label, so a place and a site of the same name stay apart.
        setObjectName(QStringLiteral("search-hit-") + hit.kind + u'-' + hit.label);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(16);
        row->addWidget(new HitLeading(hit, this), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new QLabel(searchHitTitle(hit), this);
        m_title->setObjectName(QStringLiteral("search-hit-title"));
        m_title->setFont(pixelFont(font(), 15, QFont::Medium));
        texts->addWidget(m_title);
        const QString subtitle = searchHitSubtitle(hit);
        m_subtitle = new QLabel(subtitle, this);
        m_subtitle->setObjectName(QStringLiteral("search-hit-subtitle"));
        m_subtitle->setFont(pixelFont(font(), 13));
        m_subtitle->setVisible(!subtitle.isEmpty());
        texts->addWidget(m_subtitle);
        row->addLayout(texts, 1);
        // The row is one item for a screen reader: title and subtitle are joined, without a
        // trailing comma when there is no subtitle.
        setAccessibleName(subtitle.isEmpty() ? m_title->text() : m_title->text() + QStringLiteral(", ") + subtitle);
        applyColors();
    }

    // Called once at construction and again from the panel's restyle(), because the right theme is
    // known only when the row sits in the window.
    void applyColors()
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        setTextColor(m_title, surfaces.ink);
        setTextColor(m_subtitle, surfaces.mutedInk);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An idle row paints nothing, so the glass behind it shows through. The active tint is
        // twice as strong as the hover tint and wins when both apply.
        if (!active && !m_hover)
            return;
        QPainter painter(this);
        QColor fill = kTeal;
        fill.setAlphaF(active ? 0.16 : 0.08);
        painter.fillRect(rect(), fill);
    }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};

// One tile of the suggestion strip: a 112 × 72 picture, the title and the
// place line (or the source) in teal.
class SuggestTile : public Tappable
{
public:
    SuggestTile(const GlobeSearchHit &hit, std::function<void()> onTap, QWidget *parent)
        : Tappable(std::move(onTap), parent)
        , m_glyph(hitGlyph(hit))
    {
        setObjectName(QStringLiteral("search-suggest-") + hitKey(hit));
        setFixedWidth(112);
        m_picture = new RemotePicture(this, photoAddress(hit));
        auto *column = new QVBoxLayout(this);
        // The picture is painted, not laid out, so the top margin reserves its 72 pixels plus a
        // gap of 4 above the title.
        column->setContentsMargins(0, 72 + 4, 0, 0);
        column->setSpacing(0);
        m_title = new QLabel(this);
        m_title->setFont(pixelFont(font(), 11, QFont::Bold));
        const QString title = searchHitTitle(hit);
        // The label does not shorten text by itself, so the title is cut to the tile's width here.
        // The accessible name below uses the full title.
        m_title->setText(QFontMetrics(m_title->font()).elidedText(title, Qt::ElideRight, 112));
        column->addWidget(m_title);
        QString line = searchHitPlaceLine(hit);
        if (line.isEmpty())
            line = hit.asMarker().sourceLabel();
        m_place = new QLabel(line, this);
        m_place->setObjectName(QStringLiteral("search-suggest-place-") + hitKey(hit));
        m_place->setFont(pixelFont(font(), 10, QFont::Bold));
        m_place->setWordWrap(true);
        // Room for two lines of the wrapped place text plus 2 pixels; a longer text is cut off
        // there.
        m_place->setMaximumHeight(QFontMetrics(m_place->font()).height() * 2 + 2);
        m_place->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(m_place);
        column->addStretch(1);
        // The flag is made only for a hit without a glyph, even when a photo is expected: it shows
        // until the photo arrives and stays if none does.
        if (!m_glyph) {
            const QString code = hit.countryCode.value_or(QString());
            m_flag = new CountryFlag(code, flagEmoji(code), 16, this);
            const QSize size = m_flag->sizeHint();
            m_flag->setGeometry((112 - size.width()) / 2, (72 - size.height()) / 2, size.width(), size.height());
            m_flag->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        setAccessibleName(title + QStringLiteral(", ") + line);
        setTextColor(m_place, kTeal);
        applyColors();
    }

    void applyColors() { setTextColor(m_title, VelkoSurfaces::target(this).ink); }

protected:
    // Paints from back to front: panel fill, then photo or glyph, then the border, then the hover
    // tint over the whole tile. The photo is clipped to a shape one pixel inside the border, so
    // its corners do not stick out.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        const QRectF box(1, 1, 110, 70);
        QPainterPath inner;
        inner.addRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
        const QImage &image = m_picture->image();
        painter.fillPath(inner, surfaces.panelFill);
        if (!image.isNull()) {
            painter.save();
            painter.setClipPath(inner);
            // Covers the 110 × 70 box and is centred on its middle at (56, 36). A 220 × 210 photo
            // becomes 110 × 105 and is drawn from y = -16.5, so equal parts are lost above and
            // below.
            const QImage cover
                = image.scaled(box.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawImage(
                QPointF(box.center().x() - cover.width() / 2.0, box.center().y() - cover.height() / 2.0), cover);
            // Undoes the clip; otherwise the border and the hover tint below would be cut to the
            // inner shape.
            painter.restore();
        } else if (m_glyph) {
            painter.setFont(materialIconFont(18));
            painter.setPen(kTeal);
            painter.drawText(box, Qt::AlignCenter, QString(QChar(*m_glyph)));
        }
        if (m_flag)
            m_flag->setVisible(image.isNull());
        QColor border = surfaces.mutedInk;
        border.setAlphaF(0.25);
        painter.setPen(active ? QPen(kTeal, 2) : QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 12, 12);
        if (m_hover && !active) {
            QColor hover = kTeal;
            hover.setAlphaF(0.08);
            QPainterPath area;
            area.addRoundedRect(QRectF(rect()), 14, 14);
            painter.fillPath(area, hover);
        }
    }

private:
    std::optional<char16_t> m_glyph;
    RemotePicture *m_picture;
    CountryFlag *m_flag = nullptr;
    QLabel *m_title;
    QLabel *m_place;
};

// The object name is what restyle() looks for when it colours the headers again, so it must stay
// the same in both places.
QLabel *headerLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("search-section-header"));
    QFont font = pixelFont(parent->font(), 11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    label->setFont(font);
    setTextColor(label, VelkoSurfaces::target(parent).mutedInk);
    return label;
}

} // namespace

// The floating panel of the palette: close button, suggestion strip, rows.
// It only draws what the bar hands it; every choice goes back to the bar.
class SearchPalettePanel : public QWidget
{
public:
    explicit SearchPalettePanel(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("search-palette-layer"));
        setFocusPolicy(Qt::NoFocus);
        m_glass = new GlassPanel(16, this);
        m_glass->setObjectName(QStringLiteral("search-palette"));
        m_glass->setRadii(CornerRadii::all(18));
        m_glass->setDenser(0.5);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(m_glass);
        m_column = new QVBoxLayout(m_glass);
        // There is no bottom margin, so a scrolling list runs down to the panel's edge.
        m_column->setContentsMargins(0, 4, 4, 0);
        m_column->setSpacing(0);
        auto *top = new QHBoxLayout;
        top->addStretch(1);
        m_close = new IconButton(MaterialIcon::close, 4, m_glass);
        m_close->setObjectName(QStringLiteral("search-palette-close"));
        // The field must keep the focus while the palette is used, as the arrow keys and Enter are
        // read there. The panel and its scroll areas refuse the focus for the same reason.
        m_close->setFocusPolicy(Qt::NoFocus);
        top->addWidget(m_close);
        m_column->addLayout(top);
        m_body = new QWidget(m_glass);
        m_column->addWidget(m_body, 1);
        new QVBoxLayout(m_body);
        m_body->layout()->setContentsMargins(0, 0, 0, 0);
        m_body->layout()->setSpacing(0);
        retranslate();
    }

    // Callbacks set by the owner. Rows ask for onChoose at the moment of the call, so it may be
    // set after the content has been built.
    std::function<void()> onClose;
    std::function<void(const GlobeSearchHit &)> onChoose;

    // Builds the strip and the rows anew.
    void setContent(
        const QList<GlobeSearchHit> &suggestions, const QList<PaletteRow> &rows, const QString &message, bool tappable)
    {
        // The lists hold plain pointers to widgets inside m_content, so they are emptied before it
        // is deleted; setActive() and restyle() walk them and must find no stale entry.
        m_tiles.clear();
        m_rows.clear();
        m_hits.clear();
        m_strip = nullptr;
        if (m_stripViewport)
            m_stripViewport->removeEventFilter(this);
        m_stripViewport = nullptr;
        m_stripScroll = nullptr;
        m_list = nullptr;
        // Deleted at once rather than later, so the old strip and list never share the layout with
        // the new ones. Taps are queued, so a rebuild they cause does not run inside the mouse
        // handler of a row deleted here.
        delete m_content;
        m_content = new QWidget(m_body);
        m_body->layout()->addWidget(m_content);
        auto *column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_hasRows = !rows.isEmpty();
        // Makes the tap callback for one entry, holding its own copy of the hit. When the palette
        // is not tappable the callback is empty, which turns the entry inert.
        const auto tapFor = [&](const GlobeSearchHit &hit) -> std::function<void()> {
            if (!tappable)
                return {};
            // Runs after the click, when this row may have been rebuilt away.
            return [panel = QPointer<SearchPalettePanel>(this), hit] {
                if (panel && panel->onChoose)
                    panel->onChoose(hit);
            };
        };
        m_rowHits.clear();
        if (!suggestions.isEmpty())
            column->addWidget(buildStrip(suggestions, tapFor));
        if (m_hasRows) {
            auto *scroll = new QScrollArea(m_content);
            scroll->setObjectName(QStringLiteral("search-palette-list"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setFocusPolicy(Qt::NoFocus);
            auto *list = new QWidget;
            auto *rowsColumn = new QVBoxLayout(list);
            rowsColumn->setContentsMargins(0, 6, 0, 6);
            rowsColumn->setSpacing(0);
            for (const PaletteRow &row : rows) {
                // Headers are shown but not counted: only entries go into m_rows and m_rowHits,
                // whose indexes must match each other.
                if (row.isHeader()) {
                    QLabel *header = headerLabel(row.header, list);
                    header->setContentsMargins(16, 8, 16, 4);
                    rowsColumn->addWidget(header);
                    continue;
                }
                auto *entry = new HitRow(*row.hit, tapFor(*row.hit), list);
                rowsColumn->addWidget(entry);
                m_rows.append(entry);
                m_rowHits.append(*row.hit);
            }
            rowsColumn->addStretch(1);
            scroll->setWidget(list);
            // QScrollArea::setWidget() turns the widget's background filling on, so this has to
            // come after it for the glass to show through.
            list->setAutoFillBackground(false);
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
            column->addWidget(scroll, 1);
            // Kept so that setActive() can scroll a chosen row into view.
            m_list = scroll;
        } else if (suggestions.isEmpty()) {
            auto *label = new QLabel(message, m_content);
            label->setObjectName(QStringLiteral("search-palette-message"));
            label->setContentsMargins(16, 16, 16, 16);
            label->setWordWrap(true);
            setTextColor(label, VelkoSurfaces::target(this).mutedInk);
            column->addWidget(label);
        }
        restyle();
        updateGeometry();
    }

    // Marks the entry at index of the actionable list (strip, then rows).
    // reveal scrolls the entry into view (the arrow keys); a rebuilt list
    // starts at its beginning instead.
    void setActive(int index, bool reveal = false)
    {
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            m_tiles[i]->active = i == index;
            m_tiles[i]->update();
        }
        // A row shows as chosen when the first entry of the same search (a
        // strip tile of the same site, say) is the active one.
        const QList<GlobeSearchHit> actionable = m_hits + m_rowHits;
        const auto firstOf = [&](const GlobeSearchHit &hit) {
            for (qsizetype j = 0; j < actionable.size(); ++j) {
                if (isSameSearch(actionable[j], hit))
                    return j;
            }
            return qsizetype(-1);
        };
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const bool active = firstOf(m_rowHits[i]) == index;
            m_rows[i]->active = active;
            m_rows[i]->update();
            // The margin of 8 leaves a little of the neighbouring row in sight. Without reveal the
            // list does not move, so a refresh does not jump to the chosen row.
            if (active && reveal && m_list)
                m_list->ensureWidgetVisible(m_rows[i], 0, 8);
        }
        if (reveal && index >= 0 && index < m_tiles.size() && m_stripScroll)
            m_stripScroll->ensureWidgetVisible(m_tiles[index], 8, 0);
    }

    // Rows scroll, so a list claims the full height allowed; a strip or a message alone takes just
    // what it needs, up to the same limit.
    QSize sizeHint() const override
    {
        const int limit = maxHeight();
        if (m_hasRows)
            return {360, limit};
        const int content = m_column->sizeHint().height();
        return {360, std::min(content, limit)};
    }
    // Reports no minimum, so the panel can be made smaller than its contents ask for.
    QSize minimumSizeHint() const override { return {0, 0}; }

    int maxHeight() const
    {
        const int screen = window() ? window()->height() : 800;
        // About half of the window, within bounds: 900 pixels give 468, a window of 400 is raised
        // from 208 to 240, and one of 1080 is held at 520.
        return std::clamp(int(screen * 0.52), 240, 520);
    }

    void retranslate()
    {
        m_close->setToolTip(UiCopy::t("close"));
        m_close->setAccessibleName(UiCopy::t("close"));
    }

    IconButton *closeButton() const { return m_close; }

    // Rows are built before the panel is on the window's overlay layer, where
    // no theme can be found yet: their colours are set again once it is, and
    // on every change of theme.
    void restyle()
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
        for (HitRow *row : std::as_const(m_rows))
            row->applyColors();
        for (SuggestTile *tile : std::as_const(m_tiles))
            tile->applyColors();
        // Headers and the message are not kept in members, so they are found by object name.
        for (QLabel *label : findChildren<QLabel *>(QStringLiteral("search-section-header")))
            setTextColor(label, surfaces.mutedInk);
        if (auto *message = findChild<QLabel *>(QStringLiteral("search-palette-message")))
            setTextColor(message, surfaces.mutedInk);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        restyle();
        QWidget::showEvent(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A wheel over the strip scrolls it sideways, whichever way the wheel turns.
        if (m_stripViewport && watched == m_stripViewport && m_stripScroll && event->type() == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            const QPoint angle = wheel->angleDelta();
            const QPoint pixels = wheel->pixelDelta();
            // Pixel deltas, as touchpads send them, come before wheel steps, and a sideways
            // movement comes before an up-and-down one.
            int delta = !pixels.isNull() ? (pixels.x() != 0 ? pixels.x() : pixels.y())
                                         : (angle.x() != 0 ? angle.x() : angle.y());
            if (delta != 0) {
                QScrollBar *bar = m_stripScroll->horizontalScrollBar();
                // A positive delta moves towards the start: one notch of 120 takes the bar from
                // 300 to 180. setValue() keeps the result within the bar's range. Returning true
                // below stops the viewport from handling the same wheel event again.
                bar->setValue(bar->value() - delta);
                wheel->accept();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        // Strip and message texts come from the bar, which sends new content on a language change;
        // the panel itself only renews its close button.
        if (event->type() == QEvent::PaletteChange)
            restyle();
        QWidget::changeEvent(event);
    }

private:
    // Fills m_tiles and m_hits side by side, one hit per tile in the same order, which setActive()
    // depends on.
    QWidget *buildStrip(const QList<GlobeSearchHit> &suggestions,
        const std::function<std::function<void()>(const GlobeSearchHit &)> &tapFor)
    {
        m_strip = new QWidget(m_content);
        m_strip->setObjectName(QStringLiteral("search-suggest-strip"));
        auto *column = new QVBoxLayout(m_strip);
        column->setContentsMargins(12, 0, 12, 8);
        column->setSpacing(8);
        QLabel *header = headerLabel(UiCopy::t("searchSuggestions"), m_strip);
        header->setContentsMargins(4, 0, 0, 0);
        column->addWidget(header);
        m_stripScroll = new QScrollArea(m_strip);
        m_stripScroll->setObjectName(QStringLiteral("search-suggest-scroll"));
        m_stripScroll->setFrameShape(QFrame::NoFrame);
        m_stripScroll->setFocusPolicy(Qt::NoFocus);
        // The bar is always shown, so the fixed height set below can count on it whether or not
        // the tiles overflow.
        m_stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_stripScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        auto *row = new QWidget;
        auto *tiles = new QHBoxLayout(row);
        tiles->setContentsMargins(0, 0, 0, 10);
        tiles->setSpacing(8);
        for (const GlobeSearchHit &hit : suggestions) {
            auto *tile = new SuggestTile(hit, tapFor(hit), row);
            tile->setFixedHeight(138);
            tiles->addWidget(tile);
            m_tiles.append(tile);
            m_hits.append(hit);
        }
        tiles->addStretch(1);
        m_stripScroll->setWidget(row);
        row->setAutoFillBackground(false);
        m_stripScroll->viewport()->setAutoFillBackground(false);
        // A tile's 138 plus the row's bottom margin of 10 make 148; the scroll bar's own height is
        // added so that it does not cover the tiles.
        m_stripScroll->setFixedHeight(148 + m_stripScroll->horizontalScrollBar()->sizeHint().height());
        m_stripViewport = m_stripScroll->viewport();
        // Wheel events arrive at the viewport, not at the scroll area, so the filter sits there.
        // setContent() removes it before the strip is deleted.
        m_stripViewport->installEventFilter(this);
        column->addWidget(m_stripScroll);
        return m_strip;
    }

    // The glass, the column, the close button and the body live as long as the panel. The guarded
    // pointers below belong to the replaceable content and are set anew by each setContent().
    GlassPanel *m_glass;
    QVBoxLayout *m_column;
    IconButton *m_close;
    QWidget *m_body;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_strip;
    QPointer<QScrollArea> m_stripScroll;
    QPointer<QWidget> m_stripViewport;
    QPointer<QScrollArea> m_list;
    QList<SuggestTile *> m_tiles;
    QList<HitRow *> m_rows;
    QList<GlobeSearchHit> m_hits; // the strip's
    QList<GlobeSearchHit> m_rowHits;
    bool m_hasRows = false;
};

GlobeSearchBar::GlobeSearchBar(HttpKestrovaneApi &api, Session session, GlobeSelectionController *selection,
    GlobeSearchController *search, QWidget *parent)
    : GlassPanel(16, parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_selection(selection)
    , m_search(search)
    , m_icon(new GlyphIcon(MaterialIcon::search, 18, this))
    , m_field(new QLineEdit(this))
    , m_busyRing(new BusySpinner(18, 2, kTeal, this))
    , m_shortcut(new QLabel(this))
    , m_debounce(new QTimer(this))
{
    setObjectName(QStringLiteral("search-open"));
    setRadii(CornerRadii::all(28));
    setMinimumHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    m_icon->setObjectName(QStringLiteral("search-icon"));
    row->addWidget(m_icon);
    row->addSpacing(8);
    m_field->setObjectName(QStringLiteral("search-field"));
    m_field->setFrame(false);
    m_field->setFont(pixelFont(font(), 14));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(m_field, 1);
    m_busyRing->setObjectName(QStringLiteral("search-busy"));
    m_busyRing->setPeriod(900);
    m_busyRing->hide();
    row->addWidget(m_busyRing);
    m_shortcut->setObjectName(QStringLiteral("search-shortcut-hint"));
    m_shortcut->setFont(pixelFont(font(), 12, QFont::DemiBold));
    row->addWidget(m_shortcut);
    // Giving the bar the focus puts the cursor in the field.
    setFocusProxy(m_field);

    m_debounce->setObjectName(QStringLiteral("search-debounce"));
    m_debounce->setSingleShot(true);
    // Each keystroke restarts the wait. Keys at 0, 100 and 200 ms lead to one search, at about 420
    // ms, for the last text.
    m_debounce->setInterval(220);
    connect(m_debounce, &QTimer::timeout, this, [this] { searchRemote(m_pendingQuery); });
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        // A new text means a new list, so the choice returns to the first entry before onQuery()
        // redraws.
        m_active = 0;
        onQuery();
    });
    m_field->installEventFilter(this);

    // Read before the final refresh(), which already counts these entries.
    m_recent = loadRecentSearches();
    bindSearch();
    retranslate();
    applyColors();
    refresh();
}

// The panel sits on the overlay layer, not under the bar, so it has to be closed explicitly; its
// callbacks point back to this object. unbind() leaves the handle alone if another owner has bound
// it since.
GlobeSearchBar::~GlobeSearchBar()
{
    if (m_search)
        m_search->unbind(this);
    if (m_panel)
        OverlayHost::close(m_panel);
}

// Runs at construction and again on every show, because hiding gives the binding up. Binding twice
// merely replaces the callback.
void GlobeSearchBar::bindSearch()
{
    if (!m_search)
        return;
    m_search->bind(this, [this] {
        // Log mode shows no bar, so Ctrl+K opens nothing there.
        if (isVisibleTo(window()))
            open();
    });
}

void GlobeSearchBar::setSession(Session session)
{
    m_session = std::move(session);
}

bool GlobeSearchBar::isOpen() const
{
    return bool(m_panel);
}

QString GlobeSearchBar::trimmedQuery() const
{
    return m_field->text().trimmed();
}

// Picks the source for the whole palette. Without a selection controller nothing could be chosen,
// so the list is empty; a typed query shows its results alone; an empty field shows the recent
// searches before the discover list.
QList<GlobeSearchHit> GlobeSearchBar::hits() const
{
    if (!m_selection)
        return {};
    if (!trimmedQuery().isEmpty())
        return m_results;
    return m_recent + m_discover;
}

// m_busy covers a typed search from the first keystroke, debounce included. Loading the discover
// list counts only while there is nothing to show: reloading a filled list goes unseen.
bool GlobeSearchBar::busy() const
{
    if (m_busy)
        return true;
    return trimmedQuery().isEmpty() && m_discoverLoading && m_discover.isEmpty();
}

// Builds the list from the same helpers as refresh(), so m_active means the same entry for the
// keys as on the screen. It is computed on each call and not stored.
QList<GlobeSearchHit> GlobeSearchBar::actionable() const
{
    const QList<GlobeSearchHit> all = hits();
    const QList<PaletteRow> rows = trimmedQuery().isEmpty() ? discoverRows(all) : paletteRows(all);
    return actionableHits(suggestionHits(all), rows);
}

// The ring and the shortcut hint share the right end: the ring wins, and the hint also goes once
// the field has the focus.
void GlobeSearchBar::updateEndMark()
{
    const bool isBusy = busy();
    m_busyRing->setVisible(isBusy);
    m_shortcut->setVisible(!isBusy && !m_field->hasFocus());
}

// The one way from state to screen: whatever changes the query, the results or the lists ends
// here. It may be called at any time, also with the palette closed.
void GlobeSearchBar::refresh()
{
    updateEndMark();
    const bool isBusy = busy();
    const QList<GlobeSearchHit> all = hits();
    const bool typed = !trimmedQuery().isEmpty();
    const QList<PaletteRow> rows = typed ? paletteRows(all) : discoverRows(all);
    const QList<GlobeSearchHit> suggestions = suggestionHits(all);
    // Counts tiles and entries but not headers, the same things m_active runs over. An index
    // beyond a shortened list goes back to 0, and this happens even while no panel is open.
    const qsizetype count = suggestions.size()
        + std::count_if(rows.begin(), rows.end(), [](const PaletteRow &r) { return !r.isHeader(); });
    if (m_active >= count)
        m_active = 0;
    if (!m_panel)
        return;
    // Shown by the panel only when there are neither suggestions nor rows. A typed query tells
    // searching from nothing found; an empty field shows the prompt.
    QString message;
    if (typed)
        message = UiCopy::t(isBusy ? "searchingEllipsisShort" : "noSites");
    else
        message = UiCopy::t("searchDiveLocation");
    m_panel->setContent(suggestions, rows, message, bool(m_selection));
    m_panel->setActive(m_active);
}

// Called on every change of the text. Blanks alone count as an empty field.
void GlobeSearchBar::onQuery()
{
    m_debounce->stop();
    const QString query = trimmedQuery();
    if (!query.isEmpty()) {
        // Set before the timer fires, so the palette says it is searching during the debounce and
        // does not claim that nothing was found.
        m_busy = true;
        m_pendingQuery = query;
        m_debounce->start();
        refresh();
        return;
    }
    // A search still under way finds another generation on return and drops its answer, which
    // would otherwise fill the results of an emptied field.
    ++m_generation;
    m_results.clear();
    m_busy = false;
    refresh();
    loadDiscover();
}

QCoro::Task<void> GlobeSearchBar::searchRemote(QString query)
{
    QPointer<GlobeSearchBar> self(this);
    // Each search takes the next number. If search 4 returns after search 5 has started, 4 is not
    // equal to m_generation and its answer is ignored.
    const int generation = ++m_generation;
    const std::optional<QString> token = m_session.accessToken;
    // Without a token no request is made, but the busy mark set by onQuery() must still be taken
    // back or the ring would keep turning.
    if (!token || token->isEmpty()) {
        m_busy = false;
        refresh();
        co_return;
    }
    QStringList layers = m_selection ? m_selection->activeLayers() : QStringList();
    // No active layer, or no controller to ask, means searching all three layers named here.
    if (layers.isEmpty())
        layers = {QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};
    std::optional<double> latitude;
    std::optional<double> longitude;
    if (m_selection && m_selection->home()) {
        latitude = m_selection->home()->latitude;
        longitude = m_selection->home()->longitude;
    }
    HttpKestrovaneApi *api = &m_api;
    // Both requests are on their way before either is awaited.
    QCoro::Task<GlobeSearchResult> globe = api->searchGlobe(*token, layers, query);
    QCoro::Task<DirectoryListResult> directory = api->directorySearch(*token, latitude, longitude, query);
    std::optional<GlobeSearchResult> found;
    try {
        found = co_await std::move(globe);
    } catch (...) {
        found.reset();
    }
    DirectoryListResult centres;
    try {
        // Awaited after the globe's answer, so results appear once the slower of the two is in. A
        // failed directory search merely adds no dive centres, while a failed globe search empties
        // the results.
        centres = co_await std::move(directory);
    } catch (...) {
        centres = DirectoryListResult::empty();
    }
    // The bar may have been deleted during the waits, so self is tested before any member is read.
    if (!self || generation != m_generation)
        co_return;
    if (!found) {
        m_results.clear();
        m_busy = false;
        refresh();
        co_return;
    }
    if (trimmedQuery() != query)
        co_return; // the newer query's own search owns the busy mark
    QList<GlobeSearchHit> results;
    if (centres.showsItems()) {
        for (const DirectoryHit &centre : std::as_const(centres.items))
            results.append(centre.asSearchHit());
    }
    // Dive centres stand before the globe's hits: 2 centres and 5 hits give a list of 7 with the
    // centres first.
    results.append(found->items);
    m_results = std::move(results);
    m_busy = false;
    refresh();
}

QCoro::Task<void> GlobeSearchBar::loadDiscover()
{
    QPointer<GlobeSearchBar> self(this);
    const std::optional<QString> token = m_session.accessToken;
    // One discover request at a time: a call made while another is running returns, and the
    // running one delivers for both.
    if (!token || token->isEmpty() || m_discoverLoading)
        co_return;
    m_discoverLoading = true;
    // With a filled list nothing visible changes, so the redraw that shows the busy ring is needed
    // only for an empty one.
    if (m_discover.isEmpty())
        refresh();
    // Suggestions are sought around the user's home if the controller knows one, else around the
    // default centre. The query text is empty.
    const LatLng centre = m_selection && m_selection->home() ? *m_selection->home() : defaultGlobeHome;
    QStringList layers = m_selection ? m_selection->activeLayers() : QStringList();
    if (layers.isEmpty())
        layers = {QStringLiteral("own"), QStringLiteral("external"), QStringLiteral("other")};
    HttpKestrovaneApi *api = &m_api;
    std::optional<GlobeSearchResult> found;
    try {
        QCoro::Task<GlobeSearchResult> search
            = api->searchGlobe(*token, layers, QString(), centre.latitude, centre.longitude);
        found = co_await std::move(search);
    } catch (...) {
        found.reset();
    }
    if (!self)
        co_return;
    // If the user began typing meanwhile the answer is dropped, and the next time the field is
    // empty the list is requested again. A failed request leaves the list empty.
    if (trimmedQuery().isEmpty())
        m_discover = found ? found->items : QList<GlobeSearchHit>();
    m_discoverLoading = false;
    refresh();
}

// Reached from the shortcut, a click in the field and the field gaining focus. An open palette is
// kept and just refreshed. Without an overlay host there is nowhere to show it and nothing
// happens.
void GlobeSearchBar::open()
{
    if (!m_panel) {
        OverlayHost *host = OverlayHost::of(this);
        if (!host)
            return;
        auto *panel = new SearchPalettePanel;
        panel->onClose = [this] { close(); };
        panel->onChoose = [this](const GlobeSearchHit &hit) { choose(hit); };
        connect(panel->closeButton(), &QAbstractButton::clicked, this, [this] { close(); });
        m_panel = panel;
        // Covers a palette closed by the overlay layer itself, not through close(). The panel is
        // the connection's context, so the handler disappears along with it.
        connect(host, &OverlayHost::overlayClosed, panel, [this, panel](QWidget *content) {
            if (content == panel && m_panel == panel) {
                m_panel = nullptr;
                refresh();
            }
        });
        // Fills the panel before it is shown, so the host sees its real size from the start.
        refresh();
        host->show(panel, OverlayOptions::anchored(this, 8));
    }
    if (!m_field->hasFocus())
        m_field->setFocus(Qt::OtherFocusReason);
    refresh();
    if (trimmedQuery().isEmpty())
        loadDiscover();
}

// Closes the palette and gives up the focus; the text stays unless clearQuery is set. It also
// works without an open palette.
void GlobeSearchBar::close(bool clearQuery)
{
    m_closing = true;
    if (m_panel) {
        QWidget *panel = m_panel;
        // Forgotten before the overlay is closed: the overlayClosed handler then sees a different
        // pointer and does nothing, and the refreshes below do not rebuild a panel that is going
        // away.
        m_panel = nullptr;
        OverlayHost::close(panel);
    }
    if (clearQuery)
        m_field->clear();
    if (m_field->hasFocus())
        m_field->clearFocus();
    m_closing = false;
    refresh();
}

void GlobeSearchBar::onFocusIn()
{
    // m_closing keeps a focus change during close() from opening the palette again.
    if (!m_closing && !isOpen())
        open();
    updateEndMark();
}

void GlobeSearchBar::moveActive(int step)
{
    const qsizetype count = actionable().size();
    if (count == 0)
        return;
    // Adding count before the remainder keeps a step back from going negative. With 5 entries, up
    // from 0 gives (0 - 1 + 5) % 5 = 4, and down from 4 gives 0.
    m_active = int((m_active + step + count) % count);
    if (m_panel)
        m_panel->setActive(m_active, true);
}

void GlobeSearchBar::chooseActive()
{
    if (!m_selection)
        return;
    const QList<GlobeSearchHit> list = actionable();
    if (list.isEmpty())
        return;
    // The list is computed afresh and may be shorter than when m_active was set, so the index is
    // limited to its last entry.
    choose(list.value(std::clamp(m_active, 0, int(list.size()) - 1)));
}

// Turns a hit into a globe selection and a camera move, by kind, then closes the palette with an
// empty field. Both callers pass a hit of their own, a tap's copy or a temporary, so it survives
// the rebuild that rememberRecent() sets off.
void GlobeSearchBar::choose(const GlobeSearchHit &hit)
{
    GlobeSelectionController *selection = m_selection;
    if (!selection)
        return;
    rememberRecent(hit);
    if (hit.kind == u"operator") {
        // A dive centre is selected as a region of city size at its position, with no sites and no
        // bounds, and the camera treats it as a city too.
        selection->select(RegionSelection{.countryCode = hit.countryCode.value_or(QString()),
            .position = hit.position,
            .label = hit.label,
            .placeKind = QStringLiteral("city"),
            .siteCount = 0,
            .bbox = std::nullopt,
            .previewMarkers = {}});
        selection->requestCamera(cameraForSearchHit(hit.bbox, hit.position, QStringLiteral("city")));
    } else if (hit.isPlace()) {
        QList<GlobeMarker> markers;
        for (const GlobeSearchHit &site : hit.preview)
            markers.append(site.asMarker());
        // A place brings its preview sites along as markers. An empty bounding box becomes nullopt
        // here, so the selection can tell it from a real one; the camera call gets the raw value.
        selection->select(RegionSelection{.countryCode = hit.countryCode.value_or(QString()),
            .position = hit.position,
            .label = searchHitTitle(hit),
            .placeKind = hit.placeKind.value_or(QStringLiteral("region")),
            .siteCount = hit.siteCount,
            .bbox = hit.bbox.isEmpty() ? std::nullopt : std::optional<QString>(hit.bbox),
            .previewMarkers = markers});
        selection->requestCamera(cameraForSearchHit(hit.bbox, hit.position, hit.placeKind));
    } else {
        GlobeMarker marker = hit.asMarker();
        // The globe's own marker carries what the search copy lacks (the last dive).
        for (const GlobeMarker &shown : selection->worldMarkers()) {
            if (shown->siteId == marker->siteId) {
                marker = shown;
                break;
            }
        }
        // A site is highlighted as well as selected. The camera goes to the marker's position,
        // which is the globe's own if the site was found among the world markers.
        selection->highlightSite(marker->siteId);
        selection->select(SiteSelection::fromMarker(marker));
        selection->requestCamera(cameraForSearchHit(hit.bbox, marker->position, QStringLiteral("site")));
    }
    close(true);
}

void GlobeSearchBar::rememberRecent(const GlobeSearchHit &hit)
{
    // Stored at once, so the list is kept even if the application ends right after. The redraw
    // matters when the field is empty, as recent searches are on view then.
    m_recent = withRecentSearch(m_recent, hit);
    storeRecentSearches(m_recent);
    refresh();
}

// Watches the field without subclassing it. Events not claimed here go on to the base class, so
// typing and cursor movement work as usual.
bool GlobeSearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn) {
            // After the field's own handling, so it shows its cursor first.
            QTimer::singleShot(0, this, [this] {
                // Asked again because the focus may have moved on before the timer ran.
                if (m_field->hasFocus())
                    onFocusIn();
            });
        } else if (type == QEvent::FocusOut) {
            // Losing the focus changes only the end mark here; the palette stays open.
            updateEndMark();
        } else if (type == QEvent::MouseButtonPress) {
            // A click in a field that already has the focus brings no new focus event, so a
            // palette closed before would otherwise stay closed.
            if (!isOpen())
                open();
        } else if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The keypad flag is ignored so that Enter on the number pad counts. With Shift, Ctrl
            // or Alt held the key is left to the field and the shortcuts.
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            const int k = key->key();
            const bool ours = plain
                && (k == Qt::Key_Escape || k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Return
                    || k == Qt::Key_Enter);
            if (ours) {
                // Claimed before the shell's Escape (which clears the globe
                // selection) or any other shortcut sees the key.
                key->accept();
                // Qt first asks with ShortcutOverride whether the key is wanted, and after
                // acceptance sends it as a KeyPress. Acting on the second alone makes one press
                // move one step.
                if (type == QEvent::ShortcutOverride)
                    return true;
                if (k == Qt::Key_Escape)
                    close();
                else if (k == Qt::Key_Down)
                    moveActive(1);
                else if (k == Qt::Key_Up)
                    moveActive(-1);
                else
                    chooseActive();
                return true;
            }
        }
    }
    return GlassPanel::eventFilter(watched, event);
}

void GlobeSearchBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Section headers and the message are translated when the content is built, so the palette
        // has to be filled again.
        refresh();
    }
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    GlassPanel::changeEvent(event);
}

void GlobeSearchBar::hideEvent(QHideEvent *event)
{
    // A palette without its bar would hang over nothing.
    if (isOpen())
        close();
    if (m_search)
        m_search->unbind(this);
    GlassPanel::hideEvent(event);
}

void GlobeSearchBar::showEvent(QShowEvent *event)
{
    bindSearch();
    // The theme may have changed while the bar was hidden, or was not yet known at construction.
    applyColors();
    GlassPanel::showEvent(event);
}

void GlobeSearchBar::retranslate()
{
    m_field->setPlaceholderText(UiCopy::t("searchCityHint"));
    m_field->setAccessibleName(UiCopy::t("searchCityHint"));
    m_shortcut->setText(UiCopy::t("searchShortcutHint"));
    // The ring has no text of its own, so its accessible name tells what it means.
    m_busyRing->setAccessibleName(UiCopy::t("searchingEllipsisShort"));
    setAccessibleName(UiCopy::t("search"));
}

void GlobeSearchBar::applyColors()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_icon->setColor(surfaces.mutedInk);
    setTextColor(m_shortcut, surfaces.mutedInk);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, surfaces.ink);
    palette.setColor(QPalette::PlaceholderText, surfaces.mutedInk);
    // The field is drawn on the glass of the bar, so its own background has to be transparent.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    // A style sheet's text colour wins over the palette's, so the ink goes there too.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(surfaces.ink.name(QColor::HexArgb)));
}
