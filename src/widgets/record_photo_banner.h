#pragma once

// The large photo at the top of a record's editor that shrinks into a 56 px
// title bar as the form scrolls: RecordPhotoBanner is the picture with its
// previous and next chevrons; CollapsingRecordHeroScroll the scroll view with
// that header pinned over its content.

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QGraphicsOpacityEffect;

// The collapsing photo header's geometry: 56 closed; open at the available
// height times the factor (168 when the height is unbounded), at least 56.
namespace record_header {
inline constexpr qreal closedHeight = 56;
inline constexpr qreal unboundedHeight = 168;
qreal openHeight(std::optional<qreal> availableHeight, qreal factor);
// How open the header is for a shrink offset: 1 open, 0 closed; 0 when it cannot collapse.
qreal openness(qreal shrinkOffset, qreal openHeight);
// The chevrons (and taps on the photo) work only above this openness.
bool chevronsActive(qreal openness);
} // namespace record_header

class RecordPhotoBanner : public QWidget
{
    Q_OBJECT
public:
    explicit RecordPhotoBanner(QWidget *parent = nullptr);

    // The picture (owned); none shows the fallback mark.
    void setPhoto(QWidget *photo);
    QWidget *photo() const { return m_photo; }
    // None hides a chevron.
    void setActions(std::function<void()> onPrevious, std::function<void()> onNext);
    // The chevrons stay in the band above this inset (the title row).
    void setBottomInset(int inset);

    QAbstractButton *previousButton() const { return m_prev; }
    QAbstractButton *nextButton() const { return m_next; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void retranslate();

    QWidget *m_photo = nullptr;
    QAbstractButton *m_prev;
    QAbstractButton *m_next;
    std::function<void()> m_onPrevious;
    std::function<void()> m_onNext;
    int m_bottomInset = 0;
};

class CollapsingRecordHeroScroll : public QScrollArea
{
    Q_OBJECT
public:
    explicit CollapsingRecordHeroScroll(QWidget *parent = nullptr);

    // The content under the header (owned); the view scrolls it.
    void setContent(QWidget *content);
    // Share of the view's height the open header takes (0.6 existing, 0.25 new).
    void setHeightFactor(qreal factor);
    void setTitle(const QString &title);
    QString title() const;
    // A second line shown while the header is open; blank hides it.
    void setTopLabel(const std::optional<QString> &label);
    // The trimmed label shown, empty for none.
    QString topLabel() const;
    // The kind icon in front of the title (a Material glyph).
    void setKindIcon(char16_t glyph);
    // Top left, always visible (owned).
    void setLeading(QWidget *leading);
    // Hands the leading widget back to the caller (still parented to the
    // header until the caller moves it); none when there is none.
    QWidget *takeLeading();
    // After the title (owned); none removes it.
    void setTrailing(QWidget *trailing);
    void setPhoto(QWidget *photo);
    void setPhotoActions(std::function<void()> onPrevious, std::function<void()> onNext);
    // Without the header the view scrolls its content like a plain scroll
    // view (the dive editor's wide layout, which shows the media beside it).
    void setHeaderShown(bool shown);
    bool headerShown() const { return m_headerShown; }
    // Tests: the height the view measures; none counts as unbounded.
    void setAvailableHeightOverride(std::optional<qreal> height);

    qreal openHeight() const;
    qreal openness() const;
    QWidget *header() const { return m_header; }
    RecordPhotoBanner *banner() const { return m_banner; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutHeader();

    QWidget *m_inner;
    QWidget *m_spacer;
    QWidget *m_content = nullptr;
    QWidget *m_header;
    RecordPhotoBanner *m_banner;
    QGraphicsOpacityEffect *m_photoOpacity;
    QWidget *m_shade;
    QLabel *m_location;
    QGraphicsOpacityEffect *m_locationOpacity;
    QLabel *m_kind;
    QLabel *m_title;
    QWidget *m_leading = nullptr;
    QWidget *m_trailing = nullptr;
    std::function<void()> m_onPrevious;
    std::function<void()> m_onNext;
    qreal m_factor = 0.6;
    bool m_headerShown = true;
    std::optional<std::optional<qreal>> m_heightOverride;
};
