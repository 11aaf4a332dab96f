/*
 * Leads from a dive computer's brand and model to a dump of its dives, and from that dump to an
 * import. Handlers change the sheet's members (vendor, model, link kind, hits, dump, busy,
 * message) and then call refresh, which rebuilds the choice block and the body from them.
 * runImport is the pipeline: take the held dump or download one, convert or decode it, enrich it,
 * preview it on the server, let the user pick, and close the overlay with a result. Coroutines
 * copy what they need before an await and test a QPointer afterwards, as the sheet may be closed
 * meanwhile.
 */
#include "features/dive_edit/computer_import_sheet.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "data/kestrovane_htm_profile.h"
#include "data/libdc_profile.h"
#include "features/dive_edit/import_pick_sheet.h"
#include "l10n/ui_copy.h"
#include "media/pick_image.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/editor_sheet.h"
#include "widgets/flow_layout.h"
#include "widgets/overlay_host.h"
#include "widgets/plain_button_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kSourceGlyphSize = 18;

// The icon a button shows, drawn from the icon font when the sheet is coloured.
void setGlyph(QAbstractButton *button, char16_t glyph)
{
    // Kept as a property, not as a finished icon, so recolor can draw the glyph again in the
    // current ink when the palette changes.
    button->setProperty("glyph", uint(glyph));
}

// Sent with both the preview and the import, so the two calls describe the same bytes in the same
// way.
const QString kDumpKind = QStringLiteral("libdivecomputer");

// A list row of a title and a muted second line; the whole row is the button.
class TwoLineRow : public QAbstractButton
{
public:
    TwoLineRow(const QString &key, const QString &title, const QString &subtitle, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_subtitle(subtitle)
    {
        setObjectName(key);
        setText(title);
        // The subtitle is painted by hand and would otherwise be unknown to a screen reader, so it
        // joins the title: "title, subtitle".
        setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle);
        setCursor(Qt::PointingHandCursor);
        // Rows can be reached with Tab; paintEvent gives the focused row the same fill as a
        // hovered one.
        setFocusPolicy(Qt::StrongFocus);
    }

    QSize sizeHint() const override { return {240, m_subtitle.isEmpty() ? 40 : 52}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        if (underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(surfaces.chipFill);
            painter.drawRoundedRect(rect().adjusted(0, 1, 0, -1), 10, 10);
        }
        QFont title = font();
        title.setPixelSize(15);
        painter.setFont(title);
        painter.setPen(surfaces.ink);
        // Title and subtitle share this rectangle, one aligned to its top and one to its bottom.
        // In a row 52 px high it is 40 px high, which leaves room for the 15 px and 12 px texts.
        const QRect text = rect().adjusted(12, 6, -12, -6);
        if (m_subtitle.isEmpty()) {
            painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, text.isEmpty() ? QString() : this->text());
            return;
        }
        painter.drawText(text, Qt::AlignTop | Qt::AlignLeft, this->text());
        QFont small = font();
        small.setPixelSize(12);
        painter.setFont(small);
        painter.setPen(surfaces.mutedInk);
        painter.drawText(text, Qt::AlignBottom | Qt::AlignLeft, m_subtitle);
    }

    void enterEvent(QEnterEvent *event) override
    {
        // The fill depends on underMouse(), so entering and leaving each ask for a repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    QString m_subtitle;
};

// A chip with a label and a delete button.
QWidget *deletableChip(const QString &key, const QString &label, bool enabled, std::function<void()> onDelete)
{
    auto *chip = new QFrame;
    chip->setObjectName(key);
    // recolor finds chips by this property and gives them their background.
    chip->setProperty("chip", true);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(4);
    auto *text = new QLabel(label, chip);
    text->setObjectName(key + QStringLiteral("-label"));
    row->addWidget(text);
    auto *remove = new QToolButton(chip);
    remove->setObjectName(key + QStringLiteral("-delete"));
    remove->setText(QStringLiteral("✕"));
    remove->setAutoRaise(true);
    remove->setAccessibleName(UiCopy::t("delete") + QStringLiteral(" ") + label);
    remove->setEnabled(enabled);
    // The chip is the connection's context, so the handler is dropped together with the chip when
    // refresh replaces it.
    QObject::connect(remove, &QToolButton::clicked, chip, std::move(onDelete));
    row->addWidget(remove);
    chip->setAccessibleName(label);
    return chip;
}

QString busName(ComputerLinkKind kind)
{
    return UiCopy::t(kind == ComputerLinkKind::usb ? "linkUsb" : "linkBluetooth");
}

// "log.dlf" becomes "log.libdc.json"; a name without a dot stays as it is.
QString decodedDumpName(const QString &name)
{
    // Just the last extension is replaced: "a.b.bin" becomes "a.b.libdc.json".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot) + QStringLiteral(".libdc.json");
}

} // namespace

// These narrow what the picker offers; runImport then tells the formats apart by the bytes, not by
// the extension.
QStringList computerDumpFileExtensions()
{
    return {QStringLiteral("json"), QStringLiteral("libdc"), QStringLiteral("dump"), QStringLiteral("dlf"),
        QStringLiteral("bin"), QStringLiteral("htm"), QStringLiteral("html")};
}

