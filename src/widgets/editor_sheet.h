#pragma once

#include "theme/glass_panel.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"

#include <QCoro/QCoroTask>

class QLabel;
class QScrollArea;
class QVBoxLayout;

#include <functional>
#include <optional>

// Sheets and translucent overlay pages: the one opener of editor sheets, the
// sheet body that keeps its content above an on-screen keyboard, the glass
// frames of sheets and overlay pages, and the close button of sheets and
// dialogs. All of them open on the window's overlay layer.

// The widest an editor sheet may be: maxWidth when given; else three quarters
// of a window at least 1100 wide; else 640.
int editorSheetWidthLimit(int windowWidth, std::optional<int> maxWidth = std::nullopt);

// The height an on-screen keyboard takes from the bottom of the window, in
// logical pixels (0 on a desktop without one).
int keyboardInset();

// The body of a bottom sheet: with a height factor it is exactly that share of
// the window's height, with a maximum factor at most that share, and never
// taller than the room the keyboard leaves (at least 120). Page Up and Page
// Down stop inside it, so they never scroll the screen behind the sheet.
class KeyboardSheet : public QWidget
{
    Q_OBJECT
public:
    KeyboardSheet(QWidget *child, std::optional<double> heightFactor,
        std::optional<double> maxHeightFactor = std::nullopt, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // The height the sheet takes in a window of windowHeight with inset taken by the keyboard.
    static std::optional<int> sheetHeight(int windowHeight, int inset, std::optional<double> heightFactor,
        std::optional<double> maxHeightFactor, int childHeight);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_child;
    std::optional<double> m_heightFactor;
    std::optional<double> m_maxHeightFactor;
};

// Opens content in a modal editor sheet over context's window: width-capped
// (editorSheetWidthLimit), 0.92 of the window's height, over a black 45 %
// scrim. Completes with the value the content closed with, or nothing when
// it was dismissed.
template <typename T>
QCoro::Task<std::optional<T>> showEditorBottomSheet(
    QWidget *context, QWidget *content, std::optional<int> maxWidth = {});

// The form under an editor sheet's header, added to column: the sheet's error
// line errorLabel, keyed keyPrefix + "-error" (red, 13 px, plain text, hidden
// until there is an error), and below it a transparent scrolling column keyed
// keyPrefix + "-scroll" that takes the remaining height. Returns the column's
// layout (insets 16, 8, 16, 16, no spacing) for the caller to fill; its
// parent widget is the column's body.
QVBoxLayout *addEditorSheetForm(QVBoxLayout *column, QLabel *errorLabel, const QString &keyPrefix);

// The options of an editor sheet over a window of windowWidth.
OverlayOptions editorSheetOptions(int windowWidth, std::optional<int> maxWidth = std::nullopt);

// The glass look of an editor sheet: a panel keyed panelKey with rounded top
// corners and square bottom ones, in the bezel fill, holding child; the outer
// widget is keyed key.
QWidget *editorSheetChrome(QWidget *child, const QString &key, const QString &panelKey = {});

// Paints a sheet's body from its paintEvent: the theme's bezel fill, rounded
// at the top and square at the bottom edge; at least minimumAlpha opaque, so
// the screen under a sheet never shows through its texts (the dark bezel
// alone is nearly clear).
void paintSheetBody(QWidget *sheet, int minimumAlpha = 244);

// The fill of an overlay page: a translucent dark or light glass.
QColor overlayGlassFill(const QWidget *context);

// The options of a translucent overlay page: the screen behind stays visible
// under a black 26 % scrim.
OverlayOptions overlayGlassOptions();

// The frame of an overlay page: below 720 wide it fills the width less 12 on
// each side; wider, it is max(0.7 × width, 280) wide and centred at the top.
// The panel inside is keyed key.
class OverlayGlassFrame : public QWidget
{
    Q_OBJECT
public:
    OverlayGlassFrame(QWidget *child, const QString &key, std::optional<QColor> color = std::nullopt, qreal sigma = 16,
        QWidget *parent = nullptr);

    GlassPanel *panel() const { return m_panel; }
    // The panel's width in a frame of width w.
    static int panelWidth(int frameWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    GlassPanel *m_panel;
    std::optional<QColor> m_color;
};

// The top bar of an overlay page, 56 high: a back button while the bar sits
// in an overlay (it closes that overlay), the title, and the actions at the
// right end. The bar takes ownership of title and actions.
class TripPageTopBar : public QWidget
{
    Q_OBJECT
public:
    explicit TripPageTopBar(QWidget *title, QList<QWidget *> actions = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    IconButton *m_back;
};

// The column of an overlay page: the top bar (its bold title keyed titleKey,
// then the actions) over a list of rows that scrolls, keyed scrollKey, 16 px
// from the sides and 12 px apart. The page adds its rows, then hands the
// column to finishTripPageColumn.
struct TripPageColumn
{
    QWidget *content = nullptr;
    QLabel *title = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *list = nullptr;
    QVBoxLayout *rows = nullptr;
};
TripPageColumn tripPageColumn(const QString &titleKey, const QString &scrollKey, QList<QWidget *> actions = {});

// Closes the column's rows with a stretch, sets the list in its scroll area
// and lays the column out on page in a glass frame keyed frameKey.
void finishTripPageColumn(QWidget *page, const TripPageColumn &column, const QString &frameKey);

// The close button of sheets and dialogs: a close icon in the ink colour. It
// calls onPressed when given; otherwise it closes the overlay it sits in, and
// does nothing on a screen that is no overlay.
class VelkoSheetCloseButton : public IconButton
{
    Q_OBJECT
public:
    explicit VelkoSheetCloseButton(
        const QString &closeKey = {}, std::function<void()> onPressed = {}, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    std::function<void()> m_onPressed;
};

template <typename T>
QCoro::Task<std::optional<T>> showEditorBottomSheet(QWidget *context, QWidget *content, std::optional<int> maxWidth)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        delete content;
        co_return std::nullopt;
    }
    auto *sheet = new KeyboardSheet(content, 0.92);
    const OverlayOptions options = editorSheetOptions(context->window()->width(), maxWidth);
    co_return co_await host->push<T>(sheet, options);
}
