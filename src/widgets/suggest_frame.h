#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class GlassPanel;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

// One row of a suggestion list. Rows never take the focus, so a click on one
// leaves the focus in the field: the field and its list are one tap region.
class SuggestRow : public QAbstractButton
{
    Q_OBJECT
public:
    SuggestRow(const QString &key, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const std::optional<QString> &subtitle);
    void setTrailing(const QString &trailing);
    // A glyph before the title, in the accent colour (the create row's add-location).
    void setLeadingGlyph(std::optional<char16_t> glyph);
    void setTint(std::optional<QColor> tint);
    void setHighlighted(bool highlighted);

    const QString &title() const { return m_title; }
    const std::optional<QString> &subtitle() const { return m_subtitle; }
    const QString &trailing() const { return m_trailing; }
    std::optional<QColor> tint() const { return m_tint; }
    bool highlighted() const { return m_highlighted; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateAccessibleText();

    QString m_title;
    std::optional<QString> m_subtitle;
    QString m_trailing;
    std::optional<char16_t> m_glyph;
    std::optional<QColor> m_tint;
    bool m_highlighted = false;
};

// The shared frame of the suggestion fields: the glass panel with the icon,
// the text input and an optional trailing widget, and under it, inline, a
// second glass panel with the list. The list shows only while the input has
// the focus; a focus loss closes it after 180 ms unless the focus came back.
// Down and Up move through the rows from the input, Enter picks.
class SuggestFieldFrame : public QWidget
{
    Q_OBJECT
public:
    QLineEdit *lineEdit() const { return m_input; }
    // Whether the list is on screen now.
    bool listShown() const;
    // The rows on screen, top to bottom.
    QList<SuggestRow *> rows() const { return m_rows; }
    void setTrailingWidget(QWidget *trailing);
    void setLabel(const QString &label);
    void setHint(const QString &hint);

    static constexpr int focusLossDelayMs = 180;

protected:
    SuggestFieldFrame(const QString &fieldKey, char16_t icon, const QString &label, bool scrolling, QWidget *parent);
    ~SuggestFieldFrame() override;

    // Whether the list has anything to show while open.
    virtual bool hasListContent() const = 0;
    // Adds the rows with addRow and addSection.
    virtual void fillList() = 0;
    // The focus-loss timer fired and the input has no focus.
    virtual void focusLostClosed() = 0;
    // Enter without a highlighted row.
    virtual void submitted() { }

    SuggestRow *addRow(const QString &key);
    QLabel *addSection(const QString &key, const QString &text);
    // Rebuilds the list from the current state.
    void refresh();
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    void cancelFocusTimer();
    // Takes the focus away from the input (after a pick, create or submit).
    void dropFocus();
    QString trimmedText() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void moveHighlight(int step);
    void applyColours();

    QLineEdit *m_input;
    QLabel *m_icon;
    QLabel *m_caption;
    GlassPanel *m_fieldPanel;
    QWidget *m_trailingSlot;
    GlassPanel *m_listPanel;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listBody;
    QVBoxLayout *m_listColumn;
    QList<SuggestRow *> m_rows;
    QList<QPointer<QWidget>> m_listWidgets;
    QTimer *m_focusTimer;
    bool m_open = false;
    int m_highlight = -1;
    QString m_label;
};
