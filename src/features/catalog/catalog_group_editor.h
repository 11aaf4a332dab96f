#pragma once

// The forms of a trip and of a category in the editor sheet: the name, a
// trip's first and last day, and the four flags of the group. Saving creates
// the group or patches the edited one and closes the sheet with true; a
// failure keeps the sheet open with its text under the header. Closing the
// sheet discards what was typed.

#include "api/logbook_records.h"
#include "api/session.h"

#include <QCoro/QCoroTask>

#include <QDate>
#include <QPushButton>
#include <QWidget>

#include <optional>

class FloatingField;
class HttpKestrovaneApi;
class QCheckBox;
class BusySaveButton;
class QLabel;

// A labelled box showing a day (or "—") that picks a new one when pressed.
class CatalogDateTile : public QPushButton
{
    Q_OBJECT
public:
    CatalogDateTile(const QString &key, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setDay(std::optional<QDate> day);
    QString dayText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    std::optional<QDate> m_day;
};

class CatalogGroupEditor : public QWidget
{
    Q_OBJECT
public:
    // kind is "trip" or "category"; existing is the group to edit (none: a new one).
    CatalogGroupEditor(HttpKestrovaneApi &api, Session session, QString kind, std::optional<CatalogGroup> existing,
        QWidget *parent = nullptr);

    bool isTrip() const { return m_kind == QLatin1String("trip"); }
    const std::optional<QDate> &startDay() const { return m_start; }
    const std::optional<QDate> &endDay() const { return m_end; }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }

    // The day tiles' actions: a picked day becomes the start (or end), and
    // the other day follows it when they would cross.
    QCoro::Task<void> pickDate(bool start);
    void setStartDay(QDate day);
    void setEndDay(QDate day);
    QCoro::Task<void> save();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Column of the rows' keys, texts and values.
    struct FlagRow
    {
        const char *key;
        const char *title;
        const char *subtitle; // categories only
        bool *value;
        QCheckBox *box = nullptr;
        QLabel *subtitleLabel = nullptr;
    };

    void retranslate();
    void refresh();
    QString keyPrefix() const;

    HttpKestrovaneApi &m_api;
    Session m_session;
    QString m_kind;
    std::optional<CatalogGroup> m_existing;

    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    bool m_locked = false;
    bool m_printable = true;
    bool m_displayed = true;
    bool m_calcStats = true;
    std::optional<QString> m_error;
    bool m_busy = false;

    QLabel *m_title;
    BusySaveButton *m_save;
    QLabel *m_errorLabel;
    FloatingField *m_name;
    CatalogDateTile *m_startTile = nullptr;
    CatalogDateTile *m_endTile = nullptr;
    QList<FlagRow> m_flags;
};

class TripEditorPage : public CatalogGroupEditor
{
    Q_OBJECT
public:
    TripEditorPage(
        HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing, QWidget *parent = nullptr);
};

class CategoryEditorPage : public CatalogGroupEditor
{
    Q_OBJECT
public:
    CategoryEditorPage(
        HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing, QWidget *parent = nullptr);
};

// The width of the trip editor's sheet in a window of windowWidth: the whole
// width below 720, else 70 % of it but at least 280.
int tripEditorSheetWidth(int windowWidth);

// Open the forms in the editor sheet over context's window: true only when
// the sheet closed after a save.
QCoro::Task<bool> showTripEditorPage(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing = std::nullopt);
QCoro::Task<bool> showCategoryEditorPage(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing = std::nullopt);