QCoro::Task<std::optional<DownloadedDump>> pickComputerDumpFile()
{
    const QStringList extensions = computerDumpFileExtensions();
    const std::optional<QList<PlatformFile>> files = co_await pickPlatformFiles(extensions);
    // A cancelled picker, an empty list and a file without bytes all end as no dump, which
    // pickDump treats as no change.
    if (!files || files->isEmpty() || !files->first().bytes)
        co_return std::nullopt;
    co_return DownloadedDump{*files->first().bytes, files->first().name};
}

QString computerImportErrorText(std::exception_ptr error)
{
    // Rethrowing is the way to get at the type inside an exception_ptr. The specific type is
    // caught first, because its message is shown unchanged.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.message();
    } catch (const std::exception &other) {
        const QString text = QString::fromUtf8(other.what());
        // The prefix is 11 characters long, so "Exception: no device" is shown as "no device".
        if (text.startsWith(QLatin1String("Exception: ")))
            return text.mid(11);
        return humanizeApiError(other);
    } catch (...) {
        return humanizeApiError(std::current_exception());
    }
}

ComputerImportSheet::ComputerImportSheet(HttpKestrovaneApi &api, Session session,
    std::unique_ptr<LiveComputerScanner> scanner, std::optional<int> pickLimit, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_scanner(std::move(scanner))
    , m_pickLimit(pickLimit)
{
    setObjectName(QStringLiteral("computer-import-sheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto *top = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("computer-import-title"));
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setPixelSize(20);
    bold.setBold(true);
    m_title->setFont(bold);
    top->addWidget(m_title, 1);
    top->addWidget(new VelkoSheetCloseButton(QStringLiteral("computer-import-close")));
    layout->addLayout(top);

    m_choice = new QWidget(this);
    m_choice->setObjectName(QStringLiteral("computer-import-choice"));
    // A layout constructed with a widget installs itself on it; refresh later reaches it through
    // m_choice->layout().
    new QVBoxLayout(m_choice);
    m_choice->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_choice);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("computer-import-search"));
    m_search->setClearButtonEnabled(true);
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    // textEdited fires for the user's typing but not for setText, so refresh can write the field
    // without starting another search.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { onSearchChanged(text); });
    layout->addWidget(m_search);

    m_bodyHost = new QVBoxLayout;
    // The stretch of 1 gives the body the height that the other parts leave over.
    layout->addLayout(m_bodyHost, 1);

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("computer-import-message"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setProperty("muted", true);
    layout->addWidget(m_messageLabel);

    m_submit = new QPushButton(this);
    m_submit->setObjectName(QStringLiteral("computer-import-submit"));
    m_submit->setMinimumHeight(44);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: #14B8A6; color: white; border-radius: 12px; "
                                           "font-weight: 600; } QPushButton:disabled { background: rgba(20, 184, "
                                           "166, 90); color: rgba(255, 255, 255, 160); }"));
    // The returned task is dropped here and at the other click handlers. A QCoro task starts at
    // once and runs on without its handle, so failures have to be caught inside the coroutine.
    connect(m_submit, &QPushButton::clicked, this, [this] { runImport(); });
    layout->addWidget(m_submit);

    // Comes first so that the widgets are filled while loadCatalog waits for the server. Without a
    // token loadCatalog ends at once and refreshes again.
    refresh();
    loadCatalog();
}

ComputerImportSheet::~ComputerImportSheet()
{
    // A download or decode still running would hold the USB device: end it.
    // Its coroutine finds the sheet gone and touches nothing.
    if (m_scanner)
        m_scanner->cancel();
}

std::optional<QString> ComputerImportSheet::token() const
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        return std::nullopt;
    return m_session.accessToken;
}

QCoro::Task<void> ComputerImportSheet::loadCatalog()
{
    const std::optional<QString> access = token();
    if (!access) {
        m_loading = false;
        m_message = UiCopy::t("notSignedInDot");
        refresh();
        co_return;
    }
    QPointer<ComputerImportSheet> self(this);
    // Taken before the await so that the call does not depend on the sheet's members.
    HttpKestrovaneApi *api = &m_api;
    try {
        const QList<DiveComputerVendor> vendors = co_await api->listComputerVendors(*access);
        if (!self)
            co_return;
        // The restored choice is built in locals and assigned together below, so a failure on the
        // way leaves the members as they were.
        std::optional<DiveComputerVendor> vendor;
        std::optional<QString> model;
        ComputerLinkKind kind = m_kind;
        bool remembered = false;
        if (const std::optional<LastComputerChoice> last = m_store.read()) {
            for (const DiveComputerVendor &v : vendors) {
                if (v.id == last->vendorId) {
                    vendor = v;
                    break;
                }
            }
            // A brand that is still listed is kept even if its model is not; the sheet then opens
            // on that brand's models, and the choice does not count as remembered.
            if (vendor && vendor->models.contains(last->model)) {
                model = last->model;
                remembered = true;
                // No kind is stored when the last import came from a dump file, and the sheet's
                // current kind then stands.
                if (last->kind)
                    kind = *last->kind;
            }
        }
        m_vendors = vendors;
        m_vendor = vendor;
        m_model = model;
        m_kind = kind;
        m_remembered = remembered;
        m_loading = false;
        // An empty catalogue is a successful answer, yet it leaves nothing to choose, so it gets a
        // message too.
        m_message = vendors.isEmpty() ? std::optional<QString>(UiCopy::t("noBrands")) : std::nullopt;
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        m_message = humanizeApiError(std::current_exception());
    }
    refresh();
}

