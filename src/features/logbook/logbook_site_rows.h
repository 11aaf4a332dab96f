#pragma once

// The rows of the sites tab, and the parts the buddy and dive centre rows
// share with them: the dense tile (leading mark, title, subtitle, trailing
// actions), the row's icon buttons, the trailing strip (at most 168 px,
// scaled down to fit) and, in the compact layout, the three-dot menu with
// the same entries in the same order.
//
// A site row stands in the logbook's photo frame over the site's photo and
// is selected while the globe shows the site. Its actions lead the diver to
// the site, show its slideshow, print it, suggest it to the shared
// catalogue, edit it (stepping through the listed sites) and delete it.

#include "api/user_site.h"
#include "features/logbook/logbook_catalog_actions.h"
#include "theme/velko_surfaces.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// A round icon button of a row, drawn in the ink of the surface the row was
// built on (white over a photo).
class LogbookRowButton : public QAbstractButton
{
    Q_OBJECT
public:
    LogbookRowButton(char16_t icon, QColor ink, QWidget *parent = nullptr);
    char16_t icon() const { return m_icon; }
    const QColor &ink() const { return m_ink; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char16_t m_icon;
    QColor m_ink;
};

// One dense list tile. Without a frame of its own (the site rows sit in the
// photo frame) it only paints its selected fill; as glass it paints the
// rounded glass card too. A press or Enter runs onTap.
class LogbookTile : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QString key;
        QWidget *leading = nullptr;
        QString title;
        QString subtitle;
        QWidget *trailing = nullptr;
        VelkoSurfaces surfaces;
        bool selected = false;
        bool glass = false;
        std::function<void()> onTap;
    };

    explicit LogbookTile(Content content, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_selected;
    bool m_glass;
    VelkoSurfaces m_surfaces;
    std::function<void()> m_onTap;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// One action of a row: the value handed to the action, the button's glyph
// and tooltip, the menu entry's label.
struct LogbookRowAction
{
    QString value;
    char16_t icon = 0;
    const char *tooltipKey = nullptr;
    const char *menuKey = nullptr; // none: the tooltip's text
    bool enabled = true;
    std::optional<QColor> colour; // none: the row's ink
};

// The strip of a wide row: the buttons side by side, scaled down together
// so the strip is at most 168 px wide. No buttons give an empty box.
QWidget *logbookTileActions(const QList<QAbstractButton *> &buttons);

// The trailing part of a row: the strip of buttons (keyed prefix, value, "-",
// id) or, compact, the three-dot menu keyed prefix "more-" id with entries of
// the same keys. A disabled action's button does nothing and its entry is
// not enabled. scaled: the strip is a tile-actions strip (else the buttons'
// natural row).
QWidget *logbookRowTrailing(const QString &prefix, const QString &id, const QList<LogbookRowAction> &actions,
    bool compact, const VelkoSurfaces &surfaces, const std::function<void(const QString &value)> &run,
    bool scaled = true);

namespace logbook_site_rows {

using Context = logbook_catalog_actions::Context;

// The actions of a site row in their order: route (with a position),
// slideshow, print (with the print flag), suggest, edit and delete.
QList<LogbookRowAction> siteActions(const UserSite &site, bool printOn);
// The text of the suggest action for the site's suggestion state.
const char *suggestLabelKey(const UserSite &site);

// The row of a site, keyed "logbook-site-<id>": the photo frame over the
// site's photo, selected while the globe shows the site.
QWidget *siteRow(Context context, const UserSite &site, bool compact);

// Opens the site editor; from the sites tab the listed sites can be stepped
// through and the list follows. A save reloads the globe and the page.
QCoro::Task<void> editSite(Context context, UserSite site);
// The editor stepped to site: pick it, show it on the globe, and scroll its row into view.
void followSiteStep(Context context, const UserSite &site);
// Suggests the site to the shared catalogue after its checks and the question.
QCoro::Task<void> suggestSite(Context context, UserSite site);
// Lists the first linked dives, asks, deletes and reloads (the globe is not reloaded).
QCoro::Task<void> confirmDeleteSite(Context context, UserSite site);

} // namespace logbook_site_rows
