/*
 * Builds the language choice in one of two forms, a button with a menu or a title, a hint and a
 * row of chips, from one shared table of options. A pick in either form goes to the
 * LanguageController, and showSelection reads the marks back from it, so the controller stays the
 * source of the selection. The form that was built shows in the pointers that are set, m_button
 * for the compact one and m_title for the full one, and later methods branch on them. Texts are
 * renewed on a language change, label colours on show and on a palette change.
 */
#include "theme/language_picker.h"

#include "l10n/app_localizations.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The order matters: menu actions and chips are appended in it, showSelection matches them to it
// by index, and retranslate takes the first one to be System.
constexpr UiLanguage kOptions[]
    = {UiLanguage::System, UiLanguage::Nl, UiLanguage::En, UiLanguage::De, UiLanguage::Fr, UiLanguage::Es};

// The picker's own words come from the generated strings, in the bound UI language.
const AppLocalizations &strings()
{
    return AppLocalizations::forLanguage(UiCopy::boundLanguage());
}

// Each language is named in its own words, the same in every UI language.
QString optionLabel(UiLanguage language)
{
    // System breaks out of the switch to the translated text below, so its label is the one that
    // has to be renewed when the UI language changes.
    switch (language) {
    case UiLanguage::System:
        break;
    case UiLanguage::Nl:
        return QStringLiteral("Nederlands");
    case UiLanguage::En:
        return QStringLiteral("English");
    case UiLanguage::De:
        return QStringLiteral("Deutsch");
    case UiLanguage::Fr:
        return QStringLiteral("Français");
    case UiLanguage::Es:
        return QStringLiteral("Español");
    }
    return strings().languageSystem();
}

// The object name of a language's menu action or chip, built from the language's code rather than
// from its label.
QString optionKey(UiLanguage language)
{
    return QStringLiteral("language-") + uiLanguageCode(language);
}

} // namespace

// A choice chip: a rounded label, filled and ticked while selected. It is
// checkable so that assistive tools announce the selection, but only the
// picker changes that state: choosing the selected chip again keeps it.
class LanguageChip : public QAbstractButton
{
public:
    explicit LanguageChip(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Focus comes by keyboard only. paintEvent tints a focused chip, so a mouse click would
        // otherwise leave that tint behind.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the chip when the pointer enters or leaves, which the underMouse() tint
        // in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
    }

    void setSelected(bool selected)
    {
        setChecked(selected);
        // The tick makes a selected chip wider, so the layout has to ask for its size again.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // A text 50 wide gives 50 + 24 = 74, and 50 + 24 + 26 = 100 while selected. paintEvent
        // moves the text by the same 18 + 8, so the two must change together.
        return {textWidth + 2 * kPadding + (isChecked() ? kCheck + 8 : 0), 32};
    }

protected:
    // Qt calls this on a click before it emits clicked(). Doing nothing leaves the check mark to
    // setSelected, while the click still reaches choose.
    void nextCheckState() override { }

    void paintEvent(QPaintEvent *) override
    {
        const bool selected = isChecked();
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        QColor fill = selected ? surfaces.accent : surfaces.chipFill;
        if (selected)
            fill.setAlphaF(0.22f);
        painter.fillPath(shape, fill);
        if (underMouse() || hasFocus()) {
            QColor state = surfaces.ink;
            state.setAlphaF(isDown() ? 0.12f : 0.08f);
            painter.fillPath(shape, state);
        }
        painter.strokePath(shape, QPen(selected ? surfaces.accent : surfaces.panelBorder, 1));
        QRect content = rect().adjusted(kPadding, 0, -kPadding, 0);
        if (selected) {
            painter.setPen(surfaces.ink);
            painter.setFont(materialIconFont(kCheck));
            painter.drawText(
                QRect(content.left(), 0, kCheck, height()), Qt::AlignCenter, QString(QChar(MaterialIcon::check)));
            content.setLeft(content.left() + kCheck + 8);
        }
        // Drawing the tick left the icon font in the painter, so the chip's own font has to be put
        // back before the label is drawn.
        painter.setFont(font());
        painter.setPen(surfaces.ink);
        painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static constexpr int kPadding = 12;
    static constexpr int kCheck = 18;
};

LanguagePicker::LanguagePicker(LanguageController &languages, Form form, QWidget *parent)
    : QWidget(parent)
    , m_languages(languages)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (form == Form::Compact) {
        m_button = new IconButton(MaterialIcon::language, 8, this);
        m_button->setObjectName(QStringLiteral("language-menu"));
        layout->addWidget(m_button);
        m_menu = new QMenu(this);
        for (UiLanguage language : kOptions) {
            QAction *action = m_menu->addAction(optionLabel(language));
            action->setObjectName(optionKey(language));
            action->setCheckable(true);
            connect(action, &QAction::triggered, this, [this, language] { choose(language); });
            m_actions.append(action);
        }
        // A checkable action flips its own mark when triggered, so picking the current language
        // again clears it. Setting the marks before each opening puts them right, whether or not
        // the controller reported a change.
        connect(m_button, &QAbstractButton::clicked, this, [this] {
            showSelection();
            m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
        });
    } else {
        m_title = new QLabel(this);
        QFont bold = m_title->font();
        bold.setBold(true);
        m_title->setFont(bold);
        m_hint = new QLabel(this);
        m_hint->setWordWrap(true);
        QFont small = m_hint->font();
        small.setPixelSize(12);
        m_hint->setFont(small);
        layout->addWidget(m_title);
        layout->addSpacing(4);
        layout->addWidget(m_hint);
        layout->addSpacing(8);
        auto *chips = new QWidget(this);
        auto *flow = new FlowLayout(chips, 8, 8);
        for (UiLanguage language : kOptions) {
            auto *chip = new LanguageChip(chips);
            chip->setObjectName(optionKey(language));
            chip->setText(optionLabel(language));
            connect(chip, &QAbstractButton::clicked, this, [this, language] { choose(language); });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        layout->addWidget(chips);
    }
    connect(&m_languages, &LanguageController::languageChanged, this, &LanguagePicker::showSelection);
    // The first filling of texts and marks; later ones come from events and signals. Label colours
    // wait for showEvent.
    retranslate();
    showSelection();
}

void LanguagePicker::choose(UiLanguage language)
{
    // The preference is set first, so receivers of languageChosen find the controller already
    // told. No mark is set here; that is left to showSelection.
    m_languages.setPreference(language);
    emit languageChosen(language);
}

void LanguagePicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void LanguagePicker::showEvent(QShowEvent *event)
{
    applyColors();
    QWidget::showEvent(event);
}

void LanguagePicker::retranslate()
{
    const QString language = strings().language();
    if (m_button) {
        m_button->setToolTip(language);
        m_button->setAccessibleName(language);
        m_actions.first()->setText(optionLabel(UiLanguage::System));
    } else {
        m_title->setText(language);
        m_hint->setText(strings().languageSystemHint());
        m_chips.first()->setText(optionLabel(UiLanguage::System));
        m_chips.first()->updateGeometry();
    }
    setAccessibleName(language);
}

void LanguagePicker::showSelection()
{
    // One of the two lists is empty, depending on the form, so its loop does nothing. With English
    // current, index 2 is marked and the other five are cleared.
    const UiLanguage current = m_languages.language();
    for (int i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setChecked(kOptions[i] == current);
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(kOptions[i] == current);
}

void LanguagePicker::applyColors()
{
    // The compact form has no labels to colour.
    if (!m_title)
        return;
    // Labels take the colours the theme is heading to, not a step of its
    // transition.
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    setTextColor(m_hint, surfaces.mutedInk);
}
