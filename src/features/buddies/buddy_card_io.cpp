/*
 * Reads one BuddyCard out of a vCard file the user picks and writes one to a file the user
 * chooses. An import goes through two awaited steps: a source sheet answers with a string, then
 * the picked file is read and parsed, with a dialog in between when it holds several cards. An
 * export encodes the card first, asks for a path, and writes last. The calling widget can be
 * destroyed while a dialog is open, so each coroutine keeps it in a QPointer and tests that before
 * showing a message.
 */
#include "features/buddies/buddy_card_io.h"

#include "contacts/vcard.h"
#include "l10n/ui_copy.h"
#include "media/compress.h"
#include "media/pick_image.h"
#include "media/share_media.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/overlay_host.h"
#include "widgets/plain_button_text.h"
#include "widgets/root_modal_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Takes the key of a text, not the text. With a null context or no overlay host the message is
// dropped, so callers need no check for a host.
void showMessage(QWidget *context, const char *key)
{
    if (OverlayHost *host = context ? OverlayHost::of(context) : nullptr)
        host->showToast({.text = UiCopy::t(key), .key = QStringLiteral("buddy-icard-toast")});
}

// The one row of the source sheet: an iCard file.
class SourceRow : public QPushButton
{
public:
    // The two lines of text are child labels in a layout on the button, because a QPushButton
    // draws only a single text of its own.
    explicit SourceRow(QWidget *parent)
        : QPushButton(parent)
    {
        setObjectName(QStringLiteral("buddy-icard-from-file"));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setMinimumHeight(64);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(20, 10, 20, 10);
        layout->setSpacing(16);
        m_icon = materialIconLabel(MaterialIcon::fileDownload, 24, VelkoSurfaces::of(this).ink, this);
        layout->addWidget(m_icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new QLabel(this);
        m_subtitle = new QLabel(this);
        // The labels let mouse events through, so a press on the text reaches the button beneath.
        for (QLabel *label : {m_title, m_subtitle}) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont strong = m_title->font();
        strong.setPixelSize(15);
        strong.setWeight(QFont::DemiBold);
        m_title->setFont(strong);
        QFont small = m_subtitle->font();
        small.setPixelSize(13);
        m_subtitle->setFont(small);
        layout->addLayout(texts, 1);
        // Both write to the labels created above, so they come after them; changeEvent repeats
        // them later.
        retranslate();
        recolor();
        // importBuddyCard compares the sheet's answer with this same string, so the two must
        // change together.
        connect(this, &QPushButton::clicked, this, [this] { OverlayHost::close(this, QStringLiteral("file")); });
    }

    // The button has no text or icon of its own to measure, so its size has to come from the
    // layout that holds the labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void changeEvent(QEvent *event) override
    {
        QPushButton::changeEvent(event);
        // recolor sets style sheets on the child labels only. One set on the row itself would send
        // StyleChange back here.
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            recolor();
    }

private:
    void retranslate()
    {
        // The button's own text is empty, so screen readers get the labels' texts as its name and
        // description.
        m_title->setText(UiCopy::t("icardFile"));
        m_subtitle->setText(UiCopy::t("icardFileSub"));
        setAccessibleName(m_title->text());
        setAccessibleDescription(m_subtitle->text());
    }
    void recolor()
    {
        const VelkoSurfaces &surfaces = VelkoSurfaces::of(this);
        // HexArgb keeps the alpha channel, which the short "#rrggbb" form would lose.
        const QString ink = surfaces.ink.name(QColor::HexArgb);
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
        m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(surfaces.mutedInk.name(QColor::HexArgb)));
        if (m_icon)
            m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
    }

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// "Choose a contact": one option per card, in file order, each its name as
// plain text. Closes with the chosen card's position.
AlertDialog *contactPickDialog(const QList<BuddyCard> &cards)
{
    auto *dialog = new AlertDialog(UiCopy::t("pickContact"), QString());
    dialog->setObjectName(QStringLiteral("buddy-icard-pick"));
    dialog->bodyLabel()->hide();
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QString name = cards[i].name.value_or(QString()).trimmed();
        // A button reads "&" as a shortcut marker; the name shows as it is.
        auto *option = new QPushButton(plainButtonText(name), list);
        option->setObjectName(QStringLiteral("buddy-icard-pick-%1").arg(i));
        option->setAccessibleName(name);
        option->setFlat(true);
        option->setCursor(Qt::PointingHandCursor);
        option->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 12px;"));
        // The answer is an int because importFromFile awaits push<int>; it is the card's index in
        // the list passed in.
        const int index = int(i);
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, index] { OverlayHost::close(dialog, index); });
        rows->addWidget(option);
    }
    auto *scroll = clearScrollArea(Qt::Vertical);
    scroll->setObjectName(QStringLiteral("buddy-icard-pick-list"));
    scroll->setWidget(list);
    scroll->setMaximumHeight(360);
    // Few rows get exactly the height they need and many stop at the cap: a list 120 high gives a
    // minimum of 120, one 900 high gives 360 and scrolls.
    scroll->setMinimumHeight(qMin(360, list->sizeHint().height()));
    dialog->addContent(scroll);
    dialog->addAction(QStringLiteral("buddy-icard-pick-cancel"), UiCopy::t("cancel"), QVariant());
    // Only the title and the cancel button follow the language; the options are names taken from
    // the file.
    dialog->setRetranslate([](AlertDialog &self) {
        self.setTexts(UiCopy::t("pickContact"), QString());
        self.setActionText(QStringLiteral("buddy-icard-pick-cancel"), UiCopy::t("cancel"));
    });
    return dialog;
}

