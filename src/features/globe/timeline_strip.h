#pragma once

// The activity timeline under the globe: a glass strip with a horizontal row
// of cards, one per event, that the diver opens, hearts and follows to the
// place on the globe; and the dialog proposing a news source for the feed.
// The strip holds no state: the page hands it its events on every change.

#include "features/globe/state/timeline_event.h"
#include "features/globe/state/timeline_suggestion.h"
#include "theme/glass_panel.h"

#include <QImage>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class HttpKestrovaneApi;
class IconButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

// Where a card's picture comes from: the API's own media as bytes (with the
// token), every other address through the outside image loader (without).
struct TimelinePhotoSource
{
    HttpKestrovaneApi *api = nullptr;
    QString accessToken;
};

class TimelineCard : public QWidget
{
    Q_OBJECT
public:
    using Action = std::function<void(const TimelineEvent &)>;
    // Callbacks left empty: the card is not tappable, the heart disabled,
    // no profile button.
    TimelineCard(TimelineEvent event, Action onOpen, Action onHeartTap, Action onProfile, TimelinePhotoSource photos,
        QWidget *parent = nullptr);

    const TimelineEvent &event() const { return m_event; }
    bool photoStyle() const { return m_photoStyle; }
    // The second line: the date, or the body.
    QString secondLine() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QCoro::Task<void> loadMediaPhoto(HttpKestrovaneApi *api, QString token, QString mediaId);

    TimelineEvent m_event;
    Action m_onOpen;
    bool m_photoStyle = false;
    QImage m_photo;
};

class UserTimelineStrip : public GlassPanel
{
    Q_OBJECT
public:
    static constexpr int stripHeight = 156;

    struct Inputs
    {
        QList<TimelineEvent> events;
        bool loading = false;
        TimelineCard::Action onSelect;
        std::function<void()> onSuggest;
        TimelineCard::Action onHeart;
        TimelineCard::Action onOpenProfile;
        TimelinePhotoSource photos;
    };

    explicit UserTimelineStrip(QWidget *parent = nullptr);

    // Rebuilds the body from inputs.
    void setInputs(Inputs inputs);
    QList<TimelineCard *> cards() const;

protected:
    // A wheel over the row scrolls it sideways.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A theme change rebuilds the cards in the new colours.
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_body;
    QHBoxLayout *m_bodyLayout;
    IconButton *m_suggest;
    Inputs m_inputs;
};

// The form of a proposed source; closes its overlay with a draft on a valid send.
class SuggestFeedDialog : public QWidget
{
    Q_OBJECT
public:
    explicit SuggestFeedDialog(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void submit();

    QLineEdit *m_url;
    QLineEdit *m_name;
    QLineEdit *m_country;
    QLabel *m_error;
};

// Shows the dialog over context's window; the sent draft, none when cancelled.
QCoro::Task<std::optional<TimelineSuggestDraft>> showSuggestFeedDialog(QWidget *context);

Q_DECLARE_METATYPE(TimelineSuggestDraft)