QList<DiveComputerVendor> ComputerImportSheet::filteredVendors() const
{
    // Both sides are lowercased, and the query may occur anywhere in the label, not just at its
    // start.
    const QString query = m_query.trimmed().toLower();
    if (query.isEmpty())
        return m_vendors;
    QList<DiveComputerVendor> found;
    for (const DiveComputerVendor &vendor : m_vendors) {
        if (vendor.label.toLower().contains(query))
            found.append(vendor);
    }
    return found;
}

QList<QString> ComputerImportSheet::filteredModels() const
{
    // buildModelList runs with a vendor set, but an empty result here spares other callers that
    // condition.
    if (!m_vendor)
        return {};
    const QString query = m_query.trimmed().toLower();
    if (query.isEmpty())
        return m_vendor->models;
    QList<QString> found;
    for (const QString &model : m_vendor->models) {
        if (model.toLower().contains(query))
            found.append(model);
    }
    return found;
}

QList<ComputerImportSheet::ModelHit> ComputerImportSheet::modelHitsFor(const QString &text) const
{
    const QString query = text.trimmed().toLower();
    // Without a query there are no hits, so the untouched list shows brands and not the models of
    // every brand.
    if (query.isEmpty())
        return {};
    QList<ModelHit> hits;
    for (const DiveComputerVendor &vendor : m_vendors) {
        for (const QString &model : vendor.models) {
            if (model.toLower().contains(query))
                hits.append({vendor, model});
        }
    }
    return hits;
}

void ComputerImportSheet::onSearchChanged(const QString &text)
{
    // The shortcut applies while no brand is chosen; within a brand, typing just filters its
    // models.
    if (!m_vendor) {
        const QList<ModelHit> hits = modelHitsFor(text);
        const QString query = text.trimmed().toLower();
        // Only a query of two characters or more that is the start of the one
        // model it finds chooses at once.
        if (hits.size() == 1 && query.size() >= 2 && hits.first().model.toLower().startsWith(query)) {
            // With the models "Alpha 2" and "Beta 2", typing "al" selects "Alpha 2" at once.
            // Typing "2" finds both and "pha" is not the start of a name, so those two filter the
            // list.
            selectComputer(hits.first().vendor, hits.first().model);
            return;
        }
    }
    m_query = text;
    refresh();
}

void ComputerImportSheet::selectComputer(const DiveComputerVendor &vendor, const QString &model)
{
    // The focused widget may be the search field, which is about to be hidden, or a row that
    // refresh is about to replace.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    m_vendor = vendor;
    m_model = model;
    m_query.clear();
    // Hits were found for the previous model, so they and the selected one are dropped.
    m_hits.clear();
    m_hit.reset();
    resetListScroll();
    // Has to precede refresh: it sets m_remembered, which decides whether the caption and the
    // forget button are built.
    persistChoice(vendor.id, model);
    refresh();
}

void ComputerImportSheet::chooseKind(ComputerLinkKind kind)
{
    // runImport keeps working with the chosen source while it waits, so the kind may not change
    // under it.
    if (m_busy)
        return;
    m_kind = kind;
    // Hits belong to the bus they were found on. A held dump is kept, and it still goes first at
    // the next import.
    m_hits.clear();
    m_hit.reset();
    // Choosing the dump file does not overwrite the bus remembered earlier for this computer.
    if (kind != ComputerLinkKind::dump && m_vendor && m_model)
        persistChoice(m_vendor->id, *m_model);
    refresh();
}

void ComputerImportSheet::clearVendor()
{
    m_vendor.reset();
    // A model has no meaning without its brand, so both go. The stored choice is left as it is;
    // forgetComputer is what erases it.
    m_model.reset();
    m_query.clear();
    m_hits.clear();
    m_hit.reset();
    resetListScroll();
    refresh();
}

void ComputerImportSheet::clearModel()
{
    // The brand stays, so the body falls back to the list of its models.
    m_model.reset();
    m_query.clear();
    m_hits.clear();
    m_hit.reset();
    resetListScroll();
    refresh();
}

void ComputerImportSheet::forgetComputer()
{
    m_store.clear();
    m_remembered = false;
    m_vendor.reset();
    m_model.reset();
    m_kind = ComputerLinkKind::bluetooth;
    m_query.clear();
    m_hits.clear();
    m_hit.reset();
    // Unlike clearVendor and clearModel, this also drops the held dump and goes back to Bluetooth,
    // which returns the sheet to a clean start.
    m_dump.reset();
    resetListScroll();
    refresh();
}

