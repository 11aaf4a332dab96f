#pragma once

// The dive editor's save on screen: the dialogs and notices the core save
// (data/dive_save.h) asks through, each an overlay on the window's layer
// that hands its answer to the awaiting save.

#include "features/dive_edit/state/dive_save.h"

#include <QWidget>

#include <functional>

class HttpKestrovaneApi;
class DiveEditorState;
class QCheckBox;
class QLabel;
class QPushButton;
class QProgressBar;

// The save's overlays over page's window. retry runs the save again (the
// upload notice's "Try again"); close closes the editor with true.
DiveSaveHooks diveSaveHooksFor(QWidget *page, HttpKestrovaneApi &api, DiveEditorState &state,
    std::function<void()> retry, std::function<void()> close);

// "Invite to adopt this dive": the names, a "Buddy may copy my photos" box
// and Invite, which runs send and closes with true once it succeeded; a
// failure shows its text and the dialog stays for another try.
class AdoptInviteDialog : public QWidget
{
    Q_OBJECT
public:
    AdoptInviteDialog(
        QStringList names, std::function<QCoro::Task<void>(bool allowMedia)> send, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> sendNow();
    void retranslate();
    void refresh();

    QStringList m_names;
    std::function<QCoro::Task<void>(bool)> m_send;
    bool m_busy = false;
    std::optional<QString> m_error;
    QLabel *m_title;
    QLabel *m_question;
    QLabel *m_body;
    QCheckBox *m_allowMedia;
    QLabel *m_errorLabel;
    QProgressBar *m_spinner;
    QPushButton *m_notNow;
    QPushButton *m_invite;
};
