#pragma once

// The strip of video tips above the logbook's rows for a diver who has not
// logged a dive or pinned a site yet: "Your first dive — easy" while there
// are no own dives, "Pin your own dive site" while there are no own sites.
// It shows only after a full load (dives and extras) and only to an account
// that has been through the spotlight tour, whose deck shows the same videos.
// A card opens its video in a dialog on the overlay layer.

#include <QCoro/QCoroTask>

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// One tip.
struct LogbookTipSpec
{
    QString id; // "first-dive", "add-site"
    const char *titleKey = nullptr;
    QString videoUrl;
    QString thumbUrl;
    char16_t icon = 0;
};

// The tips that apply, in their order.
QList<LogbookTipSpec> logbookTips(qsizetype diveCount, qsizetype siteCount);

// Shows the tip's video in a dialog ("logbook-tip-video-<id>") that a click
// beside it closes; completes when it closes. Nothing for an empty address.
QCoro::Task<void> openLogbookTipVideo(QWidget *context, LogbookTipSpec tip);

// One card: the poster with a play mark, the title, "Watch the tip" and the
// tip's icon; a click or Enter opens the video.
class LogbookTipCard : public QWidget
{
    Q_OBJECT
public:
    explicit LogbookTipCard(LogbookTipSpec tip, QWidget *parent = nullptr);

    const LogbookTipSpec &tip() const { return m_tip; }
    bool hasPoster() const { return !m_poster.isNull(); }
    QSize sizeHint() const override { return {320, 76}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void open();

    LogbookTipSpec m_tip;
    QImage m_poster;
};

class LogbookTipStrip : public QWidget
{
    Q_OBJECT
public:
    explicit LogbookTipStrip(QWidget *parent = nullptr);

    // What the page knows: its own dive and site counts, the signed-in
    // user, and whether the page has fully loaded. A new user id looks the
    // tour marker up again.
    void sync(qsizetype diveCount, qsizetype siteCount, const std::optional<QString> &userId, bool ready);

    // The ids of the cards shown (none while hidden).
    QStringList shownTips() const { return m_shown; }
    // The height the strip takes in the list (0 while hidden).
    int stripHeight() const;
    // How many times the tour marker was looked up.
    int lookups() const { return m_lookups; }

signals:
    void heightChanged();

private:
    void resolve(const std::optional<QString> &userId);
    void rebuild(const QList<LogbookTipSpec> &tips);

    bool m_tourSeen = false;
    bool m_resolved = false;
    bool m_started = false;
    std::optional<QString> m_userId;
    int m_lookups = 0;
    QStringList m_shown;
    QVBoxLayout *m_column;
};