void ComputerImportSheet::persistChoice(const QString &vendorId, const QString &model)
{
    // A dump is stored as no kind, because a file picked once is not a link that can be offered
    // again next time.
    const std::optional<ComputerLinkKind> kind
        = m_kind == ComputerLinkKind::dump ? std::nullopt : std::optional<ComputerLinkKind>(m_kind);
    m_store.save(LastComputerChoice{vendorId, model, kind});
    m_remembered = true;
}

void ComputerImportSheet::resetListScroll()
{
    // Both are needed: refresh copies the live scroll bar into m_listOffset before it rebuilds, so
    // clearing just the offset would be undone there.
    m_listOffset = 0;
    if (m_list)
        m_list->verticalScrollBar()->setValue(0);
}

QCoro::Task<void> ComputerImportSheet::scan()
{
    if (!m_vendor || !m_model)
        co_return;
    m_scanning = true;
    m_hits.clear();
    m_hit.reset();
    // An old error is cleared before the search, so a message shown afterwards belongs to this
    // scan.
    m_message.reset();
    refresh();
    QPointer<ComputerImportSheet> self(this);
    LiveComputerScanner *scanner = m_scanner.get();
    // The values are copied because the sheet, and with it these members, may go while the scan
    // runs.
    const ComputerLinkKind kind = m_kind;
    const QString model = *m_model;
    const QString vendorId = m_vendor->id;
    try {
        const QList<LiveComputerHit> hits = co_await scanner->scan(kind, model, vendorId);
        if (!self)
            co_return;
        m_hits = hits;
        // A single hit is selected at once and makes the import button usable; with two or more
        // the user has to choose.
        if (hits.size() == 1)
            m_hit = hits.first();
        m_scanning = false;
    } catch (...) {
        if (!self)
            co_return;
        m_scanning = false;
        m_message = computerImportErrorText(std::current_exception());
    }
    refresh();
}

QCoro::Task<void> ComputerImportSheet::pickDump()
{
    // m_picking keeps a second press from opening another picker while the first is still open.
    if (m_picking || m_busy)
        co_return;
    m_picking = true;
    refresh();
    QPointer<ComputerImportSheet> self(this);
    try {
        std::optional<DownloadedDump> picked = co_await pickComputerDumpFile();
        if (!self)
            co_return;
        // A cancelled picker changes neither the dump held before nor the link kind.
        if (picked) {
            m_dump = std::move(picked);
            // The fallback button of the Bluetooth and USB views ends here too, so the body
            // switches to the dump view, which shows the file's name.
            m_kind = ComputerLinkKind::dump;
        }
    } catch (...) {
        // A picker that fails shows nothing here.
        if (!self)
            co_return;
    }
    // Reached after a pick, a cancel and a failure alike, so the pick button becomes usable again
    // each time.
    m_picking = false;
    refresh();
}

