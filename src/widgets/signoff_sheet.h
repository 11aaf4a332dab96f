#pragma once

// What the sign-off sheets and the join QR sheet share: a scrolling column on
// the sheet fill with labels that take the theme's ink, muted ink or error
// colour, and the opener that puts such a sheet on the window's overlay layer.

#include "widgets/editor_sheet.h"
#include "widgets/overlay_host.h"

#include <QCoro/QCoroTask>

#include <QLabel>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

class SignoffSheet : public QWidget
{
    Q_OBJECT
public:
    enum class Tone { Ink, Muted, Error };

    explicit SignoffSheet(const QString &key, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // As high as the column at that width, so the sheet grows with its content
    // (up to the cap of the sheet body, above which it scrolls).
    int heightForWidth(int width) const override;

protected:
    // The column the sheet's rows go into (margins 20, 8, 20 and bottom).
    QVBoxLayout *column() const { return m_column; }
    QWidget *body() const { return m_body; }
    void setBottomMargin(int margin);
    // A word-wrapping label of a size and weight in a tone of the theme.
    QLabel *addLabel(const QString &key, int pixelSize, int weight, Tone tone, Qt::Alignment align = Qt::AlignLeft);
    // Sets the label's text, and shows it only while the text is not empty.
    static void setShownText(QLabel *label, const QString &text);
    // Sets a button's text and its accessible name together.
    static void setButtonText(QPushButton *button, const QString &text);
    // A filled (accent) or outlined button; icon is a Material Icons glyph or 0.
    QPushButton *makeButton(const QString &key, bool filled, char16_t icon = 0);
    // A short message along the bottom of the window.
    void toast(const QString &text, const QString &key);

    // Texts of the bound language; called at construction and on a language change.
    virtual void retranslate() { }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyColors();

    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_column;
    QList<std::pair<QLabel *, Tone>> m_toned;
};

// Opens a sign-off sheet over context's window: a bottom sheet at most 640
// wide and 0.92 of the window's height. The value the sheet closed with, or
// nothing when it was dismissed.
QCoro::Task<QVariant> openSignoffSheet(QWidget *context, SignoffSheet *sheet);
