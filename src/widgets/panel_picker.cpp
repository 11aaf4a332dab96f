/*
 * Shows a titled list of rows that can fold away and be searched. The constructor builds the fixed
 * parts once; resetRows() then swaps in new rows and settles whether the list starts open. The
 * toggle calls setOpen(), which goes through refresh(), while typing calls applyFilter(), which
 * hides rows that do not match but leaves them in place. A row's index therefore holds until the
 * next resetRows(), and a tap hands it to activateRow(). restoreViewState() belongs after
 * resetRows(), whose first call sets the open state itself.
 */
#include "widgets/panel_picker.h"

#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The heading of a foldable list: a chip-coloured row with the title and an
// arrow that tells whether the list is open.
class PanelPickerToggle : public QAbstractButton
{
public:
    explicit PanelPickerToggle(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent() reads
        // underMouse() and would otherwise keep a stale highlight.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont font = this->font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        setFont(font);
    }

    QSize sizeHint() const override
    {
        // paintEvent() uses the same margins, so the two change together. A 100 px title with an
        // 18 px line gives 12 + 100 + 8 + 24 + 12 = 156 wide and 10 + 24 + 10 = 44 high.
        const int line = std::max(fontMetrics().height(), kIcon);
        return {12 + fontMetrics().horizontalAdvance(text()) + 8 + kIcon + 12, 10 + line + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Colours are looked up on each paint, so applyColors() has nothing to set on the toggle.
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixel inset puts the 1 px border on pixel centres, which keeps it sharp under
        // antialiasing and inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(surfaces.panelBorder, 1));
        painter.setBrush(surfaces.chipFill);
        painter.drawRoundedRect(box, 12, 12);
        if (isDown() || underMouse() || hasFocus()) {
            QColor layer = surfaces.ink;
            // A press doubles the tint of hover and focus; the accent ring depends on focus alone.
            layer.setAlphaF(isDown() ? 0.12f : 0.06f);
            painter.setPen(hasFocus() ? QPen(surfaces.accent, 2) : Qt::NoPen);
            painter.setBrush(layer);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
        }
        const QRect inner = rect().adjusted(12, 10, -12, -10);
        painter.setPen(surfaces.ink);
        painter.setFont(font());
        const QRect textRect = inner.adjusted(0, 0, -(kIcon + 8), 0);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
        painter.setPen(surfaces.mutedInk);
        painter.setFont(materialIconFont(kIcon));
        // right() is the last pixel inside the rectangle, hence the + 1. At a width of 200, inner
        // runs from 12 to 187, the icon takes 164 to 187 and the text ends at 155, which leaves
        // the 8 px gap.
        painter.drawText(QRect(inner.right() - kIcon + 1, inner.top(), kIcon, inner.height()), Qt::AlignCenter,
            QString(QChar(isChecked() ? MaterialIcon::expandLess : MaterialIcon::expandMore)));
    }

private:
    static constexpr int kIcon = 24;
};

namespace {

// One row of the list: leading widget, title and second line, trailing widget.
// A tappable row takes clicks, Enter and Space.
class PickerRow : public QWidget
{
public:
    PickerRow(bool tappable, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_tappable(tappable)
        , m_onTap(std::move(onTap))
    {
        if (m_tappable) {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
            setAttribute(Qt::WA_Hover);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // After an accepted press the release arrives here even when the pointer has left the row,
        // so the rect() test lets the user cancel a tap by dragging off.
        if (m_tappable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (m_tappable && event->button() == Qt::LeftButton)
            return; // taken, so the release comes here
        QWidget::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_tappable
            && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            m_onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // The highlight depends on pointer and focus, so this handler and the three after it ask for a
    // repaint.
    void enterEvent(QEnterEvent *event) override
    {
        update();
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QWidget::leaveEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_tappable || !(underMouse() || hasFocus()))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor layer = VelkoSurfaces::of(this).ink;
        layer.setAlphaF(0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    bool m_tappable;
    // Runs inside the row's own event handler and may lead to resetRows(). The row and this
    // callable must outlive the call, so resetRows() uses deleteLater() and the handlers return
    // without touching the row again.
    std::function<void()> m_onTap;
};

// A scroll area as high as its content, up to a limit.
class CappedScrollArea : public QScrollArea
{
public:
    CappedScrollArea(int limit, QWidget *parent)
        : QScrollArea(parent)
        , m_limit(limit)
    { }
    QSize sizeHint() const override
    {
        // Row titles wrap, so the height depends on the viewport's width. With a limit of 240,
        // rows needing 130 px give 130 and rows needing 400 give 240, and the rest scrolls.
        // Without content or a layout the height is 0.
        const QWidget *content = widget();
        int height = 0;
        if (const QLayout *column = content ? content->layout() : nullptr)
            height = column->hasHeightForWidth() ? column->totalHeightForWidth(viewport()->width())
                                                 : column->totalSizeHint().height();
        return {QScrollArea::sizeHint().width(), std::min(std::max(height, 0), m_limit)};
    }
    // The same height as the hint keeps a surrounding layout from squeezing the list; the width
    // may shrink freely.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

private:
    int m_limit;
};

// Alpha goes in as an integer from 0 to 255, as Qt style sheets accept it: black at alpha 138
// becomes "rgba(0, 0, 0, 138)".
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QIcon searchIcon(const QColor &color)
{
    // 36 by 36 device pixels at ratio 2 give the painter an 18 by 18 logical area. The fill is
    // needed because a new pixmap's contents are undefined.
    QPixmap pixmap(QSize(18, 18) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(color);
    painter.setFont(materialIconFont(18));
    painter.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, QString(QChar(MaterialIcon::search)));
    return QIcon(pixmap);
}

} // namespace

PanelPickerBase::PanelPickerBase(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);

    m_toggle = new PanelPickerToggle(this);
    m_toggle->setObjectName(m_options.title + QStringLiteral("-toggle"));
    m_toggle->setText(m_options.title);
    m_toggle->setAccessibleName(m_options.title);
    connect(m_toggle, &QAbstractButton::toggled, this, &PanelPickerBase::setOpen);
    column->addWidget(m_toggle);

    m_heading = new QLabel(m_options.title, this);
    m_heading->setTextFormat(Qt::PlainText);
    QFont headingFont = m_heading->font();
    headingFont.setPixelSize(14);
    headingFont.setWeight(QFont::Medium);
    m_heading->setFont(headingFont);
    column->addWidget(m_heading);

    // The search field and the list each keep 8 px above them, and go with it.
    m_searchBox = new QWidget(this);
    auto *searchColumn = new QVBoxLayout(m_searchBox);
    searchColumn->setContentsMargins(0, 8, 0, 0);
    m_search = new QLineEdit(m_searchBox);
    if (!m_options.searchFieldKey.isEmpty())
        m_search->setObjectName(m_options.searchFieldKey);
    m_search->setClearButtonEnabled(true);
    // The action starts without an icon; applyColors() draws one in the current colours and
    // reaches it through actions().
    m_search->addAction(new QAction(m_search), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &PanelPickerBase::applyFilter);
    searchColumn->addWidget(m_search);
    column->addWidget(m_searchBox);

    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 8, 0, 0);
    bodyColumn->setSpacing(0);
    m_empty = new QLabel(m_body);
    m_empty->setWordWrap(true);
    m_empty->setTextFormat(Qt::PlainText);
    bodyColumn->addWidget(m_empty);

    m_list = new CappedScrollArea(m_options.maxListHeight, m_body);
    if (!m_options.listKey.isEmpty())
        m_list->setObjectName(m_options.listKey);
    m_list->setAccessibleName(m_options.title);
    m_list->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long titles wrap; with the horizontal bar off,
    // anything wider would be out of reach.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_listContent = new QWidget(m_list);
    m_listContent->setAutoFillBackground(false);
    m_listColumn = new QVBoxLayout(m_listContent);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    // The stretch stays last and packs the rows to the top; resetRows() inserts in front of it.
    m_listColumn->addStretch(1);
    m_list->setWidget(m_listContent);
    // A restored scroll waits for the rows' height.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // A negative value means no restore is waiting.
        if (m_pendingScroll < 0)
            return;
        // setValue() clamps to the range. A pending 300 with a maximum of 120 scrolls to 120 and
        // stays pending; once the maximum reaches 400 it scrolls to 300 and is cleared.
        m_list->verticalScrollBar()->setValue(m_pendingScroll);
        if (max >= m_pendingScroll)
            m_pendingScroll = -1;
    });
    bodyColumn->addWidget(m_list);
    column->addWidget(m_body);

