/*
 * Builds the parts of a form: titled groups, text fields, tappable rows, dropdowns and selectable
 * cards. Text fields are tied both ways to an EditorText, while the other controls report a tap or
 * a pick through a callback and show what their setters are given. Parts made of child labels set
 * the label colours again when the palette changes; parts that paint themselves look the colours
 * up at each paint. Painted controls have no child widgets to describe them, so their texts are
 * also handed to accessibility.
 */
#include "widgets/form_tiles.h"

#include "editing/editor_text.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/wheel_guard.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

const QColor kDraftAmber(0xFFD97706);
constexpr char16_t kAddBox = 0xe146;
constexpr qreal kBlur = 12;

bool darkTheme(const QWidget *widget)
{
    // Judged by the text colour: light ink (lightness above 128 of 255) means a dark background.
    return VelkoSurfaces::target(widget).ink.lightness() > 128;
}

QLabel *makeIconLabel(char16_t icon, int pixelSize, const QColor &color, QWidget *parent)
{
    // The icon is a character of the icon font, so the label must keep that font to show the
    // picture.
    auto *label = new QLabel(QString(QChar(icon)), parent);
    label->setFont(materialIconFont(pixelSize));
    label->setAlignment(Qt::AlignCenter);
    setTextColor(label, color);
    return label;
}

QFont scaledFont(const QWidget *widget, double factor, bool bold)
{
    // The widget's font must be sized in points: for a font sized in pixels pointSizeF() is -1 and
    // there is nothing to scale.
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// Writes what the user types in edit into text and shows every change of text
// in edit: the multi-line twin of bindEditorText.
void bindEditorPlainText(QPlainTextEdit *edit, EditorText *text, std::function<void(const QString &)> onChanged)
{
    edit->setPlainText(text->text());
    // QPlainTextEdit has no signal for user edits alone: textChanged also fires on setPlainText().
    // This flag tells the two apart, so a change coming from text does not call onChanged. It is
    // shared because both lambdas use it after this function has returned.
    auto writing = std::make_shared<bool>(false);
    QObject::connect(edit, &QPlainTextEdit::textChanged, text, [edit, text, writing, onChanged] {
        if (*writing)
            return;
        const QString typed = edit->toPlainText();
        if (typed == text->text())
            return;
        // Stored before the callback runs, so onChanged finds the new value in text as well.
        text->setText(typed);
        if (onChanged)
            onChanged(typed);
    });
    QObject::connect(text, &EditorText::textChanged, edit, [edit, writing](const QString &value) {
        // setPlainText() resets the cursor and the undo history, so text that is already shown
        // must not be set again; otherwise typing in the middle would throw the cursor to the
        // start.
        if (edit->toPlainText() == value)
            return;
        *writing = true;
        edit->setPlainText(value);
        *writing = false;
    });
}

} // namespace

// Needs no flag against loops, since textEdited fires for the user's edits and not for setText().
// The comparison on the way back keeps the cursor in place, as setText() moves it to the end.
void bindEditorText(QLineEdit *edit, EditorText *text)
{
    edit->setText(text->text());
    QObject::connect(edit, &QLineEdit::textEdited, text, [text](const QString &typed) { text->setText(typed); });
    QObject::connect(text, &EditorText::textChanged, edit, [edit](const QString &value) {
        if (edit->text() != value)
            edit->setText(value);
    });
}

// Gives the value back only when exactly one item carries it. With items a, b, b the value a is
// returned, while b (two carriers) and c (none) give nullopt, which SelectTile shows as no choice.
std::optional<QString> dropdownValue(const std::optional<QString> &value, const std::vector<SelectItem> &items)
{
    if (!value)
        return std::nullopt;
    const auto carriers
        = std::count_if(items.begin(), items.end(), [&value](const SelectItem &item) { return item.value == *value; });
    return carriers == 1 ? value : std::nullopt;
}

// ---- BevelGroup -------------------------------------------------------------------

BevelGroup::BevelGroup(const QString &key, const QString &title, QWidget *parent)
    : GlassPanel(kBlur, parent)
    , m_title(new QLabel(title, this))
{
    setObjectName(key);
    setAccessibleName(title);
    setRadii(CornerRadii::all(20));
    setPadding(QMargins(16, 14, 16, 16));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(contentsMargins());
    column->setSpacing(10);
    m_title->setFont(scaledFont(this, 1.15, true));
    column->addWidget(m_title);
    // The rows have a layout of their own, so row indexes start at 0 below the title and do not
    // count it.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    setTextColor(m_title, VelkoSurfaces::target(this).ink);
}

