/*
 * Opens a builder's content in a sheet on the window's overlay layer and waits for its result. The
 * sheet is made and filled before the wait begins, and the value from OverlayHost::open() is
 * returned unchanged.
 */
#include "widgets/root_modal_sheet.h"

#include "theme/velko_surfaces.h"
#include "widgets/overlay_host.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The sheet's surface: the theme's sheet background with rounded top corners.
class RootSheet : public QWidget
{
public:
    RootSheet()
    {
        setObjectName(QStringLiteral("root-modal-sheet"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 12, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF box(rect());
        // The box reaches 28 px below the widget, so the lower rounded corners are cut off and the
        // bottom edge looks straight.
        path.addRoundedRect(box.adjusted(0, 0, 0, 28), 28, 28);
        painter.fillPath(path, VelkoSurfaces::of(this).bezelFill);
    }
};

} // namespace

QCoro::Task<QVariant> showRootModalSheet(QWidget *context, std::function<QWidget *(QWidget *sheet)> builder)
{
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    // Without a host or a builder the task completes with an invalid value and no sheet is made.
    if (!host || !builder)
        co_return QVariant();
    auto *sheet = new RootSheet;
    // A builder that returns null leaves the sheet empty, but it still opens.
    if (QWidget *content = builder(sheet))
        sheet->layout()->addWidget(content);
    const OverlayOptions options = OverlayOptions::sheet();
    const QVariant result = co_await host->open(sheet, options);
    co_return result;
}
