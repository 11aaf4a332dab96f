/*
 * Changes the selection, log mode and reload count, and emits changed() only after the new state
 * is stored, so a listener that reads back gets current values.
 */
#include "shell/globe_selection.h"

void GlobeSelectionController::select(SiteSelection selection)
{
    m_selection = std::move(selection);
    emit changed();
}

void GlobeSelectionController::clear()
{
    if (!m_selection)
        return;
    m_selection.reset();
    emit changed();
}

void GlobeSelectionController::setLogMode(bool on)
{
    if (on == m_logMode)
        return;
    m_logMode = on;
    if (on)
        m_selection.reset();
    emit changed();
}

void GlobeSelectionController::requestReload()
{
    ++m_reloads;
    emit changed();
}
