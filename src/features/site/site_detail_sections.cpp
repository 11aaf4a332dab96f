/*
 * Turns dive, share, species and community records into the widgets of a site page, and runs the
 * search that picks a catalogue entry. The build functions read a record once and return a
 * finished widget; clicks leave through the callback the caller passed in. CommunityBoardStrip
 * stays alive between loads and swaps its inner body on each setBoard call. For the catalogue,
 * chooseCatalogSite pushes a dialog whose text field drives search, which fills m_results for
 * showResults; a clicked row closes the overlay with an id and a name, and these come back to the
 * waiting coroutine as a NamedEntity.
 */
#include "features/site/site_detail_sections.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "features/site/state/site_tiles_text.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/busy_spinner.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/flow_layout.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"
#include "widgets/taxon_thumb.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The shared frame of the dive and share tiles: the caller picks the corner radius, while the
// padding is fixed here so that both kinds line up.
GlassPanel *tilePanel(qreal radius, QWidget *parent)
{
    auto *panel = new GlassPanel(12, parent);
    panel->setRadii(CornerRadii::all(radius));
    panel->setPadding(QMargins(12, 10, 12, 10));
    return panel;
}

// A filled round mark, the dot before a dive's date.
class Dot : public QWidget
{
public:
    Dot(int side, QColor colour, QWidget *parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

// The whole tile is one button; its content only shows.
class TileButton : public QAbstractButton
{
public:
    // Takes over the content: adding it to the layout makes it a child of the button, so callers
    // may build it without a parent.
    TileButton(QWidget *content, QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        // The attribute also covers the content's children, so a press on a label or an icon lands
        // on the button. Without it, the parts on top would get the mouse events first.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Both hints come from the layout the constructor installs, so the button is as large as its
    // content; the layout must stay in place for as long as the button lives.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // Draws nothing but the focus ring, leaving the tile's look to the content. Half of the 1.5
    // pen, 0.75, falls outside the path, so the inset of 1 keeps the whole stroke inside the
    // widget. The corner of 14 equals that of the dive and life cards.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kTeal, 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }
};

} // namespace

// Lays out one dive from left to right: dot, date over facts, optional badge, optional avatars,
// edit icon. onOpen must hold a callable, since it is invoked without a check on each click. The
// dive's id goes into the object names, which keeps the tiles of a list apart.
QWidget *buildSiteDiveTile(const DiveListItem &dive, const QList<BuddyFiche> &fiches, bool diveValidation,
    std::function<void()> onOpen, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(parent);
    const QList<SiteDivePerson> people = peopleForDive(dive, fiches);
    // Built without a parent; the TileButton at the end adopts it.
    GlassPanel *panel = tilePanel(14, nullptr);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    // The spacing is zero and each part adds its own gap after itself, so a missing badge or
    // missing avatars leave no hole before the edit icon.
    row->setSpacing(0);
    row->addWidget(new Dot(10, kTeal, panel), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString date = formatDiveDate(dive.startedAt);
    texts->addWidget(plainTextLabel(
        QStringLiteral("site-detail-dive-date-") + dive.id, date, 14, QFont::DemiBold, surfaces.ink, panel));
    const QString facts = diveFactsLine(dive, people);
    texts->addWidget(plainTextLabel(
        QStringLiteral("site-detail-dive-facts-") + dive.id, facts, 12, QFont::Normal, surfaces.mutedInk, panel));
    row->addLayout(texts, 1);
    // The badge needs both the diver's setting and a confirmed seal on the dive. Its tooltip
    // doubles as the accessible name, because the icon itself is only a glyph.
    if (diveValidation && dive.hasConfirmedSeal()) {
        QLabel *badge = materialIconLabel(MaterialIcon::verified, 18, kTeal, panel);
        badge->setObjectName(QStringLiteral("site-detail-validated-") + dive.id);
        badge->setToolTip(signOffTooltip(dive.validatedRoles()));
        badge->setAccessibleName(badge->toolTip());
        row->addWidget(badge, 0, Qt::AlignVCenter);
        row->addSpacing(8);
    }
    if (!people.isEmpty()) {
        auto *stack = new PersonAvatarStack(panel);
        stack->setObjectName(QStringLiteral("site-detail-dive-people-") + dive.id);
        QList<PersonAvatarStack::Person> shown;
        // Shows the first three people at most: with five, indices 0 to 2 get an avatar, and with
        // two, the loop ends at 2. The facts line above was given the full list.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, people.size()); ++i)
            shown.append({people[i].bytes, people[i].name});
        stack->setPeople(shown);
        row->addWidget(stack, 0, Qt::AlignVCenter);
        row->addSpacing(8);
    }
    row->addWidget(materialIconLabel(MaterialIcon::edit, 18, surfaces.mutedInk, panel), 0, Qt::AlignVCenter);

    auto *tile = new TileButton(panel, parent);
    tile->setObjectName(QStringLiteral("site-detail-dive-") + dive.id);
    // With no facts the name is the date alone, so that it does not end in a stray comma.
    tile->setAccessibleName(facts.isEmpty() ? date : date + QStringLiteral(", ") + facts);
    // The tile is also the connection's context, so the callback is dropped together with the
    // tile.
    QObject::connect(tile, &QAbstractButton::clicked, tile, std::move(onOpen));
    return tile;
}

namespace {

// The round initial of a buddy's share.
class InitialAvatar : public QWidget
{
public:
    InitialAvatar(QString initial, QWidget *parent)
        : QWidget(parent)
        , m_initial(std::move(initial))
    {
        setFixedSize(36, 36);
    }

protected:
    // The ink colour is looked up at each paint and so follows the surfaces in force at that
    // moment. The fill is a copy of the teal at a fifth of its opacity, which leaves the shared
    // colour unchanged.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kTeal;
        fill.setAlphaF(0.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(VelkoSurfaces::target(this).ink);
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::Bold);
        painter.setFont(f);
        painter.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
};

} // namespace

// Unlike the dive tile this is a plain panel without a click. The object names carry no id, so
// several shares under one parent have the same names and must be told apart by their text or
// order.
QWidget *buildSiteShareTile(const SiteShare &share, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(parent);
    GlassPanel *panel = tilePanel(14, parent);
    panel->setObjectName(QStringLiteral("site-detail-share"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *avatar = new InitialAvatar(shareInitial(share.displayName), panel);
    avatar->setObjectName(QStringLiteral("site-detail-share-initial"));
    avatar->setAccessibleName(shareInitial(share.displayName));
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainTextLabel(
        QStringLiteral("site-detail-share-name"), share.displayName, 14, QFont::DemiBold, surfaces.ink, panel));
    texts->addWidget(plainTextLabel(
        QStringLiteral("site-detail-share-line"), shareLine(share), 12, QFont::Normal, surfaces.mutedInk, panel));
    row->addLayout(texts, 1);
    panel->setAccessibleName(share.displayName);
    return panel;
}

// Lists up to ten animals and then up to ten plants, each group under its own heading. When both
// lists are empty the result is still a widget, just one without rows, so the caller need not test
// for null. onOpen must be callable; it is copied into the click handler of each row.
QWidget *buildSiteLifeRows(const SiteLife &life, std::function<void(const TaxonHit &)> onOpen, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(parent);
    auto *column = new QWidget(parent);
    column->setObjectName(QStringLiteral("site-detail-life-rows"));
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The entries point into the caller's life record, which is enough because they are used only
    // during this call.
    const struct
    {
        const QList<SiteLifeItem> *items;
        const char *heading;
        const char *key;
    } groups[] = {
        {&life.animals, "animals", "site-detail-life-animals"},
        {&life.plants, "plantsAlgae", "site-detail-life-plants"},
    };
    bool shownBefore = false;
    for (const auto &group : groups) {
        // A list of 25 gives its first 10 in the order received; a shorter one is taken whole.
        const QList<SiteLifeItem> items = group.items->mid(0, 10);
        if (items.isEmpty())
            continue;
        // Each card is followed by a gap of 8, so the extra 4 makes 12 between the groups. If
        // there are no animals, the plants heading starts at the top without this gap.
        if (shownBefore)
            rows->addSpacing(4);
        shownBefore = true;
        rows->addWidget(plainTextLabel(
            QString::fromLatin1(group.key), UiCopy::t(group.heading), 13, QFont::Bold, surfaces.mutedInk, column));
        rows->addSpacing(8);
        for (const SiteLifeItem &item : items) {
            auto *panel = new QWidget;
            panel->setAutoFillBackground(false);
            // A rule without a selector reaches the child widgets too, so the card's fill shows
            // through behind the row's texts.
            panel->setStyleSheet(QStringLiteral("background: transparent;"));
            auto *line = new QHBoxLayout(panel);
            line->setContentsMargins(8, 8, 8, 8);
            line->setSpacing(0);
            line->addWidget(
                TaxonThumb::life(item.taxon.thumbnailUrl, item.taxon.kingdom, 52, panel), 0, Qt::AlignVCenter);
            line->addSpacing(12);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            const QString title = lifeTitle(item.taxon);
            texts->addWidget(plainTextLabel(QStringLiteral("site-detail-life-title-") + item.taxon.id, title, 13,
                QFont::Bold, surfaces.ink, panel));
            // The scientific name gets its own italic line only when the title is something else;
            // otherwise the same name would stand there twice.
            if (title != item.taxon.scientificName) {
                QLabel *latin = plainTextLabel(QStringLiteral("site-detail-life-latin-") + item.taxon.id,
                    item.taxon.scientificName, 11, QFont::Normal, surfaces.mutedInk, panel);
                QFont italic = latin->font();
                italic.setItalic(true);
                latin->setFont(italic);
                texts->addWidget(latin);
            }
            texts->addWidget(plainTextLabel(QStringLiteral("site-detail-life-count-") + item.taxon.id,
                lifeCountLine(item), 11, QFont::Normal, surfaces.mutedInk, panel));
            line->addLayout(texts, 1);
            line->addWidget(
                materialIconLabel(MaterialIcon::chevronRight, 18, surfaces.mutedInk, panel), 0, Qt::AlignVCenter);
            auto *tile = new TileButton(panel, column);
            tile->setObjectName(QStringLiteral("site-detail-life-") + item.taxon.id);
            tile->setAccessibleName(title);
            tile->setStyleSheet(QString());
            // The handler keeps its own copy of the taxon, since the row may be clicked long after
            // the life record passed in is gone.
            const TaxonHit taxon = item.taxon;
            QObject::connect(tile, &QAbstractButton::clicked, tile, [onOpen, taxon] { onOpen(taxon); });
            // The chip-fill card behind the row.
            auto *card = new GlassPanel(0, column);
            card->setRadii(CornerRadii::all(14));
            card->setFillRole(&VelkoSurfaces::chipFill);
            auto *cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(0, 0, 0, 0);
            // Moves the tile from the column into the card, which owns it from then on.
            cardLayout->addWidget(tile);
            rows->addWidget(card);
            rows->addSpacing(8);
        }
    }
    return column;
}

// ---- Community board ----

CommunityBoardStrip::CommunityBoardStrip(const QString &prefix, QWidget *parent)
    : QWidget(parent)
    , m_prefix(prefix)
{
    setObjectName(prefix);
    const VelkoSurfaces surfaces = VelkoSurfaces::target(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = plainTextLabel(
        prefix + QStringLiteral("-title"), UiCopy::t("recentAtSite"), 17, QFont::Bold, surfaces.ink, this);
    column->addWidget(m_title);
    column->addSpacing(8);
    auto *bevel = new GlassPanel(12, this);
    bevel->setObjectName(prefix + QStringLiteral("-bevel"));
    bevel->setRadii(CornerRadii::all(16));
    bevel->setPadding(QMargins(14, 14, 14, 14));
    m_bevel = bevel;
    m_bevelColumn = new QVBoxLayout(bevel);
    m_bevelColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bevel);
    column->addSpacing(8);
    m_hint = plainTextLabel(
        prefix + QStringLiteral("-hint"), UiCopy::t("anonTotalsHint"), 11, QFont::Normal, surfaces.mutedInk, this);
    column->addWidget(m_hint);
}

// Shows one of three states, tested in this order: busy gives the spinner even if a board is
// passed along; no board or an empty one gives a single line; anything else gives the board's
// parts. fahrenheit only affects the chip texts.
void CommunityBoardStrip::setBoard(const std::optional<SiteBoard> &board, bool busy, bool fahrenheit)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // The title and the hint outlive the rebuild, so their texts are fetched again here rather
    // than only in the constructor.
    m_title->setText(UiCopy::t("recentAtSite"));
    m_hint->setText(UiCopy::t("anonTotalsHint"));
    // Deleting the body takes all its children with it and removes it from the layout at once, so
    // the old and the new content never stand in the frame together.
    delete m_body;
    m_body = new QWidget(m_bevel);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Added before the early returns below, so that each state ends up with its body in the frame.
    m_bevelColumn->addWidget(m_body);
    if (busy) {
        auto *spinner = new BusySpinner(22, 2, surfaces.accent, m_body);
        spinner->setObjectName(m_prefix + QStringLiteral("-busy"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    if (!board || board->isEmpty()) {
        column->addWidget(plainTextLabel(m_prefix + QStringLiteral("-empty"), UiCopy::t("tooFewRecentLogs"), 13,
            QFont::Normal, surfaces.mutedInk, m_body));
        return;
    }
    // The line about withheld totals does not rule out chips: a board can show both, and then a
    // gap of 8 separates them.
    const bool suppressedLine = boardShowsSuppressed(*board);
    if (suppressedLine) {
        column->addWidget(plainTextLabel(m_prefix + QStringLiteral("-suppressed"), UiCopy::t("tooFewAnonTotals"), 12.5,
            QFont::Normal, surfaces.mutedInk, m_body));
    }
    const QStringList chips = boardChipTexts(*board, fahrenheit);
    if (!chips.isEmpty()) {
        if (suppressedLine)
            column->addSpacing(8);
        auto *line = new QWidget(m_body);
        line->setObjectName(m_prefix + QStringLiteral("-chips"));
        auto *flow = new FlowLayout(line, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &text : chips) {
            auto *chip = new GlassPanel(0, line);
            chip->setObjectName(m_prefix + QStringLiteral("-chip"));
            chip->setRadii(CornerRadii::all(20));
            chip->setFillRole(&VelkoSurfaces::chipFill);
            chip->setPadding(QMargins(12, 6, 12, 6));
            auto *chipLayout = new QHBoxLayout(chip);
            chipLayout->setContentsMargins(12, 6, 12, 6);
            QLabel *label = plainTextLabel(
                m_prefix + QStringLiteral("-chip-text"), text, 12, QFont::DemiBold, surfaces.ink, chip);
            // A chip's text stays on one line; when the width runs out, the flow layout moves the
            // whole chip to the next row instead.
            label->setWordWrap(false);
            chipLayout->addWidget(label);
            chip->setAccessibleName(text);
            flow->addWidget(chip);
        }
        column->addWidget(line);
    }
    const auto heading = [&](const char *key, const QString &objectName) {
        column->addSpacing(12);
        column->addWidget(plainTextLabel(objectName, UiCopy::t(key), 12, QFont::DemiBold, surfaces.mutedInk, m_body));
        column->addSpacing(6);
    };
    if (!board->topTaxa.isEmpty()) {
        heading("species", m_prefix + QStringLiteral("-species"));
        for (const SiteBoardTaxon &taxon : board->topTaxa) {
            // Prefers vernacularNl, then vernacularEn, then the scientific name, and treats an
            // empty string like a missing one. With an empty vernacularNl, "Octopus" as
            // vernacularEn and a count of 4, the row reads "Octopus · 4".
            QString name = taxon.scientificName;
            if (taxon.vernacularNl && !taxon.vernacularNl->isEmpty())
                name = *taxon.vernacularNl;
            else if (taxon.vernacularEn && !taxon.vernacularEn->isEmpty())
                name = *taxon.vernacularEn;
            column->addWidget(plainTextLabel(m_prefix + QStringLiteral("-taxon-") + taxon.scientificName,
                name + QStringLiteral(" · ") + QString::number(taxon.count), 13, QFont::Normal, surfaces.ink, m_body));
            column->addSpacing(4);
        }
    }
    if (!board->buddies.isEmpty()) {
        heading("buddiesHere", m_prefix + QStringLiteral("-buddies"));
        for (const SiteBoardBuddy &buddy : board->buddies) {
            column->addWidget(plainTextLabel(m_prefix + QStringLiteral("-buddy"),
                buddy.displayName + QStringLiteral(" · ") + QString::number(buddy.diveCount), 13, QFont::Normal,
                surfaces.ink, m_body));
            column->addSpacing(4);
        }
    }
}

// ---- Wish-list button ----

HorizonDiscButton::HorizonDiscButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("site-detail-horizon"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
}

// Repaints only on a real change, so callers may pass the current state as often as they like.
void HorizonDiscButton::setFilled(bool filled)
{
    if (m_filled == filled)
        return;
    m_filled = filled;
    update();
}

// Draws a dark disc, a white ring while focused, and the glyph: solid when filled, otherwise just
// its contour. The disc's alpha is cut to a whole number, 0.45 * 255 = 114.75 becoming 114.
void HorizonDiscButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.45 * 255)));
    painter.drawEllipse(QRectF(rect()));
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 wide pen reaches 1 to each side of the path, so an inset of 1.5 puts the ring
        // between 0.5 and 2.5 from the edge, inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        painter.setPen(Qt::NoPen);
    }
    const QColor colour = kHorizon;
    const QFont font = materialIconFont(22);
    const QString glyph = QString(QChar(MaterialIcon::explore));
    if (m_filled) {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignCenter, glyph);
        return;
    }
    // Outlined: the compass's outline only.
    QPainterPath path;
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(glyph);
    // addText wants the baseline origin, while box is measured from that origin, so its left and
    // top are subtracted to centre the ink. For example, in 40 by 40 with a box at left 2, top -20
    // and 18 by 18 in size, the origin is (20 - 9 - 2, 20 + 20 - 9) = (9, 31), and the glyph
    // covers 11 to 29 both ways.
    path.addText(
        QPointF(width() / 2.0 - box.width() / 2.0 - box.left(), height() / 2.0 - box.top() - box.height() / 2.0), font,
        glyph);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 1.6));
    painter.drawPath(path);
}