void BevelGroup::addRow(QWidget *row)
{
    // The layout makes the group the row's parent, so the group deletes it.
    m_rows->addWidget(row);
}

void BevelGroup::insertRow(int index, QWidget *row)
{
    // A negative index appends the row at the end.
    m_rows->insertWidget(index, row);
}

int BevelGroup::rowIndex(QWidget *row) const
{
    // Returns -1 for a widget that is not a row. To insert below a known row, pass its index + 1
    // to insertRow(); with -1 that would become 0, the top of the group.
    return m_rows->indexOf(row);
}

void BevelGroup::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
    setTextColor(m_title, VelkoSurfaces::target(this).ink);
}

void BevelGroup::changeEvent(QEvent *event)
{
    GlassPanel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setTextColor(m_title, VelkoSurfaces::target(this).ink);
}

void BevelGroup::showEvent(QShowEvent *event)
{
    GlassPanel::showEvent(event);
    setTextColor(m_title, VelkoSurfaces::target(this).ink);
}

// ---- FieldTile --------------------------------------------------------------------

FieldTile::FieldTile(const QString &key, std::optional<char16_t> icon, const QString &label, EditorText *text,
    FieldTileOptions options, QWidget *parent)
    : GlassPanel(kBlur, parent)
    , m_caption(new QLabel(label, this))
    , m_suffix(new QLabel(this))
{
    setObjectName(key);
    setRadii(CornerRadii::all(16));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    // Decides which editor is built: a QPlainTextEdit for more than one line, otherwise a
    // QLineEdit. Just one of m_multi and m_line is created, which is why the setters test each
    // pointer before using it.
    const bool multi = options.maxLines > 1;
    const Qt::Alignment align = multi ? Qt::AlignTop : Qt::AlignVCenter;
    if (icon) {
        m_icon = makeIconLabel(*icon, 22, kTeal, this);
        row->addWidget(m_icon, 0, align);
    }

    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(0);
    m_caption->setFont(scaledFont(this, 0.8, false));
    fieldColumn->addWidget(m_caption);
    const QString fieldKey = options.fieldKey.value_or(key + QStringLiteral("-field"));
    // Without a keyboard option a single-line tile asks for a number keyboard, so a tile for free
    // text has to pass its own hints.
    const Qt::InputMethodHints keyboard
        = options.keyboard.value_or(multi ? Qt::ImhMultiLine : Qt::InputMethodHints(Qt::ImhFormattedNumbersOnly));
    QWidget *field = nullptr;
    if (multi) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setObjectName(fieldKey);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setInputMethodHints(keyboard);
        // Otherwise Tab would type a tab character and keyboard users could not leave the field.
        m_multi->setTabChangesFocus(true);
        const int lineHeight = m_multi->fontMetrics().lineSpacing();
        // Fixed at the given number of lines plus 12 pixels; longer text scrolls. With a line
        // spacing of 16 and 3 lines the field is 60 high.
        m_multi->setFixedHeight(lineHeight * options.maxLines + 12);
        // The text is drawn on the viewport, a widget of its own, so its background has to be off
        // too for the panel to show through.
        m_multi->viewport()->setAutoFillBackground(false);
        m_multi->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        bindEditorPlainText(m_multi, text, options.onChanged);
        field = m_multi;
    } else {
        m_line = new QLineEdit(this);
        m_line->setObjectName(fieldKey);
        m_line->setFrame(false);
        m_line->setInputMethodHints(keyboard);
        m_line->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        bindEditorText(m_line, text);
        // Connected after bindEditorText(), and slots run in the order of connection, so the
        // EditorText already holds the typed text when onChanged runs.
        if (options.onChanged)
            connect(m_line, &QLineEdit::textEdited, this, options.onChanged);
        if (options.onSubmitted) {
            // Copied because options ends with the constructor. The text is read when Return is
            // pressed, not now. A multi-line tile has no submit: there Return starts a new line.
            auto submitted = options.onSubmitted;
            connect(m_line, &QLineEdit::returnPressed, this, [this, submitted] { submitted(m_line->text()); });
        }
        field = m_line;
    }
    fieldColumn->addWidget(field);
    row->addLayout(fieldColumn, 1);
    row->addWidget(m_suffix, 0, align);
    if (options.trailing)
        row->addWidget(options.trailing, 0, align);

    // These setters write to the editor widgets, so they can run only after one of them has been
    // created.
    setLabel(label);
    setHint(options.hint);
    setSuffix(options.suffix);
    setReadOnly(options.readOnly);
    restyle();
}

