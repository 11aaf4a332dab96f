/*
 * Turns single code points of the icon font into icons, labels and painted glyphs, all through
 * materialIconFont, so that they share one family and are sized in pixels.
 */
#include "theme/material_icons.h"

#include "theme/velko_surfaces.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

namespace {

QString loadedFamily()
{
    // The lambda runs once, on the first call, and its result is kept for the rest of the run.
    // addApplicationFont gives -1 when the file cannot be loaded; the name then falls back to a
    // fixed one, which finds the font only if the system knows it.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

} // namespace

QFont materialIconFont(int pixelSize)
{
    QFont font(loadedFamily());
    font.setPixelSize(pixelSize);
    // Keeps Qt from taking a missing glyph from some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QIcon materialIcon(char16_t glyph, const QColor &colour, int pixelSize)
{
    // Size 24 makes 48 by 48 device pixels, but with the ratio of 2 the painter still works in 24
    // by 24 units.
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(materialIconFont(pixelSize));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, QString(QChar(glyph)));
    return QIcon(pixmap);
}

QLabel *materialIconLabel(char16_t glyph, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(QString(QChar(glyph)), parent);
    label->setFont(materialIconFont(pixelSize));
    label->setFixedSize(pixelSize, pixelSize);
    label->setAlignment(Qt::AlignCenter);
    setTextColor(label, colour);
    label->setAccessibleName(QString());
    return label;
}

void drawMaterialIcon(QPainter &painter, const QRectF &box, char16_t glyph, int pixelSize, const QColor &colour)
{
    painter.setFont(materialIconFont(pixelSize));
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
}
