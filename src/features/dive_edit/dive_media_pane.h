#pragma once

// The media pane of the dive editor's wide layout: the stage, a 16:9 box
// centred in the space it gets that shows the hero item (and takes dropped
// files), and under it the strip of the dive's photos and videos with its
// arrows and add buttons. Until the dive has media the stage shows the early
// header photo, else an add-photo mark and "No photo yet".

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class DiveEditorState;
class HttpKestrovaneApi;
class MediaStageDrop;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class IconButton;
struct PendingMedia;

class DiveMediaStage : public QWidget
{
    Q_OBJECT
public:
    explicit DiveMediaStage(QWidget *parent = nullptr);

    // The 16:9 box inside the stage, as painted.
    QRectF box() const;
    // What fills the box (none: the empty mark). The stage owns it.
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void place();

    QLabel *m_empty;
    QWidget *m_body = nullptr;
};

// One tile of the strip: the item's picture, a teal border when it is on the
// stage, and a remove button in its corner when removing is offered.
class DiveMediaTile : public QWidget
{
    Q_OBJECT
public:
    DiveMediaTile(const QString &key, QSize size, QWidget *content, std::function<void()> onTap,
        std::function<void()> onDelete, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
    bool m_selected = false;
};

class DiveMediaPane : public QWidget
{
    Q_OBJECT
public:
    DiveMediaPane(DiveEditorState &state, HttpKestrovaneApi &api, QWidget *parent = nullptr);

    DiveMediaStage *stage() const { return m_stage; }
    MediaStageDrop *drop() const { return m_drop; }
    QScrollArea *strip() const { return m_strip; }

    // Draws the state; cheap when the media did not change.
    void refresh();

    // Opens the full-screen viewer at a combined index.
    void openViewer(int index);
    // Asks, then detaches an attached item from the dive.
    QCoro::Task<void> confirmDelete(QString mediaId, bool image);
    // Picks files from the computer (one picker at a time).
    QCoro::Task<void> pickMedia();
    // The media library sheet.
    QCoro::Task<void> pickLibrary();

    // The narrow layout's photo header picture: the hero when it is an image,
    // else the first image, else the early header photo; none without any.
    QWidget *bannerPhoto(QWidget *parent);
    // Changes exactly when bannerPhoto would show something else.
    QString bannerSignature() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void rebuildStage();
    void rebuildStrip();
    friend class DiveMediaGroup;
    // A tile per item, attached then pending, of size; a tap on the strip
    // also moves the stage.
    QList<DiveMediaTile *> makeTiles(QSize size, bool movesStage, QWidget *parent);
    void revealTile(int index);
    QWidget *stillFor(
        const std::optional<QString> &mediaId, const QByteArray &bytes, const QString &viewerUrl, QWidget *parent);
    // The still of the image at a combined index, the early header photo
    // standing in until the item has bytes of its own.
    QWidget *imageStillAt(int index, QWidget *parent);
    QString signature() const;
    QString itemSignature(int index) const;
    QString stageSignature() const;

    DiveEditorState &m_state;
    HttpKestrovaneApi &m_api;
    DiveMediaStage *m_stage;
    MediaStageDrop *m_drop;
    QWidget *m_stripRow;
    IconButton *m_prev;
    IconButton *m_next;
    QScrollArea *m_strip;
    QWidget *m_stripContent;
    QHBoxLayout *m_tiles;
    QPushButton *m_add;
    QPushButton *m_library;
    QList<DiveMediaTile *> m_tileList;
    QWidget *m_compress = nullptr;
    QString m_builtStrip;
    QString m_builtStage;
};

// The narrow layout's media section inside the form: the same items as
// wrapped tiles of 120 by 88, the upload tile and the two add buttons. It
// draws the pane's state and uses the pane's actions.
class DiveMediaGroup : public QWidget
{
    Q_OBJECT
public:
    DiveMediaGroup(DiveMediaPane &pane, QWidget *parent = nullptr);

    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    DiveMediaPane &m_pane;
    QWidget *m_box;
    class QLabel *m_title;
    QPushButton *m_add;
    QPushButton *m_library;
    QList<DiveMediaTile *> m_tiles;
    QWidget *m_compress = nullptr;
    QString m_built;
};