// ---- Catalogue link dialog ----

LinkCatalogDialog::LinkCatalogDialog(HttpKestrovaneApi &api, QString accessToken, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_token(std::move(accessToken))
{
    setObjectName(QStringLiteral("link-catalog-dialog"));
    setFixedWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("link-catalog-search"));
    m_field->setPlaceholderText(UiCopy::t("searchDiveLocation"));
    m_field->setAccessibleName(UiCopy::t("searchDiveLocation"));
    column->addWidget(m_field);
    column->addSpacing(12);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("link-catalog-progress"));
    // An empty range makes the bar run without a percentage, as the search reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setVisible(false);
    column->addWidget(m_progress);
    auto *scroll = clearScrollArea(Qt::Vertical, this);
    scroll->setObjectName(QStringLiteral("link-catalog-scroll"));
    scroll->setMaximumHeight(240);
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("link-catalog-list"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch must remain the last item: it pushes the rows to the top, and showResults
    // counts on it when clearing and inserting.
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    column->addWidget(scroll);
    // Each edit starts its own search. The returned task can be dropped because a QCoro coroutine
    // starts at once and runs on without its handle, so search itself has to cope with late
    // answers and a closed dialog.
    connect(m_field, &QLineEdit::textChanged, this,
        [this](const QString &text) { [[maybe_unused]] auto searching = search(text); });
}

void LinkCatalogDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus is set once control is back in the event loop, after the show has run its course.
    // The timer is bound to the field and is cancelled if the field goes first.
    QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)] {
        if (field)
            field->setFocus();
    });
}

// The text is taken by value because the coroutine outlives the signal that passed it. Each call
// takes a number, and only the holder of the latest may change the list. Typing "ab" and then
// "abc" gives numbers 1 and 2; if the answer to 1 comes last or first, it is discarded either way.
QCoro::Task<void> LinkCatalogDialog::search(QString text)
{
    const quint64 number = ++m_searchNumber;
    // Trimming is for the count only: " a " counts as one character and clears the list, while a
    // longer text is sent with its spaces.
    if (text.trimmed().size() < 2) {
        m_results.clear();
        // A newer short text also outdates a search still running.
        m_searching = false;
        showResults();
        co_return;
    }
    m_searching = true;
    // Shows the bar while the earlier results stay listed and can still be chosen.
    showResults();
    QPointer<LinkCatalogDialog> self(this);
    QList<NamedEntity> found;
    bool answered = false;
    try {
        found = co_await m_api.searchSites(m_token, text);
        // A failure is not reported: the flag stays false, the bar disappears and the earlier
        // results are kept. An answer without hits, by contrast, empties the list.
        answered = true;
    } catch (...) {
        answered = false;
    }
    // Only the newest search sets the list: an older text answering late
    // would show sites the diver no longer looks for.
    if (!self || number != m_searchNumber)
        co_return;
    m_searching = false;
    if (answered) {
        m_results.clear();
        for (NamedEntity &entity : found) {
            // Results from other sources are left out, which lets chooseCatalogSite set the source
            // of the chosen entry without being told it.
            if (entity.source == QLatin1String("catalog"))
                m_results.append(std::move(entity));
        }
    }
    showResults();
}