void FieldTile::setLabel(const QString &label)
{
    m_caption->setText(label);
    if (m_line)
        m_line->setAccessibleName(label);
    if (m_multi)
        m_multi->setAccessibleName(label);
}

void FieldTile::setHint(const std::optional<QString> &hint)
{
    if (m_line)
        m_line->setPlaceholderText(hint.value_or(QString()));
    if (m_multi)
        m_multi->setPlaceholderText(hint.value_or(QString()));
}

void FieldTile::setSuffix(const std::optional<QString> &suffix)
{
    m_suffix->setText(suffix.value_or(QString()));
    // An absent and an empty suffix are the same: the label is hidden and takes no room in the
    // row.
    m_suffix->setVisible(suffix && !suffix->isEmpty());
}

void FieldTile::setReadOnly(bool readOnly)
{
    // Read-only stops typing only: the text can still be selected and copied, and changes of the
    // EditorText still appear.
    if (m_line)
        m_line->setReadOnly(readOnly);
    if (m_multi)
        m_multi->setReadOnly(readOnly);
}

void FieldTile::changeEvent(QEvent *event)
{
    GlassPanel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void FieldTile::restyle()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_caption, surfaces.mutedInk);
    setTextColor(m_suffix, surfaces.mutedInk);
}

// ---- RowTile ----------------------------------------------------------------------

RowTile::RowTile(const QString &key, char16_t icon, const QString &label, const QString &value,
    std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_label(label)
    , m_value(value)
{
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // An empty function is left unconnected, since calling it on a click would throw.
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    updateAccessible();
}

void RowTile::setLabel(const QString &label)
{
    m_label = label;
    updateAccessible();
    update();
}

void RowTile::setValue(const QString &value)
{
    m_value = value;
    updateAccessible();
    update();
}

void RowTile::updateAccessible()
{
    setAccessibleName(m_label);
    setAccessibleDescription(m_value);
}

QSize RowTile::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Two text lines plus 22 pixels: with a font height of 17 that makes 56. The height policy is
    // Fixed, so this is the tile's real height, while the width of 240 may grow.
    return {240, metrics.height() * 2 + 22};
}

