/*
 * Wraps items into rows using one routine, arrange(), both for measuring and for placing, so the
 * height promised for a width is the height the rows then take. The measured height is kept for
 * one width, and -1 marks it as out of date.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt() returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    m_hfwWidth = -1;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    m_hfwWidth = -1;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    if (width != m_hfwWidth) {
        m_hfwHeight = arrange(QRect(0, 0, width, 0), false);
        m_hfwWidth = width;
    }
    return m_hfwHeight;
}

void FlowLayout::invalidate()
{
    m_hfwWidth = -1;
    QLayout::invalidate();
}

QSize FlowLayout::minimumSize() const
{
    // The largest single item, not the sum: the layout may shrink until each row holds one item.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The first item of a row never wraps, even when too wide. QRect::right() is x + width -
        // 1, hence the + 1: in a width of 100, items of 46 and 46 with spacing 8 just fit.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + m_verticalSpacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_horizontalSpacing;
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins margins = contentsMargins();
    return y + rowHeight - rect.y() + margins.bottom();
}
