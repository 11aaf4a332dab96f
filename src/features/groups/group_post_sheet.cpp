/*
 * Builds the editor for a group post and turns its fields into a GroupPostDraft, leaving the
 * saving to the caller. showGroupPostSheet constructs the sheet, wraps it and waits on the overlay
 * host; save closes the overlay with what draft() assembled, and the waiting coroutine returns
 * that. The kind is fixed at construction and decides whether there is a link field. A blank mark
 * lives as a property on the field itself: markBlank sets it, and refresh reads it to colour the
 * outline.
 */
#include "features/groups/group_post_sheet.h"

#include "data/group_links.h"
#include "features/groups/group_cover_sheet.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/editor_sheet.h"
#include "widgets/floating_field.h"
#include "widgets/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The link's card: a teal tint at 16 % in a 1.6 px teal outline.
class TintedCard : public QWidget
{
public:
    explicit TintedCard(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kTeal;
        fill.setAlphaF(0.16);
        // The pen draws centred on the box's edge, so the box is inset by half of its 1.6 px;
        // without that the widget's bounds would cut off the outer half of the line.
        const QRectF box = QRectF(rect()).adjusted(0.8, 0.8, -0.8, -0.8);
        painter.setPen(QPen(kTeal, 1.6));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 14, 14);
    }
};

} // namespace

