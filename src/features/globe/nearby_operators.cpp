/*
 * Shows the dive centres that m_state finds near a place, as a searchable list or as one line of
 * text. Data flows one way: the origin, the session and the widget's visibility go into the state,
 * and its changed signal leads to rebuild(), which throws the old content away and builds the
 * branch that fits the state now. Clicks go back the same path: a row's button calls adopt() on
 * the state, and the change that follows redraws the row. Taps on a row go to the globe's
 * controller and leave the state alone.
 */
#include "features/globe/nearby_operators.h"

#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/globe_scope.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/overlay_host.h"
#include "widgets/panel_picker.h"
#include "widgets/remote_photo.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NearbyOperators::NearbyOperators(
    HttpKestrovaneApi &api, Session session, QString keyPrefix, SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_state(api, clock, std::move(session))
    , m_prefix(std::move(keyPrefix))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(key(QStringLiteral("nearby-operators")));
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_state, &NearbyOperatorsState::changed, this, &NearbyOperators::rebuild);
    connect(&m_state, &NearbyOperatorsState::notice, this, [this](const QString &text) {
        // A widget that stands outside a window with an overlay host has nowhere to show the
        // toast, so the notice is dropped there.
        if (OverlayHost *host = OverlayHost::of(this)) {
            Toast toast;
            toast.text = text;
            toast.key = key(QStringLiteral("nearby-operators-toast"));
            host->showToast(std::move(toast));
        }
    });
    // The first build happens before any show event has activated the state, so that the column
    // holds content from the start.
    rebuild();
}

void NearbyOperators::setOrigin(NearbyOrigin origin)
{
    m_state.setOrigin(std::move(origin));
}

void NearbyOperators::setSession(Session session)
{
    m_state.setSession(std::move(session));
}

void NearbyOperators::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_state.setActive(true);
}

void NearbyOperators::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Qt also sends a hide event when the window is minimised, and isVisible() stays true then, so
    // the state stays active. An explicit hide clears it first, and the state is switched off.
    m_state.setActive(isVisible());
}

void NearbyOperators::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

// Picks the end of a row by the centre's standing: already in the logbook, being adopted just now,
// or free to adopt. The logbook test comes first, so a centre that is in it shows the label even
// while adopting() still names it. The widgets are made without a parent; the caller has to place
// them.
QWidget *NearbyOperators::trailingFor(const DirectoryHit &hit)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    if (m_state.inLogbook(hit)) {
        QLabel *label = plainTextLabel(key(QStringLiteral("operator-in-logbook-") + hit.id), UiCopy::t("inLogbook"), 12,
            QFont::Normal, surfaces.mutedInk, nullptr);
        label->setWordWrap(false);
        return label;
    }
    if (m_state.adopting() == hit.id) {
        auto *spinner = new BusySpinner(16, 2, surfaces.accent);
        spinner->setObjectName(key(QStringLiteral("operator-adopting-") + hit.id));
        return spinner;
    }
    auto *adopt = new QPushButton(UiCopy::t("adopt"));
    adopt->setObjectName(key(QStringLiteral("operator-adopt-") + hit.id));
    adopt->setAccessibleName(UiCopy::t("adopt") + QStringLiteral(" · ") + hit.name);
    adopt->setFlat(true);
    adopt->setCursor(Qt::PointingHandCursor);
    adopt->setStyleSheet(QStringLiteral("QPushButton { color: #14B8A6; font-weight: 600; padding: 4px 8px; }"));
    QPointer<NearbyOperators> self(this);
    connect(adopt, &QPushButton::clicked, this, [self, hit] {
        // Another centre being adopted: the click is ignored by the state.
        if (self) {
            // The task is dropped on purpose: the coroutine runs on without it, and its outcome
            // comes back through the state's signals.
            [[maybe_unused]] auto task = self->m_state.adopt(hit);
        }
    });
    return adopt;
}

