#pragma once

// One offer of a buddy's dive on the dives tab: who shares it, when it was
// and whether photos come along, and the No and Adopt buttons. The card sits
// in the list as the widget of its offer's row; the page's state resolves
// the offer and reloads, and a failure reaches the page as a toast.

#include "api/dive_social_records.h"

#include <QFrame>

class LogbookState;
class QLabel;
class QPushButton;

class LogbookAdoptCard : public QFrame
{
    Q_OBJECT
public:
    LogbookAdoptCard(LogbookState &state, DiveAdoptInvite offer, QWidget *parent = nullptr);

    const DiveAdoptInvite &offer() const { return m_offer; }
    // Shows the busy mark and disables both buttons while this offer is resolved.
    void sync();
    // The height of a card for an offer, busy or idle, at the list's width.
    static int heightFor(const DiveAdoptInvite &offer, bool busy);
    // The when line: the local start and "including photos", joined with " · ".
    static QString whenLine(const DiveAdoptInvite &offer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    LogbookState &m_state;
    DiveAdoptInvite m_offer;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_when = nullptr;
    QWidget *m_busy = nullptr;
    QPushButton *m_no = nullptr;
    QPushButton *m_yes = nullptr;
};
