#pragma once

// The sheet in which the diver adds one photo or video to the media library,
// or renames a library item, and reads its EXIF or file details. A new item
// is picked, uploaded and titled; an existing one is renamed. Either can be
// shared. The sheet shows the process's upload status while one runs.

#include "api/media_records.h"
#include "api/session.h"

#include <QCoro/QCoroTask>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppVideoPlayer;
class HttpKestrovaneApi;
class IconButton;
class BusySaveButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// Opens the page in the editor sheet, at most 640 wide: true only when it
// closed after a successful save.
QCoro::Task<bool> showMediaEditorPage(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<LogbookMedia> existing = std::nullopt);

// The box of the preview: 1.6 times as wide as high, in the chip fill with
// round corners, showing a video player, a picture or an icon.
class MediaPreviewBox : public QWidget
{
    Q_OBJECT
public:
    explicit MediaPreviewBox(QWidget *parent = nullptr);

    // A picture (fitted inside), else the icon glyph; a child widget (the
    // video player) covers the box instead.
    void showPicture(QImage picture);
    void showIcon(char16_t glyph);
    void showChild(QWidget *child);
    QWidget *child() const { return m_child; }
    const QImage &picture() const { return m_picture; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_picture;
    char16_t m_glyph = 0;
    QPointer<QWidget> m_child;
};

class MediaEditorPage : public QWidget
{
    Q_OBJECT
public:
    MediaEditorPage(
        HttpKestrovaneApi &api, Session session, std::optional<LogbookMedia> existing, QWidget *parent = nullptr);

    // The medium shown: the item made by a save, else the one edited.
    std::optional<LogbookMedia> shownMedia() const;
    const std::optional<QByteArray> &bytes() const { return m_bytes; }
    const std::optional<QString> &videoUrl() const { return m_videoUrl; }
    const std::optional<QString> &error() const { return m_error; }
    MediaPreviewBox *preview() const { return m_preview; }

    // The actions of the page's buttons.
    QCoro::Task<void> pick();
    QCoro::Task<void> save();
    QCoro::Task<void> share();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void refresh();
    void refreshPreview();
    std::optional<QString> token() const;
    // Fetches the full medium of an existing item once the page is on screen.
    QCoro::Task<void> loadOriginal();

    HttpKestrovaneApi &m_api;
    Session m_session;
    std::optional<LogbookMedia> m_existing;

    std::optional<QByteArray> m_bytes;
    std::optional<QString> m_filename;
    std::optional<QString> m_contentType;
    std::optional<LogbookMedia> m_media;
    std::optional<QString> m_error;
    std::optional<QString> m_videoUrl;
    bool m_saving = false;
    bool m_sharing = false;
    bool m_picking = false;
    bool m_loadStarted = false;
    QString m_previewSignature; // what the preview was built for
    std::optional<QByteArray> m_previewBytes;

    QLabel *m_title;
    IconButton *m_share;
    BusySaveButton *m_save;
    QLabel *m_errorLabel;
    MediaPreviewBox *m_preview;
    QPushButton *m_pick = nullptr;
    QLineEdit *m_titleEdit;
    QLabel *m_titleLabel;
    QLabel *m_infoLabel;
    QPlainTextEdit *m_info;
};