QCoro::Task<void> ComputerImportSheet::runImport()
{
    const std::optional<QString> access = token();
    if (!access) {
        m_message = UiCopy::t("notSignedInDot");
        refresh();
        co_return;
    }
    // The button is disabled while busy; this also stops a call that arrives by another way.
    if (m_busy)
        co_return;
    QPointer<ComputerImportSheet> self(this);
    HttpKestrovaneApi *api = &m_api;
    LiveComputerScanner *scanner = m_scanner.get();
    const std::optional<int> pickLimit = m_pickLimit;

    // A held dump goes before a chosen computer: nothing is downloaded then.
    if (!m_dump && m_hit && m_kind != ComputerLinkKind::dump) {
        m_busy = true;
        m_message.reset();
        refresh();
        // The coroutine's own copy, so the download does not refer to a member of a sheet that may
        // be closed.
        const LiveComputerHit hit = *m_hit;
        try {
            DownloadedDump downloaded = co_await scanner->download(hit);
            if (!self)
                co_return;
            // Once stored, the download is not repeated: if a later step fails, the next press
            // starts from this dump.
            m_dump = std::move(downloaded);
        } catch (const LiveRunCancelled &) {
            // A cancelled run is no failure, so it clears busy without a message. This handler has
            // to stand before the general one, which would show the cancellation as an error.
            if (!self)
                co_return;
            m_busy = false;
            refresh();
            co_return;
        } catch (...) {
            if (!self)
                co_return;
            m_busy = false;
            m_message = computerImportErrorText(std::current_exception());
            refresh();
            co_return;
        }
    }
    if (!m_dump || !m_vendor || !m_model)
        co_return;

    // Busy may already be on from the download. The refresh still matters, as the button's text
    // changes from reading to importing now that a dump is held.
    m_busy = true;
    m_message.reset();
    refresh();
    // Local copies are converted below, and m_dump is replaced once the result is complete; a
    // decode that throws leaves the original file held.
    QByteArray bytes = m_dump->bytes;
    QString name = m_dump->name;
    const QString vendorId = m_vendor->id;
    const QString model = *m_model;
    try {
        // Tested before the JSON check, since a profile page is not JSON and would otherwise be
        // sent to the decoder.
        if (looksLikeKestrovaneHtmProfile(bytes)) {
            const std::optional<QByteArray> converted = kestrovaneHtmToLibdcDump(bytes);
            if (!converted) {
                m_busy = false;
                m_message = UiCopy::t("errProfileFile");
                refresh();
                co_return;
            }
            ComputerImportResult result;
            result.dump = *converted;
            // Tells the caller that the result carries a profile and no picked dives; this route
            // skips the preview and the import on the server.
            result.profileOnly = true;
            OverlayHost::close(this, QVariant::fromValue(result));
            co_return;
        }
        // A dump that is already JSON needs no decoder. Raw bytes do, and the decoder is told the
        // chosen model and brand to read them.
        if (!looksLikeLibdcJson(bytes)) {
            QByteArray decoded = co_await scanner->decodeDump(bytes, model, vendorId);
            if (!self)
                co_return;
            bytes = std::move(decoded);
            // The name follows the content, so the server is not given JSON under the raw file's
            // extension.
            name = decodedDumpName(name);
        }
        bytes = enrichLibdcDump(bytes);
        // The held dump is now the decoded and enriched one, so a retry passes the JSON check and
        // is not decoded again; it does go through enrichLibdcDump a second time.
        m_dump = DownloadedDump{bytes, name};

        const QList<ImportCandidate> candidates = co_await api->previewImport(*access, bytes, name, kDumpKind);
        if (!self)
            co_return;
        // The dump stays held, and with busy off the user can pick another file or change the
        // model.
        if (candidates.isEmpty()) {
            m_busy = false;
            m_message = UiCopy::t("importNone");
            refresh();
            co_return;
        }
        const std::optional<QList<ImportPick>> picks = co_await showImportPickSheet(candidates, this, pickLimit);
        if (!self)
            co_return;
        if (!picks || picks->isEmpty()) {
            // The enriched dump stays held: the next press previews it again.
            m_busy = false;
            refresh();
            co_return;
        }
        // Saved once dives have been picked, so a preview that was cancelled or came back empty
        // does not reach this save.
        persistChoice(vendorId, model);
        ComputerImportResult result;
        // An empty limit does not equal 1. With a limit of one the caller gets the candidate and
        // the dump and nothing is imported here; otherwise the server imports the picks and the
        // result carries its job.
        if (pickLimit == 1) {
            for (const ImportCandidate &candidate : candidates) {
                // A pick names its candidate by the index field, which need not be the position in
                // this list.
                if (candidate.index == picks->first().index) {
                    result.candidate = candidate;
                    break;
                }
            }
            result.dump = bytes;
        } else {
            const QList<ImportPick> chosen = *picks;
            ImportJob job = co_await api->importLogbook(*access, bytes, name, kDumpKind, chosen);
            if (!self)
                co_return;
            result.job = std::move(job);
        }
        // Ends the wait in showComputerImportSheet, which hands this result to its caller.
        OverlayHost::close(this, QVariant::fromValue(result));
    } catch (const LiveRunCancelled &) {
        if (!self)
            co_return;
        // Reached when the decoding is cancelled; m_dump still holds the bytes from before it.
        m_busy = false;
        refresh();
    } catch (...) {
        if (!self)
            co_return;
        m_busy = false;
        m_message = computerImportErrorText(std::current_exception());
        refresh();
    }
}

QLabel *ComputerImportSheet::centredMuted(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("muted", true);
    return label;
}

QWidget *ComputerImportSheet::buildBrandList()
{
    const QList<ModelHit> hits = modelHitsFor(m_query);
    const QList<DiveComputerVendor> vendors = filteredVendors();
    // The text differs between a catalogue without brands and a query that finds none.
    if (hits.isEmpty() && vendors.isEmpty())
        return centredMuted(UiCopy::t(m_query.trimmed().isEmpty() ? "noBrands" : "noBrandsForQuery"));
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("computer-import-vendors"));
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Models matching the query stand above the brands, so a search by type needs one tap where
    // going through the brand needs two.
    for (const ModelHit &hit : hits) {
        auto *row = new TwoLineRow(QStringLiteral("computer-import-model-hit-%1-%2").arg(hit.vendor.id, hit.model),
            hit.model, hit.vendor.label, rows);
        // The handler outlives this function and its list of hits, so it captures copies.
        const DiveComputerVendor vendor = hit.vendor;
        const QString model = hit.model;
        connect(row, &QAbstractButton::clicked, this, [this, vendor, model] { selectComputer(vendor, model); });
        column->addWidget(row);
    }
    for (const DiveComputerVendor &vendor : vendors) {
        auto *row = new TwoLineRow(QStringLiteral("computer-import-vendor-") + vendor.id, vendor.label,
            UiCopy::t("brandModelCount", {{"count", QString::number(vendor.models.size())}}), rows);
        connect(row, &QAbstractButton::clicked, this, [this, vendor] {
            // A brand alone is not stored: persistChoice needs a model, and selectComputer
            // supplies it later. The query is cleared because it was typed for brands and would
            // now filter the models.
            m_vendor = vendor;
            m_query.clear();
            resetListScroll();
            refresh();
        });
        column->addWidget(row);
    }
    // Takes up the spare height, so that a short list stays at the top and its rows keep their
    // size.
    column->addStretch();
    return rows;
}

