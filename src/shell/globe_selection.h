#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The selection of one site on the globe.
struct SiteSelection
{
    QString siteId;
    QString name;
};

// The app-wide globe selection. The shell owns it; the globe, the selection
// panel and the shell's back handler read it.
class GlobeSelectionController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<SiteSelection> &selection() const { return m_selection; }
    bool hasSelection() const { return m_selection.has_value(); }
    bool logMode() const { return m_logMode; }
    int reloadCount() const { return m_reloads; }

    void select(SiteSelection selection);
    // Drops the selection; nothing happens when there is none.
    void clear();
    // Whether the logbook is shown; switching it on drops the selection.
    void setLogMode(bool on);
    // Asks the globe to load its markers again.
    void requestReload();

signals:
    void changed();

private:
    std::optional<SiteSelection> m_selection;
    bool m_logMode = false;
    int m_reloads = 0;
};

// The shell's handle for opening the search palette from anywhere.
class GlobeSearchController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void open() { emit openRequested(); }

signals:
    void openRequested();
};
