#pragma once

// Choosing a group picture: where it comes from (the logbook's library or a
// file of this device), which library picture, and the bytes of a picture
// for a preview. The group page's cover change uses the two sheets; the
// event and post editors keep their cover choice in a GroupCoverChoice,
// which shows it as a banner and hands the choice to the editor's caller.

#include "api/media_records.h"
#include "api/session.h"
#include "widgets/image_decode.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class HttpKestrovaneApi;

// Asks where the picture comes from: "logbook" ("group-cover-logbook") or
// "device" ("group-cover-device"); nothing when the sheet was dismissed.
QCoro::Task<std::optional<QString>> showGroupCoverSourceSheet(QWidget *context);

// Offers the items given, in their order and unfiltered, as rows keyed
// "group-library-media-" + id with their thumbnails; the tapped item, or
// nothing when dismissed. Without items it says there is nothing yet.
QCoro::Task<std::optional<LogbookMedia>> showGroupLibraryCoverSheet(
    QString accessToken, HttpKestrovaneApi &api, QWidget *context, QList<LogbookMedia> items);

// The first variant of the picture that has bytes: "card", then "original",
// then "thumb". A failed, missing or empty variant moves on to the next;
// nothing when none has bytes. Never throws.
QCoro::Task<std::optional<QByteArray>> loadGroupMediaBytes(
    QString accessToken, HttpKestrovaneApi &api, QString mediaId);

// The keys and caption of an editor's cover banner.
struct GroupCoverBannerKeys
{
    QString cardKey; // the banner
    QString previewKeyPrefix; // + the cover id, or "none"
    const char *captionKey = "";
};

// An editor's cover choice, shown as a 148 px banner: the preview picture
// over a dark navy fill, the editor's caption, a badge and a small
// thumbnail. A tap asks for a source and lets the diver pick a library image
// (scanned clean) or a file. Each load of a picture takes a number, and only
// the newest one shows: a slow library load never covers a later pick.
class GroupCoverChoice : public QWidget
{
    Q_OBJECT
public:
    // bannerBytes: the picture the caller already holds; coverMediaId: the
    // cover of the record being edited, loaded here when no bytes came with it.
    GroupCoverChoice(HttpKestrovaneApi &api, Session session, GroupCoverBannerKeys keys,
        std::optional<QByteArray> bannerBytes, std::optional<QString> coverMediaId, QWidget *parent = nullptr);

    // The banner's tap.
    QCoro::Task<void> pickPhoto();
    // Puts back a choice made in an earlier opening of the editor (one the
    // server refused to save): a library item by its id, or a file's bytes.
    void restoreChoice(std::optional<QString> libraryMediaId, std::optional<QByteArray> bytes,
        std::optional<QString> filename, std::optional<QString> contentType);
    QCoro::Task<void> loadExistingCover(QString mediaId);

    // The picture shown: the picked file's, else the library pick's own
    // bytes, else the last loaded banner picture.
    std::optional<QByteArray> previewBytes() const;
    const std::optional<LogbookMedia> &libraryPick() const { return m_libraryPick; }
    const std::optional<QByteArray> &pickedBytes() const { return m_pickedBytes; }
    const std::optional<QString> &pickedFilename() const { return m_pickedFilename; }
    const std::optional<QString> &pickedContentType() const { return m_pickedContentType; }
    const std::optional<QString> &coverMediaId() const { return m_coverMediaId; }
    bool photoBusy() const { return m_photoBusy; }
    QSize sizeHint() const override { return {320, 148}; }

signals:
    void choiceChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The bytes of a library pick; kept only while no later pick took a number.
    QCoro::Task<void> loadPickedCover(quint64 seq, QString mediaId);
    void showPreview();
    void setBusy(bool busy);

    HttpKestrovaneApi &m_api;
    Session m_session;
    GroupCoverBannerKeys m_keys;
    std::optional<LogbookMedia> m_libraryPick;
    std::optional<QByteArray> m_pickedBytes;
    std::optional<QString> m_pickedFilename;
    std::optional<QString> m_pickedContentType;
    std::optional<QByteArray> m_bannerBytes;
    std::optional<QString> m_coverMediaId;
    bool m_photoBusy = false;
    quint64 m_coverSeq = 0;
    QWidget *m_preview;
    CoverPicture m_picture;
};