QWidget *ComputerImportSheet::buildModelList()
{
    const QList<QString> models = filteredModels();
    if (models.isEmpty())
        return centredMuted(UiCopy::t("noTypesForQuery"));
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("computer-import-models"));
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The handlers capture this copy and hand it to selectComputer, which assigns it to m_vendor.
    const DiveComputerVendor vendor = *m_vendor;
    for (const QString &model : models) {
        auto *row = new TwoLineRow(QStringLiteral("computer-import-model-") + model, model, {}, rows);
        connect(row, &QAbstractButton::clicked, this, [this, vendor, model] { selectComputer(vendor, model); });
        column->addWidget(row);
    }
    column->addStretch();
    return rows;
}

QWidget *ComputerImportSheet::buildLinkView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("computer-import-link"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(10);

    auto *heading = new QLabel(UiCopy::t("spring"), view);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    auto *chips = new QWidget(view);
    auto *flow = new FlowLayout(chips, 8, 8);
    const std::pair<ComputerLinkKind, QString> kinds[] = {
        {ComputerLinkKind::bluetooth, QStringLiteral("bluetooth")},
        {ComputerLinkKind::usb, QStringLiteral("usb")},
        {ComputerLinkKind::dump, QStringLiteral("dump")},
    };
    for (const auto &[kind, name] : kinds) {
        auto *chip = new QPushButton(chips);
        chip->setObjectName(QStringLiteral("computer-import-source-") + name);
        chip->setCheckable(true);
        // m_kind decides which chip is checked. A click toggles the button by itself, and the
        // refresh in chooseKind then builds the row anew from m_kind.
        chip->setChecked(m_kind == kind);
        chip->setEnabled(!m_busy);
        chip->setText(kind == ComputerLinkKind::dump ? UiCopy::t("dumpFallback") : busName(kind));
        setGlyph(chip,
            kind == ComputerLinkKind::bluetooth ? MaterialIcon::bluetooth
                : kind == ComputerLinkKind::usb ? MaterialIcon::usb
                                                : MaterialIcon::folderOpen);
        chip->setAccessibleName(chip->text());
        // A plain copy, because capturing a structured binding in a lambda is not allowed before
        // C++20.
        const ComputerLinkKind chosen = kind;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { chooseKind(chosen); });
        flow->addWidget(chip);
    }
    column->addWidget(chips);

    auto *hint = new QLabel(UiCopy::t("btThenUsb"), view);
    hint->setWordWrap(true);
    hint->setProperty("muted", true);
    QFont small = hint->font();
    small.setPixelSize(13);
    hint->setFont(small);
    column->addWidget(hint);

    const QString dumpName = m_dump ? m_dump->name : QString();
    if (m_kind == ComputerLinkKind::dump) {
        auto *pick = new QPushButton(m_dump ? dumpName : UiCopy::t("pickDump"), view);
        pick->setObjectName(QStringLiteral("computer-import-pick-dump"));
        setGlyph(pick, MaterialIcon::attachFile);
        // Disabled during an import, which has already copied the dump, and while a picker is
        // open.
        pick->setEnabled(!m_busy && !m_picking);
        pick->setAccessibleName(pick->text());
        connect(pick, &QPushButton::clicked, this, [this] { pickDump(); });
        column->addWidget(pick);
    } else {
        auto *scanButton = new QPushButton(view);
        scanButton->setObjectName(QStringLiteral("computer-import-scan"));
        setGlyph(scanButton, MaterialIcon::search);
        scanButton->setText(
            m_scanning ? UiCopy::t("searchingEllipsis") : UiCopy::t("scanOnBus", {{"bus", busName(m_kind)}}));
        scanButton->setEnabled(!m_scanning && !m_busy);
        scanButton->setAccessibleName(scanButton->text());
        connect(scanButton, &QPushButton::clicked, this, [this] { scan(); });
        column->addWidget(scanButton);
        // This holds before the first scan as well, so the advice on pairing is visible from the
        // start and disappears when a scan begins.
        if (!m_scanning && m_hits.isEmpty()) {
            // The model is set here, because buildBody calls this view when both a brand and a
            // model are chosen.
            auto *none = new QLabel(UiCopy::t("noModelOnBus", {{"model", *m_model}, {"bus", busName(m_kind)}})
                    + QStringLiteral("\n\n") + UiCopy::t("putInPairing"),
                view);
            none->setObjectName(QStringLiteral("computer-import-no-hits"));
            none->setWordWrap(true);
            none->setProperty("muted", true);
            column->addWidget(none);
        }
        for (const LiveComputerHit &hit : m_hits) {
            // Qt reads an ampersand in a button's text as a shortcut mark; the accessible name
            // below uses the label unchanged.
            auto *radio = new QRadioButton(plainButtonText(hit.label), view);
            radio->setObjectName(QStringLiteral("computer-import-hit-") + hit.id);
            // Selection is held in m_hit and not in the buttons. Clicking the checked one would
            // switch it off, but the refresh in its handler draws it from m_hit again.
            radio->setAutoExclusive(false);
            radio->setChecked(m_hit && m_hit->id == hit.id);
            radio->setEnabled(!m_busy);
            radio->setAccessibleName(hit.label + QStringLiteral(", ") + UiCopy::t("linkUsb"));
            connect(radio, &QRadioButton::clicked, this, [this, hit] {
                m_hit = hit;
                refresh();
            });
            radio->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            column->addWidget(radio, 0, Qt::AlignLeft);
            auto *bus = new QLabel(UiCopy::t("linkUsb"), view);
            bus->setProperty("muted", true);
            QFont tiny = bus->font();
            tiny.setPixelSize(12);
            bus->setFont(tiny);
            bus->setContentsMargins(26, 0, 0, 0);
            column->addWidget(bus);
        }
        // Offered below the hits as another way in; once a dump is held the button carries its
        // name, which shows that the import will use the file.
        auto *fallback = new QPushButton(m_dump ? dumpName : UiCopy::t("dumpLastResort"), view);
        fallback->setObjectName(QStringLiteral("computer-import-fallback-dump"));
        fallback->setFlat(true);
        setGlyph(fallback, MaterialIcon::attachFile);
        fallback->setEnabled(!m_busy && !m_picking);
        fallback->setAccessibleName(fallback->text());
        connect(fallback, &QPushButton::clicked, this, [this] { pickDump(); });
        column->addWidget(fallback);
    }
    column->addStretch();
    return view;
}

