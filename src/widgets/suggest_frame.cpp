/*
 * Paints the suggestion rows and runs the floating label, the focus and the drop-down list of a
 * text field. The input keeps the keyboard focus throughout, and eventFilter() turns its focus and
 * key events into opening, a delayed closing and a moving highlight. Opening, closing and new
 * content all end in refresh(), which throws the old rows away and has the subclass add new ones
 * through addRow() and addSection(). Row indices and the highlight therefore hold only until the
 * next refresh().
 */
#include "widgets/suggest_frame.h"

#include "data/checked_round.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// ---- Row -----------------------------------------------------------------------

SuggestRow::SuggestRow(const QString &key, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(key);
    // Rows never take the keyboard focus: arrows and Return must keep reaching the input, whose
    // event filter moves the highlight.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SuggestRow::setTitle(const QString &title)
{
    m_title = title;
    updateAccessibleText();
    update();
}

void SuggestRow::setSubtitle(const std::optional<QString> &subtitle)
{
    // An empty subtitle counts as none, so the row keeps the one-line layout and its lower height.
    m_subtitle = subtitle && !subtitle->isEmpty() ? subtitle : std::nullopt;
    updateAccessibleText();
    // The height hint depends on the subtitle, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void SuggestRow::setTrailing(const QString &trailing)
{
    m_trailing = trailing;
    updateAccessibleText();
    update();
}

void SuggestRow::setLeadingGlyph(std::optional<char16_t> glyph)
{
    m_glyph = glyph;
    update();
}

void SuggestRow::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    update();
}

void SuggestRow::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void SuggestRow::updateAccessibleText()
{
    setAccessibleName(m_title);
    QStringList more;
    if (m_subtitle)
        more << *m_subtitle;
    if (!m_trailing.isEmpty())
        more << m_trailing;
    // The painted texts are not readable to assistive tools, so they are repeated here: a subtitle
    // "Egypt" and a trailing "Trip" give "Egypt, Trip".
    setAccessibleDescription(more.join(QStringLiteral(", ")));
}

QSize SuggestRow::sizeHint() const
{
    // The vertical size policy is fixed, so this is the row's real height. The two text lines
    // painted with a subtitle end at 27 + 18 = 45, inside the 52.
    return {200, m_subtitle ? 52 : 40};
}

void SuggestRow::enterEvent(QEnterEvent *event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void SuggestRow::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

void SuggestRow::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tint lies under the hover and press layer, so a tinted row still shows its state.
    if (m_tint)
        painter.fillRect(rect(), *m_tint);
    if (m_highlighted || underMouse() || isDown()) {
        QColor layer = surfaces.ink;
        // A press outweighs hover and highlight, which share the weaker shade; the bar below is
        // what tells a highlighted row from a hovered one.
        layer.setAlphaF(isDown() ? 0.12 : 0.08);
        painter.fillRect(rect(), layer);
    }
    if (m_highlighted) {
        painter.fillRect(QRect(0, 4, 3, height() - 8), kTeal);
    }

    // left and right close in on the space for the title: a glyph moves left from 16 to 56, and
    // the trailing text moves right inwards by its width and a gap of 12.
    int left = 16;
    if (m_glyph) {
        painter.setPen(kTeal);
        painter.setFont(materialIconFont(22));
        painter.drawText(QRect(left, 0, 24, height()), Qt::AlignCenter, QString(QChar(*m_glyph)));
        left += 24 + 16;
    }
    int right = width() - 16;
    if (!m_trailing.isEmpty()) {
        QFont small = font();
        small.setPixelSize(11);
        painter.setFont(small);
        const QFontMetrics metrics(small);
        // The whole text's width rounded up: elidedText measures in fractions
        // of a pixel and cuts a text given its rounded-down width.
        const int fullWidth = clampedRound<int>(std::ceil(QFontMetricsF(small).horizontalAdvance(m_trailing))) + 1;
        // The trailing text gets at most a third of the row, so a long one cannot push the title
        // out: in a row 300 wide it is elided at 100.
        const int trailingWidth = std::min(fullWidth, width() / 3);
        painter.setPen(surfaces.mutedInk);
        painter.drawText(QRect(right - trailingWidth, 0, trailingWidth, height()), Qt::AlignVCenter | Qt::AlignRight,
            metrics.elidedText(m_trailing, Qt::ElideRight, trailingWidth));
        right -= trailingWidth + 12;
    }
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    const QFontMetrics titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(surfaces.ink);
    // In a very narrow row left can pass right; the width then stays at 0 instead of going
    // negative.
    const int textWidth = std::max(0, right - left);
    if (m_subtitle) {
        QFont subFont = font();
        subFont.setPixelSize(12);
        const QFontMetrics subMetrics(subFont);
        painter.drawText(QRect(left, 7, textWidth, 20), Qt::AlignVCenter | Qt::AlignLeft,
            titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
        painter.setFont(subFont);
        painter.setPen(surfaces.mutedInk);
        painter.drawText(QRect(left, 27, textWidth, 18), Qt::AlignVCenter | Qt::AlignLeft,
            subMetrics.elidedText(*m_subtitle, Qt::ElideRight, textWidth));
    } else {
        painter.drawText(QRect(left, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
            titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    }
}

// ---- Frame -----------------------------------------------------------------------

SuggestFieldFrame::SuggestFieldFrame(
    const QString &fieldKey, char16_t icon, const QString &label, bool scrolling, QWidget *parent)
    : QWidget(parent)
    , m_focusTimer(new QTimer(this))
    , m_label(label)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(4);

    m_fieldPanel = new GlassPanel(12, this);
    m_fieldPanel->setRadii(CornerRadii::all(16));
    m_fieldPanel->setPadding(QMargins(12, 8, 12, 8));
    auto *row = new QHBoxLayout(m_fieldPanel);
    row->setSpacing(12);
    m_icon = new QLabel(QString(QChar(icon)), m_fieldPanel);
    m_icon->setFont(materialIconFont(22));
    m_icon->setStyleSheet(QStringLiteral("color: #14B8A6;"));
    row->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_caption = new QLabel(label, m_fieldPanel);
    QFont captionFont = m_caption->font();
    captionFont.setPixelSize(11);
    m_caption->setFont(captionFont);
    texts->addWidget(m_caption);
    m_input = new QLineEdit(m_fieldPanel);
    m_input->setObjectName(fieldKey);
    m_input->setFrame(false);
    m_input->setAccessibleName(label);
    m_input->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 2px 0; }"));
    QFont inputFont = m_input->font();
    inputFont.setPixelSize(15);
    m_input->setFont(inputFont);
    texts->addWidget(m_input);
    row->addLayout(texts, 1);
    m_trailingSlot = new QWidget(m_fieldPanel);
    auto *trailing = new QHBoxLayout(m_trailingSlot);
    trailing->setContentsMargins(0, 0, 0, 0);
    // Hidden until it holds something, so that an empty slot takes no spacing in the row.
    m_trailingSlot->hide();
    row->addWidget(m_trailingSlot);
    column->addWidget(m_fieldPanel);

    m_listPanel = new GlassPanel(12, this);
    m_listPanel->setRadii(CornerRadii::all(16));
    m_listPanel->setPadding(QMargins(0, 4, 0, 4));
    auto *listLayout = new QVBoxLayout(m_listPanel);
    // Created without a parent; both branches below give it one, the scroll area by taking it over
    // in setWidget().
    m_listBody = new QWidget;
    m_listColumn = new QVBoxLayout(m_listBody);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    if (scrolling) {
        m_scroll = new QScrollArea(m_listPanel);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The glass panel shows through: neither the viewport nor the list paints a base.
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
        m_listBody->setAutoFillBackground(false);
        m_scroll->setWidget(m_listBody);
        listLayout->addWidget(m_scroll);
    } else {
        m_listBody->setParent(m_listPanel);
        listLayout->addWidget(m_listBody);
    }
    m_listPanel->hide();
    column->addWidget(m_listPanel);

    m_focusTimer->setSingleShot(true);
    m_focusTimer->setInterval(focusLossDelayMs);
    // Closing waits out the delay after a focus loss and is dropped if the input has the focus
    // again by then. The list closes first, so focusLostClosed() runs with the list already
    // hidden.
    connect(m_focusTimer, &QTimer::timeout, this, [this] {
        if (m_input->hasFocus())
            return;
        setOpen(false);
        focusLostClosed();
    });
    // Whether the label floats depends on the text being empty, so text set from code has to
    // update it too.
    connect(m_input, &QLineEdit::textChanged, this, [this] { applyColours(); });
    m_input->installEventFilter(this);
    // A press anywhere in the field or its list gives the focus to the input,
    // so a click on a row is no focus loss: field and list are one tap region.
    setFocusProxy(m_input);
    applyColours();
}

SuggestFieldFrame::~SuggestFieldFrame()
{
    // The input is a child and is deleted only later, by the base class. Without the timer and the
    // filter, no late timeout or focus change can run the list code while this object is being
    // taken apart.
    m_focusTimer->stop();
    m_input->removeEventFilter(this);
}

bool SuggestFieldFrame::listShown() const
{
    // Asks whether the panel is shown within this field, which can be true even while the window
    // itself is not on screen.
    return m_listPanel->isVisibleTo(const_cast<SuggestFieldFrame *>(this));
}

void SuggestFieldFrame::setTrailingWidget(QWidget *trailing)
{
    if (!trailing)
        return;
    // A further call adds its widget beside the earlier ones rather than replacing them.
    m_trailingSlot->layout()->addWidget(trailing);
    m_trailingSlot->show();
}

void SuggestFieldFrame::setLabel(const QString &label)
{
    m_label = label;
    m_caption->setText(label);
    m_input->setAccessibleName(label);
    applyColours();
}

void SuggestFieldFrame::setHint(const QString &hint)
{
    m_input->setAccessibleDescription(hint);
    // Kept as a property because the placeholder cannot store it: while the field is empty and
    // unfocused, the placeholder shows the label.
    m_input->setProperty("suggestHint", hint);
    applyColours();
}

void SuggestFieldFrame::applyColours()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // A floating label: in place of the text while empty and unfocused, above it otherwise.
    const bool floated = m_input->hasFocus() || !m_input->text().isEmpty();
    m_caption->setVisible(floated);
    const QString hint = m_input->property("suggestHint").toString();
    // Empty and unfocused, the input shows the label as its placeholder and the caption is hidden;
    // once focused, the caption appears in teal and the placeholder becomes the hint.
    m_input->setPlaceholderText(floated ? hint : m_label);
    setTextColor(m_caption, floated && m_input->hasFocus() ? kTeal : surfaces.mutedInk);
    QPalette palette = m_input->palette();
    palette.setColor(QPalette::Text, surfaces.ink);
    palette.setColor(QPalette::PlaceholderText, surfaces.mutedInk);
    m_input->setPalette(palette);
}

void SuggestFieldFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    // An open list's section titles and captions are in the new language at once.
    if (event->type() == QEvent::LanguageChange && m_open)
        refresh();
    QWidget::changeEvent(event);
}

void SuggestFieldFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A field filled before it joined the window took the colours of no
    // theme; the window's theme is known only now.
    applyColours();
}

QString SuggestFieldFrame::trimmedText() const
{
    return m_input->text().trimmed();
}

void SuggestFieldFrame::setOpen(bool open)
{
    // m_open is the wish, not what is on screen: an open list without content stays hidden and
    // appears once a refresh() finds some. Calling this again with the same value still rebuilds
    // the rows and drops the highlight.
    m_open = open;
    refresh();
}

void SuggestFieldFrame::cancelFocusTimer()
{
    m_focusTimer->stop();
}

void SuggestFieldFrame::dropFocus()
{
    // If the input had the focus, its FocusOut passes through eventFilter() and starts the focus
    // timer, even right after cancelFocusTimer().
    m_input->clearFocus();
}

SuggestRow *SuggestFieldFrame::addRow(const QString &key)
{
    auto *row = new SuggestRow(key, m_listBody);
    m_listColumn->addWidget(row);
    row->show(); // the list may be on screen already
    // m_rows is what the arrow keys walk and m_listWidgets is what refresh() clears away. Section
    // titles go into the second only, so the highlight skips them.
    m_rows << row;
    m_listWidgets << row;
    return row;
}

QLabel *SuggestFieldFrame::addSection(const QString &key, const QString &text)
{
    auto *title = new QLabel(text, m_listBody);
    title->setObjectName(key);
    QFont font = title->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    title->setFont(font);
    title->setContentsMargins(16, 8, 16, 2);
    setTextColor(title, VelkoSurfaces::target(this).mutedInk);
    m_listColumn->addWidget(title);
    title->show();
    m_listWidgets << title;
    return title;
}

