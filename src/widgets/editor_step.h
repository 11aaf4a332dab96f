#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class HydrationEditTracking;
class QLabel;
class QVBoxLayout;

// Stepping an open dive or site editor to the previous or next record of the
// list it was opened from, without closing the editor sheet.

// What the host tells the editor it builds: whether there is a record before
// and after this one, and the step itself.
struct EditorStepNav
{
    bool hasPrevious = false;
    bool hasNext = false;
    // delta -1 goes up (towards the first record), +1 down. saved: the step
    // follows a save made for it, which the host reports first.
    std::function<void(int delta, bool saved)> step;
    // Whether up leads to the next (newer) record; only the tooltips use it.
    bool upIsNext = true;
};

// The key of a stepped editor: "dive-editor-" or "site-editor-" and the
// record's id. Every step builds a fresh editor (fresh baseline, fresh load).
QString stepEditorKey(const QString &kind, const QString &id);

// Holds the list and the position and shows one editor, built for the current
// record. EditorStepHost<T> is its typed form.
class EditorStepHostBase : public QWidget
{
    Q_OBJECT
public:
    int index() const { return m_index; }
    int count() const { return m_count; }
    bool upIsNext() const { return m_upIsNext; }
    QWidget *editor() const { return m_editor; }

    // Reports a save first when saved, then moves by delta when the target
    // exists and rebuilds the editor for it.
    void step(int delta, bool saved);

protected:
    EditorStepHostBase(int count, int initialIndex, bool upIsNext, std::function<void()> onSaved, QWidget *parent);

    virtual QWidget *buildEditor(int index, const EditorStepNav &nav) = 0;
    virtual void changedTo(int index) = 0;
    // Builds the editor of the current record in place of the one shown.
    void rebuild();

private:
    EditorStepNav navFor(int index);

    int m_count;
    int m_index;
    bool m_upIsNext;
    std::function<void()> m_onSaved;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_editor;
};

template <typename T> class EditorStepHost : public EditorStepHostBase
{
public:
    // Builds the editor of one record; it is keyed with stepEditorKey.
    using Builder = std::function<QWidget *(const T &item, const EditorStepNav &nav)>;

    // initialIndex must be a valid index of items: openers create a host
    // only when the opened record is in the list.
    EditorStepHost(QList<T> items, int initialIndex, std::function<void()> onSaved,
        std::function<void(const T &)> onChanged, bool upIsNext, Builder builder, QWidget *parent = nullptr)
        : EditorStepHostBase(int(items.size()), initialIndex, upIsNext, std::move(onSaved), parent)
        , m_items(std::move(items))
        , m_onChanged(std::move(onChanged))
        , m_builder(std::move(builder))
    {
        rebuild();
    }

    const T &current() const { return m_items.at(index()); }

protected:
    QWidget *buildEditor(int i, const EditorStepNav &nav) override { return m_builder(m_items.at(i), nav); }
    void changedTo(int i) override
    {
        if (m_onChanged)
            m_onChanged(m_items.at(i));
    }

private:
    QList<T> m_items;
    std::function<void(const T &)> m_onChanged;
    Builder m_builder;
};

// The up and down buttons of a stepped editor, equal in width.
class EditorStepButtons : public QWidget
{
    Q_OBJECT
public:
    EditorStepButtons(EditorStepNav nav, bool enabled, std::function<void(int delta)> onStep, const QString &upKey,
        const QString &downKey, const QString &tipKeyA, const QString &tipKeyB, QMargins padding,
        QWidget *parent = nullptr);

    // Not while the editor saves.
    void setStepEnabled(bool enabled);
    QAbstractButton *upButton() const { return m_up; }
    QAbstractButton *downButton() const { return m_down; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();

    EditorStepNav m_nav;
    bool m_enabled;
    QString m_tipKeyA;
    QString m_tipKeyB;
    QAbstractButton *m_up;
    QAbstractButton *m_down;
};

// The footer of an editor form: an error line, the save button with its hint
// and notes, and the step buttons.
class EditorPinnedFooter : public QWidget
{
    Q_OBJECT
public:
    explicit EditorPinnedFooter(const QString &saveKey, QWidget *parent = nullptr);

    // Without a callback the save button is inactive; editors pass none while they save.
    void setOnSave(std::function<void()> onSave);
    void setBusy(bool busy);
    void setHint(const QString &hint);
    void setShowSave(bool show);
    void setError(const std::optional<QString> &error);
    // The footer takes the widgets over.
    void setNotes(const QList<QWidget *> &notes);
    void setStepButtons(EditorStepButtons *buttons);

    QAbstractButton *saveButton() const;
    bool busy() const;
    EditorStepButtons *stepButtons() const { return m_stepButtons; }

private:
    QLabel *m_error;
    QWidget *m_saveBlock;
    class FooterSaveButton *m_save;
    QLabel *m_hint;
    QVBoxLayout *m_notes;
    QList<QPointer<QWidget>> m_noteWidgets;
    QVBoxLayout *m_column;
    QPointer<EditorStepButtons> m_stepButtons;
    std::function<void()> m_onSave;
};

// "Save changes?" on the overlay layer, keyed keyPrefix + "-step-unsaved":
// "save", "discard", or nothing when cancelled or dismissed.
QCoro::Task<std::optional<QString>> showEditorStepUnsavedDialog(QWidget *context, QString bodyKey, QString keyPrefix);

// What an editor hands to its step request.
struct EditorStepRequest
{
    QString bodyKey; // "diveStepUnsavedBody" or "siteStepUnsavedBody"
    QString keyPrefix; // "dive" or "site"
    // The editor's save in its step form: keeps the editor open and tells
    // whether it saved.
    std::function<QCoro::Task<bool>()> saveForStep;
};

// The step request of a hosted editor (delta -1 up, +1 down). Nothing happens
// without a nav, while a request of this editor runs (running, the editor's
// own mark) or while it saves, or when there is no record that way. With
// unsaved edits it asks first: cancel keeps record and edits, save steps only
// when the save succeeded. The mark is cleared at the end, also on failure.
QCoro::Task<void> requestEditorStep(QWidget *editor, HydrationEditTracking *tracking, std::optional<EditorStepNav> nav,
    bool *running, bool saving, int delta, EditorStepRequest request);