// The QPointer is copied into the coroutine, so it stays readable across each wait and turns null
// once the widget is gone.
QCoro::Task<std::optional<BuddyCard>> importFromFile(QPointer<QWidget> screen)
{
    const QStringList extensions{QStringLiteral("vcf"), QStringLiteral("vcard")};
    const QString title = UiCopy::t("icardImport");
    // A card file is small; anything past the file limit is refused after
    // reading one byte beyond it, never held whole.
    const std::optional<QList<PlatformFile>> files
        = co_await pickPlatformFiles(extensions, title, MediaLimits::fileLimit + 1);
    if (!files || files->isEmpty())
        co_return std::nullopt;
    const QByteArray bytes = files->first().bytes.value_or(QByteArray());
    // The read stops one byte past the limit, so a size above fileLimit proves the file is too
    // large, while a file of exactly fileLimit bytes passes.
    if (bytes.size() > MediaLimits::fileLimit) {
        if (screen)
            showMessage(screen, "errMediaTooLarge");
        co_return std::nullopt;
    }
    const QList<BuddyCard> cards = parseVCards(vcardTextFromBytes(bytes));
    if (cards.isEmpty()) {
        if (screen)
            showMessage(screen, "icardNone");
        co_return std::nullopt;
    }
    // One card needs no question. Without a window there is nowhere to ask, so the first card is
    // taken, as it is below when there is no host.
    if (cards.size() == 1 || !screen)
        co_return cards.first();
    OverlayHost *host = OverlayHost::of(screen);
    if (!host)
        co_return cards.first();
    AlertDialog *dialog = contactPickDialog(cards);
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<int> chosen = co_await host->push<int>(dialog, options);
    // The index is checked before it reaches at(): with three cards, 0 to 2 pass, while -1 and 3
    // answer nothing.
    if (!chosen || *chosen < 0 || *chosen >= cards.size())
        co_return std::nullopt;
    co_return cards.at(*chosen);
}

} // namespace

QString buddyCardFileName(const BuddyCard &card)
{
    QString name = card.name.value_or(QStringLiteral("buddy")).trimmed();
    // value_or covers a missing name, this test a name made only of spaces.
    if (name.isEmpty())
        name = QStringLiteral("buddy");
    // Each refused character is replaced one for one: " Ann/Bo: 2 " is trimmed and becomes
    // "Ann_Bo_ 2.vcf".
    for (QChar &c : name) {
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    }
    return name + QStringLiteral(".vcf");
}

QCoro::Task<std::optional<BuddyCard>> pickDeviceContact()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<BuddyCard>> importBuddyCard(QWidget *context)
{
    QPointer<QWidget> screen(context);
    // The builder is a named local, so it lives in the coroutine while the sheet is awaited. The
    // rows are children of the sheet and go with it.
    const std::function<QWidget *(QWidget *)> builder = [](QWidget *sheet) -> QWidget * {
        auto *rows = new QWidget(sheet);
        auto *layout = new QVBoxLayout(rows);
        layout->setContentsMargins(0, 4, 0, 16);
        layout->addWidget(new SourceRow(rows));
        return rows;
    };
    const QVariant answer = co_await showRootModalSheet(context, builder);
    const QString source = answer.toString();
    if (source == QLatin1String("contacts"))
        co_return co_await pickDeviceContact();
    // An answer that names no source ends the import without a message.
    if (source != QLatin1String("file") || !screen)
        co_return std::nullopt;
    co_return co_await importFromFile(screen);
}

QCoro::Task<bool> exportBuddyCard(QWidget *context, BuddyCard card)
{
    QPointer<QWidget> screen(context);
    SaveFileRequest request;
    request.dialogTitle = UiCopy::t("icardExport");
    request.suggestedName = buddyCardFileName(card);
    request.allowedExtensions = {QStringLiteral("vcf")};
    // The bytes are fixed before the dialog opens, so the file holds the card as it was when the
    // export began.
    const QByteArray bytes = encodeVCard(card).toUtf8();
    std::optional<QString> path;
    // An exception from the awaited dialog is rethrown at the co_await, so the try has to enclose
    // it. It becomes a false answer here.
    try {
        path = co_await pickSaveFilePath(context, request);
    } catch (const std::exception &) {
        if (screen)
            showMessage(screen, "icardExportFail");
        co_return false;
    }
    // No path means the user cancelled, so nothing is shown.
    if (!path || path->isEmpty())
        co_return false;
    if (!writeWholeFile(*path, bytes)) {
        if (screen)
            showMessage(screen, "icardExportFail");
        co_return false;
    }
    co_return true;
}
