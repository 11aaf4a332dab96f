#pragma once

// The dive centres near a place, from the public directory: a searchable
// list whose rows turn the globe to a centre and adopt it into the logbook in
// one click, or a line saying why there is none. Every key starts with the
// key prefix ("" on the globe, "site-detail-" on the site page).

#include "features/globe/state/nearby_operators_state.h"

#include <QPointer>
#include <QWidget>

class HttpKestrovaneApi;
class QVBoxLayout;
class PanelPickerBase;
class SignInClock;

class NearbyOperators : public QWidget
{
    Q_OBJECT
public:
    NearbyOperators(
        HttpKestrovaneApi &api, Session session, QString keyPrefix, SignInClock &clock, QWidget *parent = nullptr);

    // The place to look around; the same place again asks nothing.
    void setOrigin(NearbyOrigin origin);
    void setSession(Session session);
    NearbyOperatorsState &state() { return m_state; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QString key(const QString &name) const { return m_prefix + name; }
    QWidget *trailingFor(const DirectoryHit &hit);

    NearbyOperatorsState m_state;
    QString m_prefix;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_content;
    // The list of centres inside m_content, while there is one.
    QPointer<PanelPickerBase> m_picker;
};
