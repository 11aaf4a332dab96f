#pragma once

#include "widgets/icon_button.h"

class ThemeController;

// Switches between the light and the dark look: shows a sun in a dark theme
// and a moon otherwise.
class ThemeToggle : public IconButton
{
    Q_OBJECT
public:
    explicit ThemeToggle(ThemeController &theme, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    ThemeController &m_theme;
};