    // Needs m_search and m_empty to exist. Colours follow in showEvent().
    retranslate();
}

PanelPickerBase::~PanelPickerBase() = default;

QString PanelPickerBase::searchText() const
{
    return m_search->text();
}

// Returns positions in m_rows, in ascending order. The query is trimmed and case is ignored, so "
// SKY " finds a row whose label or subtitle contains "Sky"; a blank query matches every row.
QList<int> PanelPickerBase::filteredIndexes() const
{
    const QString q = m_search->text().trimmed().toLower();
    QList<int> out;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const RowView &row = m_rows[size_t(i)];
        if (q.isEmpty() || row.label.toLower().contains(q) || row.subtitle.toLower().contains(q))
            out.append(i);
    }
    return out;
}

// Replaces all rows and takes over their leading and trailing widgets. With a collapse threshold
// of 8 and no initiallyOpen, a first fill of 5 rows opens and one of 8 starts folded. A refill of
// the same length keeps the user's choice, and an initiallyOpen of either value stops later
// refills from changing it.
void PanelPickerBase::resetRows(std::vector<Row> rows, bool tappable)
{
    // Read before the rows are cleared, for the comparison of lengths at the end.
    const int before = itemCount();
    for (RowView &row : m_rows) {
        // A tap may be what replaced the rows: the row goes once its event is done.
        row.widget->hide();
        row.widget->deleteLater();
    }
    m_rows.clear();
    m_tappable = tappable;

    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (size_t i = 0; i < rows.size(); ++i) {
        Row &source = rows[i];
        const int index = int(i);
        // The captured index is the row's position in m_rows; filtering hides rows without
        // renumbering them.
        auto *widget = new PickerRow(
            tappable, [this, index] { activateRow(index); }, m_listContent);
        widget->setAccessibleName(source.label);
        widget->setAccessibleDescription(source.subtitle);
        auto *line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(16);
        if (source.leading) {
            // The row becomes the parent, so the widget is deleted along with it.
            source.leading->setParent(widget);
            line->addWidget(source.leading, 0, Qt::AlignVCenter);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(source.label, widget);
        title->setObjectName(QStringLiteral("panel-picker-row-title"));
        title->setTextFormat(Qt::PlainText);
        // Long names wrap: the trailing button ("Übernehmen") keeps its width.
        title->setWordWrap(true);
        QFont titleFont = title->font();
        titleFont.setPixelSize(14);
        title->setFont(titleFont);
        setTextColor(title, surfaces.ink);
        texts->addWidget(title);
        if (!source.subtitle.isEmpty()) {
            auto *subtitle = new QLabel(source.subtitle, widget);
            // applyColors() tells the muted label from the title by this name, so both places must
            // agree.
            subtitle->setObjectName(QStringLiteral("panel-picker-row-subtitle"));
            subtitle->setTextFormat(Qt::PlainText);
            subtitle->setWordWrap(true);
            QFont subtitleFont = subtitle->font();
            subtitleFont.setPixelSize(12);
            subtitle->setFont(subtitleFont);
            setTextColor(subtitle, surfaces.mutedInk);
            texts->addWidget(subtitle);
        }
        line->addLayout(texts, 1);
        if (source.trailing) {
            source.trailing->setParent(widget);
            line->addWidget(source.trailing, 0, Qt::AlignVCenter);
        }
        widget->setMinimumHeight(40);
        // Old rows awaiting deletion may still sit in the column, so the position is counted back
        // from the stretch and not taken from the index.
        m_listColumn->insertWidget(m_listColumn->count() - 1, widget);
        m_rows.push_back({source.label, source.subtitle, widget});
    }

    // A list of another length folds or opens again by the threshold, unless
    // the user of the picker said how it starts.
    if (!m_started || (before != itemCount() && !m_options.initiallyOpen))
        m_open = m_options.initiallyOpen.value_or(itemCount() < m_options.collapseThreshold);
    m_started = true;
    // Called directly because setOpen() returns early when the state is unchanged, and the new
    // rows still need the current search applied.
    refresh();
}

PanelPickerBase::ViewState PanelPickerBase::viewState() const
{
    return {m_search->text(), m_open, m_list->verticalScrollBar()->value()};
}

// The search and the open state come first because both change the list's height and so its scroll
// range.
void PanelPickerBase::restoreViewState(const ViewState &state)
{
    m_search->setText(state.search);
    setOpen(state.open);
    m_list->verticalScrollBar()->setValue(state.scroll);
    // The value was clamped because the rows have no full height yet; the rangeChanged handler
    // finishes the job.
    if (m_list->verticalScrollBar()->value() != state.scroll)
        m_pendingScroll = state.scroll;
}

void PanelPickerBase::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    refresh();
}

void PanelPickerBase::refresh()
{
    const bool foldable = isFoldable();
    const bool open = isOpen();
    m_toggle->setVisible(foldable);
    {
        // Without the blocker, setChecked() could emit toggled() and feed the value of isOpen()
        // back into setOpen().
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(open);
    }
    m_heading->setVisible(!foldable);
    m_searchBox->setVisible(open && isSearchVisible());
    m_body->setVisible(open);
    applyFilter();
}

// Exactly one of the empty text and the list is left unhidden, and a picker without rows shows the
// text too.
void PanelPickerBase::applyFilter()
{
    const QList<int> shown = filteredIndexes();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].widget->setVisible(shown.contains(int(i)));
    m_empty->setVisible(shown.isEmpty());
    m_list->setVisible(!shown.isEmpty());
    // The list's height hint follows the rows that are left, and surrounding layouts keep the old
    // hint until told.
    m_list->updateGeometry();
    updateGeometry();
}

void PanelPickerBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void PanelPickerBase::showEvent(QShowEvent *event)
{
    // Picks up the colours that apply at the moment of showing, before the first paint.
    applyColors();
    QWidget::showEvent(event);
}

void PanelPickerBase::retranslate()
{
    // Texts given in the options win and stay the same when the language changes; the translated
    // ones are fallbacks.
    const QString hint = m_options.searchHint.isEmpty() ? UiCopy::t("search") : m_options.searchHint;
    m_search->setPlaceholderText(hint);
    m_search->setAccessibleName(hint);
    m_empty->setText(m_options.emptyText.isEmpty() ? UiCopy::t("noResults") : m_options.emptyText);
}

void PanelPickerBase::applyColors()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_heading, surfaces.ink);
    setTextColor(m_empty, surfaces.mutedInk);
    for (const RowView &row : m_rows) {
        // Direct children only, so labels nested inside a leading or trailing widget keep their
        // own colours.
        for (QLabel *label : row.widget->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            setTextColor(label,
                label->objectName() == QLatin1String("panel-picker-row-subtitle") ? surfaces.mutedInk : surfaces.ink);
        }
    }
    // The colours are written into the style sheet as fixed values, so it is rebuilt on each
    // palette change.
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 12px; padding: 6px 8px 6px 4px; font-size: 14px; }")
            .arg(cssColor(surfaces.panelFill), cssColor(surfaces.ink), cssColor(surfaces.panelBorder)));
    // The icon is a pixmap painted in one colour and has to be drawn again for a new one.
    const QList<QAction *> actions = m_search->actions();
    if (!actions.isEmpty())
        actions.first()->setIcon(searchIcon(surfaces.mutedInk));
}
