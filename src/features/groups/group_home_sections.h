#pragma once

// What the sections of the group page share. GroupHomePage is one class
// whose members are written in a file per section: group_home_page.cpp (the
// page, its tabs and loads), group_home_card.cpp (the identity card and the
// cover), group_home_members.cpp, group_home_events.cpp and
// group_home_posts.cpp (the tabs' bodies and what is done in them). Only
// those files include this header.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;

// Whether the theme in effect at widget is the dark one.
bool groupPageIsDark(const QWidget *widget);

// A wrapping label of plain text at pixelSize in weight. Its colour is in a
// style sheet of its own, which the page's surroundings cannot override.
QLabel *groupHomeLabel(const QString &text, const QColor &colour, int pixelSize, QFont::Weight weight, QWidget *parent);

// A box with rounded corners in the given fill and outline, painted, so the
// texts inside keep their own colours; with the accent bar, a teal line runs
// down its left edge.
class GroupHomeBox : public QWidget
{
public:
    GroupHomeBox(QColor fill, QColor border, qreal radius, QWidget *parent = nullptr);
    void setAccentBar(bool bar) { m_bar = bar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
    bool m_bar = false;
};
