#pragma once

#include "l10n/language_controller.h"

#include <QList>
#include <QWidget>

class IconButton;
class QLabel;
class QMenu;
class QAction;
class LanguageChip;

// The choice of UI language: system or one of the five. Compact, it is an
// icon button that opens a menu; full, a title, a hint and a row of chips.
class LanguagePicker : public QWidget
{
    Q_OBJECT
public:
    enum class Form { Compact, Full };

    LanguagePicker(LanguageController &languages, Form form, QWidget *parent = nullptr);

    // The compact form's menu (for those that need to reach its items).
    QMenu *menu() const { return m_menu; }

signals:
    // After the choice was taken by the controller, also when it was the
    // current one.
    void languageChosen(UiLanguage language);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void choose(UiLanguage language);
    void retranslate();
    void showSelection();
    void applyColors();

    LanguageController &m_languages;
    IconButton *m_button = nullptr;
    QMenu *m_menu = nullptr;
    QList<QAction *> m_actions;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QList<LanguageChip *> m_chips;
};