QWidget *ComputerImportSheet::buildBody()
{
    // The old list belongs to the body that refresh has just dropped; a body that is not a list
    // must not leave a pointer to it.
    m_list = nullptr;
    if (m_loading) {
        auto *busy = new QProgressBar;
        busy->setObjectName(QStringLiteral("computer-import-loading"));
        // An equal minimum and maximum make Qt show a moving bar without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(160);
        busy->setAccessibleName(UiCopy::t("reading"));
        auto *holder = new QWidget;
        auto *centre = new QVBoxLayout(holder);
        centre->addStretch();
        centre->addWidget(busy, 0, Qt::AlignHCenter);
        centre->addStretch();
        return holder;
    }
    QWidget *content = nullptr;
    bool isList = false;
    if (!m_vendor) {
        content = buildBrandList();
        // buildBrandList returns either rows or a centred message, and the object name tells
        // which. Renaming it in the builder without changing it here would leave the list without
        // its scroll area.
        isList = content->objectName() == QLatin1String("computer-import-vendors");
    } else if (!m_model) {
        content = buildModelList();
        isList = content->objectName() == QLatin1String("computer-import-models");
    } else {
        content = buildLinkView();
    }
    // With a model chosen and no list, the content is the link view, which scrolls without keeping
    // its position between refreshes.
    if (!isList && m_model) {
        auto *scroll = new QScrollArea;
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        // Has to follow setWidget, which turns the content's automatic background on and would
        // cover the sheet's own painting.
        content->setAutoFillBackground(false);
        return scroll;
    }
    if (!isList)
        return content;
    m_list = new QScrollArea;
    m_list->setObjectName(QStringLiteral("computer-import-list"));
    m_list->setWidget(content);
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // A bar that is always there shows that the list goes on, and the rows keep their width while
    // a query shortens it.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return m_list;
}

// Brings each part of the sheet in line with the members. It may run from the click of a button
// that it replaces, and it must not start a search by itself.
void ComputerImportSheet::refresh()
{
    m_title->setText(UiCopy::t("moreImportComputer"));
    m_title->setAccessibleName(m_title->text());

    // The choice block: caption, the two chips and the forget button.
    QLayout *choice = m_choice->layout();
    // Deleting a layout item does not delete its widget, so the widget is dealt with first.
    while (QLayoutItem *item = choice->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Deletion waits for the event loop, so the old widget is hidden now or it would show
            // beside its replacement.
            old->hide();
            // Not deleted directly, because the click being handled may come from a button inside
            // this widget.
            old->deleteLater();
        }
        delete item;
    }
    m_choice->setVisible(m_vendor || m_model);
    if (m_vendor || m_model) {
        // The caption and the forget button go with a stored choice. A brand just tapped with
        // nothing stored shows its chip alone.
        if (m_remembered) {
            auto *caption = new QLabel(UiCopy::t("lastComputer"));
            caption->setObjectName(QStringLiteral("computer-import-last"));
            caption->setProperty("muted", true);
            QFont small = caption->font();
            small.setPixelSize(12);
            caption->setFont(small);
            choice->addWidget(caption);
        }
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 8, 8);
        if (m_vendor)
            flow->addWidget(deletableChip(
                QStringLiteral("computer-import-vendor-chip"), m_vendor->label, !m_busy, [this] { clearVendor(); }));
        if (m_model)
            flow->addWidget(deletableChip(
                QStringLiteral("computer-import-model-chip"), *m_model, !m_busy, [this] { clearModel(); }));
        choice->addWidget(chips);
        if (m_remembered) {
            auto *forget = new QPushButton(UiCopy::t("forgetComputer"));
            forget->setObjectName(QStringLiteral("computer-import-forget"));
            forget->setFlat(true);
            forget->setEnabled(!m_busy);
            forget->setAccessibleName(forget->text());
            connect(forget, &QPushButton::clicked, this, [this] { forgetComputer(); });
            auto *row = new QHBoxLayout;
            row->addWidget(forget);
            row->addStretch();
            auto *holder = new QWidget;
            holder->setLayout(row);
            row->setContentsMargins(0, 0, 0, 0);
            choice->addWidget(holder);
        }
    }

    const bool searching = !m_vendor || !m_model;
    m_search->setVisible(searching);
    m_search->setPlaceholderText(UiCopy::t(m_vendor ? "searchAType" : "searchBrandOrType"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setEnabled(!m_loading && !m_busy);
    // setText moves the cursor to the end, so the field is left alone while it already holds the
    // query; otherwise typing in the middle of a word would jump.
    if (m_search->text() != m_query) {
        const QSignalBlocker block(m_search);
        m_search->setText(m_query);
    }

    // Read before the body is replaced, since the scroll bar goes with it.
    if (m_list)
        m_listOffset = m_list->verticalScrollBar()->value();
    if (m_body) {
        m_bodyHost->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = buildBody();
    m_bodyHost->addWidget(m_body);
    if (m_list) {
        // The new content has no size yet and the bar no range, so without this setValue would be
        // cut back to the top and the list would jump at each refresh.
        m_list->widget()->adjustSize();
        m_list->verticalScrollBar()->setValue(m_listOffset);
    }

    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));

    m_submit->setVisible(m_model.has_value());
    // A held dump is enough on every link kind; without one a selected hit is needed, and the kind
    // must be Bluetooth or USB.
    m_submit->setEnabled(!m_busy && (m_dump || (m_hit && m_kind != ComputerLinkKind::dump)));
    // While busy without a dump the computer is still being read; with a dump the import itself is
    // under way.
    m_submit->setText(m_busy ? UiCopy::t(m_dump ? "importing" : "reading") : UiCopy::t("importDives"));
    m_submit->setAccessibleName(m_submit->text());
    // The widgets built above have neither icons nor colours until this runs.
    recolor();
}