GroupPostSheet::GroupPostSheet(HttpKestrovaneApi &api, Session session, QString kind, std::optional<GroupPost> existing,
    std::optional<QByteArray> coverBytes, std::optional<GroupPostDraft> retry, QWidget *parent)
    : QWidget(parent)
    , m_kind(std::move(kind))
    , m_news(m_kind == QLatin1String("news"))
    , m_existing(std::move(existing))
    , m_heading(new QLabel)
    , m_title(new FloatingField(QStringLiteral("group-post-title")))
    , m_bodyLabel(new QLabel)
    , m_body(new QPlainTextEdit)
    , m_save(new QPushButton)
{
    setObjectName(QStringLiteral("group-post-sheet"));
    // Read from m_existing, since the existing parameter was already moved from in the initialiser
    // list. A new post gives no id here.
    const std::optional<QString> coverId = m_existing ? m_existing->coverMediaId : std::nullopt;
    m_cover = new GroupCoverChoice(api, std::move(session),
        {QStringLiteral("group-post-photo"), QStringLiteral("group-post-photo-preview-"), "groupPostPhoto"},
        std::move(coverBytes), coverId);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 16);
    column->setSpacing(12);
    QScrollArea *scroll = clearScrollArea(Qt::Vertical);
    scroll->setObjectName(QStringLiteral("group-post-scroll"));
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(16, 4, 16, 8);
    list->setSpacing(12);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    m_heading->setParent(body);
    m_heading->setObjectName(QStringLiteral("group-post-heading"));
    m_heading->setTextFormat(Qt::PlainText);
    QFont headingFont = m_heading->font();
    headingFont.setPixelSize(22);
    headingFont.setWeight(QFont::ExtraBold);
    m_heading->setFont(headingFont);
    list->addWidget(m_heading);

    m_cover->setParent(body);
    list->addWidget(m_cover);

    m_title->setParent(body);
    list->addWidget(m_title);

    auto *bodyBox = new QVBoxLayout;
    bodyBox->setSpacing(2);
    m_bodyLabel->setParent(body);
    m_bodyLabel->setTextFormat(Qt::PlainText);
    QFont small = m_bodyLabel->font();
    small.setPixelSize(12);
    m_bodyLabel->setFont(small);
    bodyBox->addWidget(m_bodyLabel);
    m_body->setParent(body);
    m_body->setObjectName(QStringLiteral("group-post-body"));
    m_body->setTabChangesFocus(true);
    // Up to five lines show; more scroll inside the field.
    const int line = m_body->fontMetrics().lineSpacing();
    // With a line spacing of 17 px this gives 5 * 17 + 16 = 101 px; the padding and border that
    // refresh sets take their share of the 16.
    m_body->setFixedHeight(5 * line + 16);
    bodyBox->addWidget(m_body);
    list->addLayout(bodyBox);

    // For a discussion m_url stays null, so each later use of it tests the pointer first.
    if (m_news) {
        m_urlCard = new TintedCard(body);
        m_urlCard->setObjectName(QStringLiteral("group-post-url-card"));
        auto *row = new QHBoxLayout(m_urlCard);
        row->setContentsMargins(14, 6, 14, 6);
        row->setSpacing(10);
        row->addWidget(materialIconLabel(MaterialIcon::link, 20, kTeal, m_urlCard));
        m_url = new FloatingField(QStringLiteral("group-post-url"), m_urlCard);
        // No underline or frame of its own: the card is the field's outline.
        m_url->edit()->setFrame(false);
        m_url->edit()->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        m_url->edit()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
        row->addWidget(m_url, 1);
        list->addWidget(m_urlCard);
    }
    list->addStretch(1);

    // The button sits in the outer column, outside the scroll area, so it stays in place while the
    // fields scroll.
    m_save->setParent(this);
    m_save->setObjectName(QStringLiteral("group-post-save"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(44);
    m_save->setStyleSheet(QStringLiteral(
        "QPushButton { background: #14B8A6; color: white; border: none; border-radius: 14px; font-weight: 600; }"
        "QPushButton:hover { background: #0FA596; }"
        "QPushButton:focus { border: 2px solid white; }"));
    auto *saveRow = new QHBoxLayout;
    saveRow->setContentsMargins(16, 0, 16, 0);
    saveRow->addWidget(m_save);
    column->addLayout(saveRow);
    connect(m_save, &QPushButton::clicked, this, &GroupPostSheet::save);

    // The fields start from the refused draft, else from the post being
    // edited, else empty.
    if (retry) {
        // The refused draft wins even when m_existing is given too; otherwise an edit whose save
        // failed would show the stored texts and lose what was typed.
        m_title->edit()->setText(retry->title);
        m_body->setPlainText(retry->body);
        if (m_url)
            m_url->edit()->setText(retry->linkUrl);
        m_cover->restoreChoice(retry->libraryMediaId, retry->photoBytes, retry->photoFilename, retry->photoContentType);
    } else if (m_existing) {
        m_title->edit()->setText(m_existing->title);
        m_body->setPlainText(m_existing->body);
        if (m_url)
            m_url->edit()->setText(m_existing->linkUrl);
    }
    // Typing in a marked field takes the mark away.
    connect(m_title->edit(), &QLineEdit::textChanged, this, [this] { markBlank(m_title->edit(), false); });
    // Any change clears the mark, even if the text is still blank: a lone space removes the red,
    // and the next save puts it back.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] { markBlank(m_body, false); });
    retranslate();
}

QString GroupPostSheet::heading() const
{
    // The wording follows m_existing, not the retry draft: a refused new item shown again without
    // an existing post still reads as new.
    if (m_news)
        return UiCopy::t(m_existing ? "groupEditNews" : "groupNewNews");
    return UiCopy::t(m_existing ? "groupEditDiscussion" : "groupNewDiscussion");
}

std::optional<GroupPostDraft> GroupPostSheet::draft() const
{
    GroupPostDraft draft;
    // Trimming comes before the blank test, so a title of three spaces counts as empty and no
    // draft is made.
    draft.title = m_title->edit()->text().trimmed();
    draft.body = m_body->toPlainText().trimmed();
    if (draft.title.isEmpty() || draft.body.isEmpty())
        return std::nullopt;
    // A discussion has no link field: it keeps the stored link.
    const QString link = m_url ? m_url->edit()->text() : (m_existing ? m_existing->linkUrl : QString());
    draft.linkUrl = normalizeGroupLinkUrl(link);
    // A library item takes precedence and excludes the file fields. A file counts only when bytes,
    // name and content type are all present; if one is lacking, the draft's four picture fields
    // stay empty.
    if (m_cover->libraryPick()) {
        draft.libraryMediaId = m_cover->libraryPick()->id;
    } else if (m_cover->pickedBytes() && m_cover->pickedFilename() && m_cover->pickedContentType()) {
        draft.photoBytes = m_cover->pickedBytes();
        draft.photoFilename = m_cover->pickedFilename();
        draft.photoContentType = m_cover->pickedContentType();
    }
    return draft;
}

void GroupPostSheet::save()
{
    const std::optional<GroupPostDraft> result = draft();
    // draft() does not say which field failed, so both are tested again with the same trimming.
    // Each blank one is marked, but focus goes to one: with a title of two spaces and a text of
    // "Hi" the title turns red and gets it, and with both blank the title still comes first.
    if (!result) {
        const bool blankTitle = m_title->edit()->text().trimmed().isEmpty();
        const bool blankBody = m_body->toPlainText().trimmed().isEmpty();
        markBlank(m_title->edit(), blankTitle);
        markBlank(m_body, blankBody);
        QWidget *first = blankTitle ? static_cast<QWidget *>(m_title->edit()) : m_body;
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The QVariant has to hold a GroupPostDraft, the type that the push in showGroupPostSheet
    // names.
    OverlayHost::close(this, QVariant::fromValue(*result));
}

void GroupPostSheet::markBlank(QWidget *field, bool blank)
{
    // An unset property reads as false, so a field never marked counts as unmarked. The early
    // return spares a rebuild of the style sheets on each keystroke.
    if (field->property("blankMarked").toBool() == blank)
        return;
    field->setProperty("blankMarked", blank);
    refresh();
}

void GroupPostSheet::changeEvent(QEvent *event)
{
    // retranslate ends in refresh, so a language change renews the colours as well.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void GroupPostSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh(); // made before it joined the window: the theme it shows in is known only now
}

void GroupPostSheet::paintEvent(QPaintEvent *)
{
    paintSheetBody(this, 255);
}

void GroupPostSheet::retranslate()
{
    m_heading->setText(heading());
    m_heading->setAccessibleName(m_heading->text());
    m_title->setLabel(UiCopy::t("groupName"));
    m_bodyLabel->setText(UiCopy::t("groupAbout"));
    m_body->setAccessibleName(m_bodyLabel->text());
    if (m_url)
        m_url->setLabel(UiCopy::t("groupNewsUrl"));
    m_save->setText(UiCopy::t("save"));
    m_save->setAccessibleName(m_save->text());
    refresh();
}

void GroupPostSheet::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_heading, surfaces.ink);
    setTextColor(m_bodyLabel, m_body->property("blankMarked").toBool() ? kErrorRed : surfaces.mutedInk);
    const QString ink = surfaces.ink.name(QColor::HexArgb);
    // Outlines one field by its mark: red and 2 px wide when marked, else 1 px in the panel's
    // border colour. The type selector keeps the border off the field's child widgets, such as the
    // text field's scroll bars.
    const auto outline = [&](QWidget *field, const char *type) {
        const bool marked = field->property("blankMarked").toBool();
        const QString border = marked ? kErrorRed.name(QColor::HexArgb) : surfaces.panelBorder.name(QColor::HexArgb);
        field->setStyleSheet(
            QStringLiteral("%1 { color: %2; background: transparent; border: %3px solid %4; "
                           "border-radius: 8px; padding: 4px 8px; }")
                .arg(QLatin1String(type), ink, marked ? QStringLiteral("2") : QStringLiteral("1"), border));
    };
    outline(m_title->edit(), "QLineEdit");
    outline(m_body, "QPlainTextEdit");
    if (m_url)
        setTextColor(m_url->edit(), surfaces.ink);
}

QCoro::Task<std::optional<GroupPostDraft>> showGroupPostSheet(HttpKestrovaneApi &api, QWidget *context,
    std::optional<QByteArray> coverBytes, std::optional<GroupPost> existing, QString kind, Session session,
    std::optional<GroupPostDraft> retry)
{
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    // Without a context or a host nothing can open, and the caller gets the same answer as for a
    // dismissed sheet.
    if (!host)
        co_return std::nullopt;
    auto *sheet = new GroupPostSheet(
        api, std::move(session), std::move(kind), std::move(existing), std::move(coverBytes), std::move(retry));
    // The sheet goes inside the chrome and the chrome inside the keyboard sheet, which is what the
    // host shows. context is read for the last time before the wait, so nothing here touches it
    // after the sheet closes.
    QWidget *chrome = editorSheetChrome(sheet, QStringLiteral("group-post-editor"));
    auto *body = new KeyboardSheet(chrome, 0.94);
    const OverlayOptions options = editorSheetOptions(context->window()->width());
    co_return co_await host->push<GroupPostDraft>(body, options);
}
