/*
 * Decides between the light and dark look from the chosen mode and the desktop's preference, and
 * fades the surfaces from one to the other. Changes of either input run through applyBrightness,
 * which swaps the theme at once and then moves m_surfaces step by step. ThemeScope ties a
 * controller to a root widget, so that widgets can find it through their parents.
 */
#include "theme/theme_controller.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QSettings>
#include <QVariantAnimation>
#include <QWidget>

namespace {

const QString kPreferenceKey = QStringLiteral("theme_mode");

// The roots that put a controller in effect, looked up while painting.
QHash<const QWidget *, QPointer<ThemeController>> &themeScopes()
{
    static QHash<const QWidget *, QPointer<ThemeController>> roots;
    return roots;
}

} // namespace

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        break;
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> parseThemeMode(const QString &name)
{
    // Compares with themeModeName, so reading and writing share one set of names. An empty or
    // unknown name gives nothing.
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark, ThemeMode::System}) {
        if (themeModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

ThemeController::ThemeController(QSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_transition(new QVariantAnimation(this))
{
    m_transition->setDuration(200);
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
}

ThemeController::~ThemeController() = default;

void ThemeController::load()
{
    if (const auto stored = parseThemeMode(m_settings.value(kPreferenceKey).toString()))
        m_mode = *stored;
    // Unlike in setMode, this is emitted even if the mode stayed the same.
    emit modeChanged();
    applyBrightness();
}

void ThemeController::setMode(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
    applyBrightness();
    // A store that cannot be written leaves the mode in memory for this run.
    m_settings.setValue(kPreferenceKey, themeModeName(mode));
    m_settings.sync();
}

void ThemeController::toggle()
{
    // In the system mode on a dark desktop brightness() is Dark, so this stores Light.
    setMode(brightness() == Brightness::Dark ? ThemeMode::Light : ThemeMode::Dark);
}

void ThemeController::setSystemBrightness(Brightness brightness)
{
    if (brightness == m_systemBrightness)
        return;
    m_systemBrightness = brightness;
    // Under a fixed light or dark mode this changes nothing yet, but the value is kept for when
    // the system mode is chosen.
    applyBrightness();
}

Brightness ThemeController::brightness() const
{
    switch (m_mode) {
    case ThemeMode::Light:
        return Brightness::Light;
    case ThemeMode::Dark:
        return Brightness::Dark;
    case ThemeMode::System:
        break;
    }
    return m_systemBrightness;
}

void ThemeController::setTransitionDuration(int milliseconds)
{
    // A negative duration counts as 0, which applyBrightness takes as a switch without steps.
    m_transition->setDuration(std::max(0, milliseconds));
}

void ThemeController::applyBrightness()
{
    const Brightness target = brightness();
    if (target == m_theme.brightness)
        return;
    m_transition->stop();
    // Drops the handler of the previous change, which would otherwise go on writing its own blend
    // into m_surfaces beside the new one.
    m_transition->disconnect(this);
    m_theme = AppTheme::forBrightness(target);
    emit themeChanged();
    // A copy, because m_surfaces is overwritten at each step while the blend needs a fixed start.
    // If a change is reversed at 0.5, this holds the half-blended colours and the way back begins
    // there without a jump.
    const VelkoSurfaces from = m_surfaces;
    const VelkoSurfaces to = m_theme.surfaces;
    if (m_transition->duration() == 0) {
        m_surfaces = to;
        emit surfacesChanged();
        return;
    }
    // A change in the middle of a transition starts from the colours shown.
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant &value) {
        m_surfaces = from.lerp(to, value.toDouble());
        emit surfacesChanged();
    });
    m_transition->start();
}

void ThemeScope::install(QWidget *root, ThemeController *controller)
{
    themeScopes().insert(root, controller);
    // The map is keyed by address, so the entry has to go with the root; a later widget at the
    // same address would otherwise find this controller.
    QObject::connect(root, &QObject::destroyed, [root] { themeScopes().remove(root); });
    QApplication::setPalette(controller->theme().palette());
    QObject::connect(controller, &ThemeController::themeChanged, root,
        [controller] { QApplication::setPalette(controller->theme().palette()); });
    // Updating the root also repaints the child widgets drawn over it, so one call per step
    // carries the transition through the window.
    QObject::connect(controller, &ThemeController::surfacesChanged, root, [root] { root->update(); });
}

ThemeController *ThemeScope::maybeOf(const QWidget *widget)
{
    const auto &roots = themeScopes();
    if (roots.isEmpty())
        return nullptr;
    // The search starts at the widget itself and the nearest root wins. If that root's controller
    // has been deleted, its QPointer gives null, and the search does not go on to roots further
    // up.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const auto found = roots.constFind(w);
        if (found != roots.constEnd())
            return found->data();
    }
    return nullptr;
}