// Rebuilds the rows from m_results and sets the bar from m_searching, so both must be up to date
// before the call.
void LinkCatalogDialog::showResults()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_progress->setVisible(m_searching);
    // Stops at one item to keep the trailing stretch. takeAt hands over the layout item, and
    // deleting that does not delete its widget, so the two are released separately.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (qsizetype i = 0; i < m_results.size(); ++i) {
        const NamedEntity &entity = m_results[i];
        auto *content = new QWidget;
        auto *texts = new QVBoxLayout(content);
        texts->setContentsMargins(8, 8, 8, 8);
        texts->setSpacing(2);
        texts->addWidget(
            plainTextLabel(QStringLiteral("link-catalog-name"), entity.name, 14, QFont::Normal, surfaces.ink, content));
        if (entity.secondary && !entity.secondary->isEmpty()) {
            texts->addWidget(plainTextLabel(QStringLiteral("link-catalog-subtitle"), *entity.secondary, 12,
                QFont::Normal, surfaces.mutedInk, content));
        }
        auto *row = new TileButton(content, m_list);
        row->setObjectName(QStringLiteral("link-catalog-result-") + QString::number(i));
        row->setAccessibleName(entity.name);
        // The order, id and then name, is what chooseCatalogSite reads back. The handler holds a
        // copy, as m_results may have been replaced by the time of the click.
        const QStringList chosen{entity.id, entity.name};
        connect(row, &QAbstractButton::clicked, this, [this, chosen] { OverlayHost::close(this, chosen); });
        // Inserts just before the stretch: with only the stretch present the index is 0, for the
        // next row it is 1, so the rows keep the order of the results.
        m_rows->insertWidget(m_rows->count() - 1, row);
    }
}