void ComputerImportSheet::recolor()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    // Icons come from the icon font in the ink colour, not from the desktop's
    // icon theme: a desktop without one (or with another) shows the same.
    if (m_searchIcon)
        m_searchIcon->setIcon(materialIcon(MaterialIcon::search, surfaces.mutedInk, kSourceGlyphSize));
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        // Buttons that setGlyph was not called for, such as the delete button of a chip, have no
        // such property and keep their text alone.
        const QVariant glyph = button->property("glyph");
        if (glyph.isValid())
            button->setIcon(materialIcon(char16_t(glyph.toUInt()), surfaces.ink, kSourceGlyphSize));
    }
    // Walks all labels below the sheet, so a new label needs just the "muted" property to get the
    // softer ink.
    for (QLabel *label : findChildren<QLabel *>()) {
        setTextColor(label, label->property("muted").toBool() ? surfaces.mutedInk : surfaces.ink);
    }
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        // The import button keeps the white text that its style sheet sets on teal.
        if (button != m_submit)
            setTextColor(button, surfaces.ink);
    }
    // QLabel derives from QFrame, so labels turn up in this search as well; the property picks out
    // the chips, and the selector keeps the style off the label inside one.
    for (QFrame *chip : findChildren<QFrame *>()) {
        if (chip->property("chip").toBool())
            chip->setStyleSheet(QStringLiteral("QFrame[chip=\"true\"] { background: %1; border-radius: 16px; }")
                                    .arg(surfaces.chipFill.name(QColor::HexArgb)));
    }
}

void ComputerImportSheet::paintEvent(QPaintEvent *)
{
    // Nearly opaque: lists and texts behind the sheet would show through the glass.
    paintSheetBody(this);
}

void ComputerImportSheet::changeEvent(QEvent *event)
{
    // Texts are looked up while the widgets are built, so a new language needs the full rebuild,
    // whereas a new palette needs just the colours.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    if (event->type() == QEvent::PaletteChange)
        recolor();
    QWidget::changeEvent(event);
}

void ComputerImportSheet::showEvent(QShowEvent *event)
{
    // The sheet is built before it has a parent, so the colours are taken again once it stands in
    // its window.
    recolor();
    QWidget::showEvent(event);
}

QCoro::Task<std::optional<ComputerImportResult>> showComputerImportSheet(HttpKestrovaneApi &api, QWidget *context,
    std::unique_ptr<LiveComputerScanner> scanner, Session session, std::optional<int> pickLimit)
{
    // Without an overlay host nothing is shown, and the scanner ends with this call.
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return std::nullopt;
    // Created without a parent and handed to the KeyboardSheet, which is what the host shows.
    auto *sheet = new ComputerImportSheet(api, std::move(session), std::move(scanner), pickLimit);
    auto *body = new KeyboardSheet(sheet, 0.88);
    body->setObjectName(QStringLiteral("computer-import-keyboard-sheet"));
    const OverlayOptions options = editorSheetOptions(context->window()->width());
    // Waits until the overlay closes; the result type here has to match the one that runImport
    // wraps for OverlayHost::close.
    co_return co_await host->push<ComputerImportResult>(body, options);
}