void SuggestFieldFrame::refresh()
{
    // Rows go later: refresh may run inside the click of one of them.
    for (const QPointer<QWidget> &old : std::as_const(m_listWidgets)) {
        // The pointer is null if the widget has been deleted in the meantime. Hiding it and taking
        // it out of the layout makes it vanish at once, though its deletion waits for the event
        // loop.
        if (old) {
            old->hide();
            m_listColumn->removeWidget(old);
            old->deleteLater();
        }
    }
    m_listWidgets.clear();
    m_rows.clear();
    const bool show = m_open && hasListContent();
    if (show)
        fillList();
    // The old index would point into rows that no longer exist.
    m_highlight = -1;
    if (m_scroll) {
        m_listBody->adjustSize();
        const int wanted = m_listColumn->sizeHint().height();
        // The list grows with its rows up to 220 and scrolls beyond that: four rows of 40 get 160,
        // while eight would need 320 and get 220.
        m_scroll->setFixedHeight(std::min(220, wanted));
    }
    m_listPanel->setVisible(show);
}

void SuggestFieldFrame::moveHighlight(int step)
{
    if (m_rows.isEmpty())
        return;
    const int count = int(m_rows.size());
    // With no highlight, Down starts at the first row and Up at the last. After that it wraps:
    // with 3 rows, Down from 2 gives (2 + 1 + 3) % 3 = 0 and Up from 0 gives (0 - 1 + 3) % 3 = 2.
    // Adding count keeps the remainder from being negative.
    m_highlight = m_highlight < 0 ? (step > 0 ? 0 : count - 1) : (m_highlight + step + count) % count;
    for (int i = 0; i < count; ++i)
        m_rows.at(i)->setHighlighted(i == m_highlight);
    if (m_scroll)
        m_scroll->ensureWidgetVisible(m_rows.at(m_highlight), 0, 0);
}

bool SuggestFieldFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // A focus that returns within the delay cancels the pending close.
            m_focusTimer->stop();
            applyColours();
            setOpen(true);
            break;
        case QEvent::FocusOut:
            applyColours();
            // The list stays up until the timer fires, and the event goes on to the input as
            // usual.
            m_focusTimer->start();
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            // Shortcuts with these modifiers stay with the input. Shift is not among them, so
            // Shift+Down moves the highlight too.
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                break;
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                // Opening first builds the rows, so a single press both shows the list and
                // highlights a row. If there is nothing to list, moveHighlight() does nothing and
                // the key is still consumed.
                if (!listShown())
                    setOpen(true);
                moveHighlight(key->key() == Qt::Key_Down ? 1 : -1);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (listShown() && m_highlight >= 0 && m_highlight < m_rows.size()) {
                    // Takes the same path as a mouse click. The handler may refresh the list and
                    // empty m_rows, so the row is not touched afterwards.
                    m_rows.at(m_highlight)->click();
                    return true;
                }
                // With no row highlighted, Return counts as submitting the text, and the input
                // still receives the key.
                submitted();
                return false;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