// Completes when the dialog closes, with a value only if a row was clicked; without an overlay
// host it gives nothing at once. The api is held by reference and must live until then.
QCoro::Task<std::optional<NamedEntity>> chooseCatalogSite(HttpKestrovaneApi &api, QString accessToken, QWidget *context)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return std::nullopt;
    auto *dialog = new AlertDialog(UiCopy::t("linkToCatalogSite"), QString());
    dialog->setObjectName(QStringLiteral("link-catalog"));
    // There is no message text, and a hidden label takes no room above the search field.
    dialog->bodyLabel()->hide();
    auto *search = new LinkCatalogDialog(api, std::move(accessToken));
    dialog->addContent(search);
    dialog->addAction(QStringLiteral("link-catalog-cancel"), UiCopy::t("cancel"), QVariant());
    const std::optional<QStringList> chosen = co_await host->push<QStringList>(dialog, OverlayOptions::dialog());
    // Cancel passes an empty QVariant; whatever is not a list of exactly two entries counts as no
    // choice, which also guards the two reads below.
    if (!chosen || chosen->size() != 2)
        co_return std::nullopt;
    // Only the id, name and source are filled in; the subtitle seen in the list is not carried
    // over.
    NamedEntity entity;
    entity.id = chosen->at(0);
    entity.name = chosen->at(1);
    entity.source = QStringLiteral("catalog");
    co_return entity;
}