void NearbyOperators::rebuild()
{
    // The list is built again on every change (an adoption, a theme): the
    // new one opens as the old one was and keeps what the diver searched for.
    bool wasOpen = false;
    // No list has -1 rows, so without an earlier picker the comparison with the new row count
    // fails and the picker keeps its default opening.
    int oldCount = -1;
    QString query;
    if (m_picker) {
        wasOpen = m_picker->isOpen();
        oldCount = m_picker->itemCount();
        query = m_picker->searchText();
    }
    // The old rows may hold the button whose click led here.
    if (m_content) {
        // Hidden and taken out of the parent at once, so that old and new content do not share the
        // column until the event loop deletes the old one.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const auto line = [&](const QString &name, const QString &text) {
        return plainTextLabel(key(name), text, 13, QFont::Normal, surfaces.mutedInk, this);
    };
    const QList<DirectoryHit> &schools = m_state.schools();
    QWidget *content = nullptr;
    // The spinner is for a first load. When centres are already known, a new load falls through to
    // the branches below, and the list stays readable meanwhile.
    if (m_state.loading() && schools.isEmpty()) {
        content = new QWidget(this);
        content->setObjectName(key(QStringLiteral("nearby-operators-loading")));
        auto *box = new QVBoxLayout(content);
        box->setContentsMargins(0, 8, 0, 8);
        box->addWidget(new BusySpinner(20, 2, surfaces.accent, content), 0, Qt::AlignHCenter);
    } else if (m_state.disabled()) {
        content = line(QStringLiteral("nearby-operators-disabled"), UiCopy::t("schoolsNearby"));
    } else if (m_state.blocked()) {
        content = line(QStringLiteral("nearby-operators-blocked"), UiCopy::t("impreciseLocationSchools"));
    } else if (m_state.error()) {
        content = line(QStringLiteral("nearby-operators-error"), *m_state.error());
    } else if (!schools.isEmpty()) {
        content = new QWidget(this);
        auto *box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        PanelPickerBase::Options options;
        const QString noun = UiCopy::t(schools.size() == 1 ? "schoolOne" : "schoolMany");
        options.title = UiCopy::t("nNounNearby", {{"count", QString::number(schools.size())}, {"noun", noun}});
        options.searchHint = UiCopy::t("searchSchool");
        options.emptyText = UiCopy::t("noSchoolsForQuery");
        options.searchFieldKey = key(QStringLiteral("nearby-operators-search"));
        options.listKey = key(QStringLiteral("nearby-operators-list"));
        options.collapseThreshold = 4;
        options.maxListHeight = 240;
        // With 6 rows before and 6 after, as when one row turns from button to label, the list
        // stays as the diver left it. With 6 before and 9 after it counts as a new list and the
        // picker decides.
        if (oldCount == schools.size())
            options.initiallyOpen = wasOpen;
        PanelPicker<DirectoryHit>::Describe describe;
        describe.labelOf = [](const DirectoryHit &hit) { return hit.name; };
        describe.subtitleOf = [](const DirectoryHit &hit) -> std::optional<QString> {
            QString text = formatDirectoryDistance(hit.distance);
            if (hit.city && !hit.city->isEmpty())
                text += QStringLiteral(" · ") + *hit.city;
            return text;
        };
        const QColor border = surfaces.panelBorder;
        describe.leadingOf = [border](const DirectoryHit &) -> QWidget * {
            return remoteCirclePhoto(border, MaterialIcon::storefront, std::nullopt);
        };
        describe.trailingOf = [this](const DirectoryHit &hit) { return trailingFor(hit); };
        QPointer<NearbyOperators> self(this);
        describe.onTap = [self](const DirectoryHit &hit) {
            // The globe turns to the centre; the selection stays.
            if (!self)
                return;
            // Outside a globe scope there is no controller, and the tap does nothing.
            if (GlobeSelectionController *globe = GlobeScope::of(self))
                globe->requestFocus(LatLng{hit.latitude, hit.longitude});
        };
        auto *picker = new PanelPicker<DirectoryHit>(std::move(options), std::move(describe), schools, content);
        picker->setObjectName(key(QStringLiteral("nearby-operators-picker")));
        if (!query.isEmpty()) {
            // The new picker starts with an empty search, so the text goes back in through its
            // field, which is found by the same key that was given in the options above.
            if (auto *search = picker->findChild<QLineEdit *>(key(QStringLiteral("nearby-operators-search"))))
                search->setText(query);
        }
        m_picker = picker;
        box->addWidget(picker);
        if (!m_state.attribution().isEmpty()) {
            QLabel *attribution = plainTextLabel(key(QStringLiteral("nearby-operators-attribution")),
                m_state.attribution(), 11, QFont::Normal, surfaces.mutedInk, content);
            box->addWidget(attribution);
        }
    } else {
        content = line(QStringLiteral("nearby-operators-empty"), UiCopy::t("noSchoolsNearby"));
    }
    m_content = content;
    m_column->addWidget(content);
}