void RowTile::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = surfaces.panelFill;
    if (isDown() || underMouse())
        fill = denserPanel(fill, 0.15);
    painter.setPen(QPen(surfaces.panelBorder, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 16, 16);
    if (hasFocus()) {
        painter.setPen(QPen(kTeal, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Lies 1 pixel inside the border with a radius smaller by 1, so both outlines curve around
        // the same centre.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 15, 15);
    }

    painter.setFont(materialIconFont(22));
    painter.setPen(kTeal);
    const QRect iconBox(12, 0, 24, height());
    painter.drawText(iconBox, Qt::AlignCenter, QString(QChar(m_icon)));
    const QRect chevronBox(width() - 34, 0, 24, height());
    painter.setPen(surfaces.mutedInk);
    painter.drawText(chevronBox, Qt::AlignCenter, QString(QChar(MaterialIcon::chevronRight)));

    // At a width of 240 the icon box ends at 35, so the text starts at 47; the chevron starts at
    // 206, which leaves 151 for the text. Both lines are cut with an ellipsis at that width.
    const int textLeft = iconBox.right() + 12;
    const int textWidth = chevronBox.left() - 8 - textLeft;
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    const QFontMetrics smallMetrics(small);
    const QFontMetrics valueMetrics(font());
    const int top = (height() - smallMetrics.height() - valueMetrics.height()) / 2;
    painter.setFont(small);
    painter.setPen(surfaces.mutedInk);
    // Upper case is for drawing only: the accessible name keeps the label as given.
    painter.drawText(QRect(textLeft, top, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        smallMetrics.elidedText(m_label.toUpper(), Qt::ElideRight, textWidth));
    painter.setFont(font());
    painter.setPen(surfaces.ink);
    painter.drawText(QRect(textLeft, top + smallMetrics.height(), textWidth, valueMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, valueMetrics.elidedText(m_value, Qt::ElideRight, textWidth));
}

// ---- SelectTile -------------------------------------------------------------------

SelectTile::SelectTile(const QString &key, char16_t icon, const QString &label, const QString &hint,
    std::vector<SelectItem> items, std::function<void(const QString &)> onChanged, QWidget *parent)
    : GlassPanel(kBlur, parent)
    , m_caption(new QLabel(label, this))
    , m_combo(new QComboBox(this))
    , m_items(std::move(items))
    , m_onChanged(std::move(onChanged))
{
    setObjectName(key + QStringLiteral("-tile"));
    setRadii(CornerRadii::all(16));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    row->addWidget(makeIconLabel(icon, 22, kTeal, this));
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    m_caption->setFont(scaledFont(this, 0.8, false));
    column->addWidget(m_caption);
    m_combo->setObjectName(key);
    // The width follows the 8 characters set below instead of the longest item, so a long label
    // cannot stretch the form.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    takeWheelOnlyWhenFocused(m_combo);
    column->addWidget(m_combo);
    row->addLayout(column, 1);
    setLabel(label);
    setHint(hint);
    // activated fires for the user's picks, also when the same item is picked again, and not for
    // setCurrentIndex(). The pick is not stored in m_value; setValue() does that. Until it is
    // called, the next fill() goes back to the old value.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (m_filling || index < 0 || index >= int(m_items.size()))
            return;
        const QString chosen = m_items[size_t(index)].value;
        if (m_onChanged)
            m_onChanged(chosen);
    });
    fill();
    restyle();
}

void SelectTile::setValue(const std::optional<QString> &value)
{
    if (m_value == value)
        return;
    m_value = value;
    fill();
}

void SelectTile::setItems(std::vector<SelectItem> items)
{
    m_items = std::move(items);
    fill();
}

void SelectTile::setLabel(const QString &label)
{
    m_caption->setText(label);
    m_combo->setAccessibleName(label);
}

void SelectTile::setHint(const QString &hint)
{
    m_combo->setPlaceholderText(hint);
}

std::optional<QString> SelectTile::shownValue() const
{
    // Reads the combo and not m_value, so a pick the user has just made counts; nullopt means the
    // hint is showing.
    const int index = m_combo->currentIndex();
    if (index < 0 || index >= int(m_items.size()))
        return std::nullopt;
    return m_items[size_t(index)].value;
}

// Brings the combo in line with m_items and m_value. The combo holds only labels, and row i stands
// for m_items[i], so both must keep the same order and length.
void SelectTile::fill()
{
    m_filling = true;
    if (m_combo->count() != int(m_items.size())) {
        m_combo->clear();
        for (const SelectItem &item : m_items)
            m_combo->addItem(item.label);
    } else {
        // With an unchanged count the labels are rewritten in place, which suits a change of
        // language. Going from 3 items to 4 rebuilds the list.
        for (int i = 0; i < int(m_items.size()); ++i)
            m_combo->setItemText(i, m_items[size_t(i)].label);
    }
    // -1 leaves the combo without a choice, so the hint shows. It is set even after a rebuild,
    // because adding to an empty combo may select the first item by itself.
    int index = -1;
    if (const std::optional<QString> shown = dropdownValue(m_value, m_items)) {
        for (int i = 0; i < int(m_items.size()); ++i) {
            if (m_items[size_t(i)].value == *shown)
                index = i;
        }
    }
    m_combo->setCurrentIndex(index);
    m_filling = false;
}

void SelectTile::changeEvent(QEvent *event)
{
    GlassPanel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void SelectTile::restyle()
{
    setTextColor(m_caption, VelkoSurfaces::target(this).mutedInk);
}

// ---- ExtraDetailsPanel ------------------------------------------------------------

ExtraDetailsPanel::ExtraDetailsPanel(const QString &key, const QString &title, const QString &reason, QWidget *parent)
    : QFrame(parent)
    , m_title(new QLabel(this))
    , m_reason(new QLabel(this))
    , m_badge(new QLabel(this))
{
    setObjectName(key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(makeIconLabel(kAddBox, 22, kDraftAmber, this));
    m_badge->setObjectName(key + QStringLiteral("-badge"));
    QFont badgeFont = scaledFont(this, 0.8, true);
    m_badge->setFont(badgeFont);
    // The background is the same amber as kDraftAmber, written out again; change both together.
    // Its colours are fixed, so restyle() leaves the badge alone.
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: #D97706; color: white; border-radius: 9px; "
                                          "padding: 1px 8px; }"));
    heading->addWidget(m_badge);
    m_title->setFont(scaledFont(this, 1.1, true));
    m_title->setWordWrap(true);
    heading->addWidget(m_title, 1);
    column->addLayout(heading);
    m_reason->setFont(scaledFont(this, 0.85, false));
    m_reason->setWordWrap(true);
    column->addWidget(m_reason);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    setTexts(title, reason);
    restyle();
}

void ExtraDetailsPanel::addRow(QWidget *row)
{
    m_rows->addWidget(row);
}

void ExtraDetailsPanel::setTexts(const QString &title, const QString &reason)
{
    m_title->setText(title);
    m_reason->setText(reason);
    m_badge->setText(UiCopy::t("extraBadge"));
    setAccessibleName(title);
    setAccessibleDescription(reason);
}

void ExtraDetailsPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The labels take new colours here, but the painted fill depends on the theme as well and
        // needs the repaint.
        restyle();
        update();
    }
    // Only the badge text is looked up here. Title and reason belong to the caller, who passes
    // them again through setTexts().
    if (event->type() == QEvent::LanguageChange)
        m_badge->setText(UiCopy::t("extraBadge"));
}

