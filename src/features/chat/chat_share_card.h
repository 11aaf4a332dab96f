#pragma once

// The card of another diver's personal-data share in a chat thread: the
// title, who shared it as what until when, the medical lines or each
// certification with its card photos, the seen button and the time, beside
// the other diver's avatar like one of their messages.

#include "api/personal_records.h"

#include <QColor>
#include <QWidget>

class QPushButton;
struct VelkoSurfaces;

// The fill of what the other diver sent (bubbles and share cards): the
// theme's chip fill in the light theme; in the dark one, whose chip fill is
// the sheet's own colour, a trace of the light ink, so the bubble shows.
QColor chatPeerFill(const VelkoSurfaces &surfaces);

class ChatShareCard : public QWidget
{
    Q_OBJECT
public:
    ChatShareCard(
        const PersonalDisclosure &share, const QString &peerName, const QByteArray &avatar, QWidget *parent = nullptr);

    const QString &shareId() const { return m_id; }
    // The seen button is off while any write of the sheet runs.
    void setBusy(bool busy);

    // The blood type ("Blood type A+"), the allergies and the medication, each
    // only when known, in the bound language.
    static QStringList medicalLines(const std::optional<MedicalDetails> &medical);
    // The owner (else the peer), " shared this as ", the role in lower case,
    // " until ", the end date and a full stop, in the bound language.
    static QString subtitle(const PersonalDisclosure &share, const QString &peerName);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void seenPressed(const QString &shareId);
    // A card photo of certification was pressed; index 0 for the front (or
    // a back without front), 1 for the back beside a front.
    void photoPressed(int certification, int index);

private:
    QString m_id;
    QPushButton *m_seen = nullptr;
};
