#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

// A round, flat button showing one Material icon in the theme's ink colour,
// with a soft state layer on hover and press.
class IconButton : public QAbstractButton
{
    Q_OBJECT
public:
    // padding is the space around the 24 px icon.
    explicit IconButton(char16_t icon, int padding = 8, QWidget *parent = nullptr);

    char16_t icon() const { return m_icon; }
    void setIcon(char16_t icon);
    // Shrinks or grows the tap target around the icon.
    void setPadding(int padding);
    int padding() const { return m_padding; }
    // A fixed colour for the icon (white over a photo) instead of the
    // theme's ink; none follows the theme again.
    void setInk(std::optional<QColor> ink);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char16_t m_icon;
    int m_padding;
    std::optional<QColor> m_ink;
};
