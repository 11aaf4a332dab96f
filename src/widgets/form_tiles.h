#pragma once

// The building blocks of the editors' forms (the dive, buddy and dive-centre
// editors): a titled group, a text-field row, a tappable caption/value row, a
// select row, the amber panel for details of a record that does not exist yet
// and a visibility card. Each takes what it shows and its callbacks when it
// is made; the page updates them in place, none of them talks to the API. The
// species thumbnail is the shared TaxonThumb (widgets/taxon_thumb.h).

#include "theme/glass_panel.h"

#include <QAbstractButton>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class EditorText;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

// Writes what the user types in edit into text, and shows every change of
// text (loading's writes too) in edit. Only textEdited reaches the state, so
// the editor's own writes never count as typing.
void bindEditorText(QLineEdit *edit, EditorText *text);

// One entry of a select: the stored value and its label.
struct SelectItem
{
    QString value;
    QString label;
};

// The value a select shows: value only when exactly one item carries it, so a
// stored key the list lacks (or lists twice) shows the select's hint instead.
std::optional<QString> dropdownValue(const std::optional<QString> &value, const std::vector<SelectItem> &items);

// A titled glass group (corner radius 20): the title, bold, then its rows at
// full width.
class BevelGroup : public GlassPanel
{
    Q_OBJECT
public:
    BevelGroup(const QString &key, const QString &title, QWidget *parent = nullptr);

    void addRow(QWidget *row);
    // A row before the one at index (rows a later part of the form adds first).
    void insertRow(int index, QWidget *row);
    // The place of a row, -1 for a widget that is no row of the group.
    int rowIndex(QWidget *row) const;
    void setTitle(const QString &title);
    QLabel *titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;
    // A group made before its screen reached the window (a sheet's content)
    // takes the window's theme once it shows.
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_title;
    QVBoxLayout *m_rows;
};

struct FieldTileOptions
{
    std::optional<QString> fieldKey;
    int maxLines = 1;
    // Input method hints; none: a decimal number without sign for one line,
    // free text for more.
    std::optional<Qt::InputMethodHints> keyboard;
    std::optional<QString> hint;
    std::optional<QString> suffix;
    QWidget *trailing = nullptr;
    std::function<void(const QString &)> onChanged;
    std::function<void(const QString &)> onSubmitted;
    bool readOnly = false;
};

// A glass row (corner radius 16): the teal icon when given, the text field
// bound to text (only typing writes into it), the trailing control.
class FieldTile : public GlassPanel
{
    Q_OBJECT
public:
    FieldTile(const QString &key, std::optional<char16_t> icon, const QString &label, EditorText *text,
        FieldTileOptions options = {}, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setHint(const std::optional<QString> &hint);
    void setSuffix(const std::optional<QString> &suffix);
    void setReadOnly(bool readOnly);

    // The one-line field, or nullptr for a multi-line tile.
    QLineEdit *lineEdit() const { return m_line; }
    // The multi-line field, or nullptr for a one-line tile.
    QPlainTextEdit *textEdit() const { return m_multi; }
    QLabel *iconLabel() const { return m_icon; }
    QLabel *captionLabel() const { return m_caption; }
    QLabel *suffixLabel() const { return m_suffix; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *m_icon = nullptr;
    QLabel *m_caption;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLabel *m_suffix;
};

// A glass list row (corner radius 16): the teal icon, the label in small
// muted capitals over the value, and a chevron; a click calls onTap.
class RowTile : public QAbstractButton
{
    Q_OBJECT
public:
    RowTile(const QString &key, char16_t icon, const QString &label, const QString &value, std::function<void()> onTap,
        QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setValue(const QString &value);
    QString label() const { return m_label; }
    QString value() const { return m_value; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessible();

    char16_t m_icon;
    QString m_label;
    QString m_value;
};

// A glass row (corner radius 16) with the teal icon and a drop-down over
// items: it shows dropdownValue(value), else its hint; choosing calls
// onChanged with the chosen value. The drop-down carries the key.
class SelectTile : public GlassPanel
{
    Q_OBJECT
public:
    SelectTile(const QString &key, char16_t icon, const QString &label, const QString &hint,
        std::vector<SelectItem> items, std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);

    void setValue(const std::optional<QString> &value);
    void setItems(std::vector<SelectItem> items);
    void setLabel(const QString &label);
    void setHint(const QString &hint);

    QComboBox *comboBox() const { return m_combo; }
    QLabel *captionLabel() const { return m_caption; }
    // The value shown, none while the hint shows.
    std::optional<QString> shownValue() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void fill();
    void restyle();

    QLabel *m_caption;
    QComboBox *m_combo;
    std::vector<SelectItem> m_items;
    std::optional<QString> m_value;
    std::function<void(const QString &)> m_onChanged;
    bool m_filling = false;
};

// The amber panel around fields only needed because a related record is new:
// an add icon, the "Additional" badge and the title, the reason, the rows.
class ExtraDetailsPanel : public QFrame
{
    Q_OBJECT
public:
    ExtraDetailsPanel(const QString &key, const QString &title, const QString &reason, QWidget *parent = nullptr);

    void addRow(QWidget *row);
    void setTexts(const QString &title, const QString &reason);
    QLabel *titleLabel() const { return m_title; }
    QLabel *reasonLabel() const { return m_reason; }
    QLabel *badgeLabel() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QLabel *m_title;
    QLabel *m_reason;
    QLabel *m_badge;
    QVBoxLayout *m_rows;
};

// One of the three visibility cards: icon, title on one line and subtitle on
// at most two, both cut with an ellipsis; teal while selected.
class PrivacyCard : public QAbstractButton
{
    Q_OBJECT
public:
    PrivacyCard(const QString &key, char16_t icon, const QString &title, const QString &subtitle,
        std::function<void()> onTap, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    void setTexts(const QString &title, const QString &subtitle);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // The subtitle as drawn at the card's width: at most two lines.
    QStringList shownSubtitleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList subtitleLines(int width) const;

    char16_t m_icon;
    QString m_title;
    QString m_subtitle;
    bool m_selected = false;
};