void ExtraDetailsPanel::restyle()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    setTextColor(m_reason, surfaces.mutedInk);
}

void ExtraDetailsPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // fromRgba() is needed for the alpha, which QColor's plain QRgb constructor ignores. The fill
    // is about 20% opaque on a dark theme (0x33) and 13% on a light one (0x22).
    const QColor fill = darkTheme(this) ? QColor::fromRgba(0x33D97706) : QColor::fromRgba(0x22F59E0B);
    painter.setPen(QPen(kDraftAmber, 1.4));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7), 18, 18);
}

// ---- PrivacyCard ------------------------------------------------------------------

PrivacyCard::PrivacyCard(const QString &key, char16_t icon, const QString &title, const QString &subtitle,
    std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setTexts(title, subtitle);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
}

// The owner decides the selection: a click only runs onTap and does not select the card by itself.
void PrivacyCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setAccessibleDescription(m_subtitle);
    update();
}

void PrivacyCard::setTexts(const QString &title, const QString &subtitle)
{
    m_title = title;
    m_subtitle = subtitle;
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    update();
}

QSize PrivacyCard::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Adds up the steps of paintEvent(): margin, icon, gap, title, gap, two subtitle lines,
    // margin. With a font height of 17 that is 113. Change both together. The texts play no part,
    // so new ones need a repaint but no new layout.
    return {140, 12 + 28 + 6 + metrics.height() + 4 + metrics.height() * 2 + 12};
}

QSize PrivacyCard::minimumSizeHint() const
{
    return {80, sizeHint().height()};
}

// Breaks the subtitle into at most two lines at word ends. paintEvent() and shownSubtitleLines()
// both use it, so they agree on the breaks.
QStringList PrivacyCard::subtitleLines(int width) const
{
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QFontMetrics metrics(small);
    QTextLayout layout(m_subtitle, small);
    layout.beginLayout();
    QStringList lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line is broken here: its length is known only once it has a width.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line takes the rest, cut with an ellipsis.
            lines << metrics.elidedText(m_subtitle.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << m_subtitle.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList PrivacyCard::shownSubtitleLines() const
{
    // The same 10 pixels on each side as in paintEvent(). A card that is too low may still paint
    // fewer lines than this returns.
    return subtitleLines(width() - 20);
}

void PrivacyCard::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_selected ? QColor(kTeal.red(), kTeal.green(), kTeal.blue(), int(0.18 * 255)) : surfaces.panelFill;
    if (!m_selected && (isDown() || underMouse()))
        fill = denserPanel(fill, 0.15);
    painter.setPen(QPen(m_selected ? kTeal : surfaces.panelBorder, hasFocus() ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);

    const int inner = width() - 20;
    int y = 12;
    painter.setFont(materialIconFont(26));
    painter.setPen(m_selected ? kTeal : surfaces.mutedInk);
    painter.drawText(QRect(10, y, inner, 28), Qt::AlignCenter, QString(QChar(m_icon)));
    y += 34;

    QFont titleFont = font();
    titleFont.setWeight(QFont::DemiBold);
    const QFontMetrics titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(surfaces.ink);
    painter.drawText(QRect(10, y, inner, titleMetrics.height()), Qt::AlignCenter,
        titleMetrics.elidedText(m_title, Qt::ElideRight, inner));
    y += titleMetrics.height() + 4;

    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QFontMetrics smallMetrics(small);
    painter.setFont(small);
    painter.setPen(surfaces.mutedInk);
    for (const QString &line : subtitleLines(inner)) {
        // Draws whole lines only. With a title height of 17 the subtitle starts at 67; at 14 a
        // line, the second ends at 95 and is left out on a card 90 high.
        if (y + smallMetrics.height() > height())
            break;
        painter.drawText(QRect(10, y, inner, smallMetrics.height()), Qt::AlignCenter, line);
        y += smallMetrics.height();
    }
}
