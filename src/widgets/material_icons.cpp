/*
 * Draws single icon-font glyphs as text, resolving the font family once per process and falling
 * back to the plain family name if no font file can be loaded.
 */
#include "widgets/material_icons.h"

#include <QFontDatabase>
#include <QPainter>

namespace MaterialIcons {

namespace {

QString family()
{
    // The lambda runs on the first call only; later calls reuse its result.
    static const QString name = [] {
        const QString known = QStringLiteral("Material Icons");
        if (QFontDatabase::families().contains(known))
            return known;
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A file that fails to load yields id -1 and so an empty list.
        return families.isEmpty() ? known : families.first();
    }();
    return name;
}

} // namespace

QFont font(int pixelSize)
{
    QFont f(family());
    // QFont rejects pixel sizes below 1, and a box 0.5 high truncates to 0.
    f.setPixelSize(std::max(1, pixelSize));
    f.setStyleStrategy(QFont::NoFontMerging); // a missing glyph must not turn into a letter
    return f;
}

void paint(QPainter &painter, const QRectF &box, char16_t icon, const QColor &color)
{
    painter.save();
    painter.setFont(font(int(box.height())));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(icon)));
    painter.restore();
}

} // namespace MaterialIcons
