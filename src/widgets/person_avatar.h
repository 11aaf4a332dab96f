#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

// The letter an avatar without a picture shows: the first whole character of
// the trimmed name in upper case (a letter outside the basic plane, or one
// with combining marks, is never cut apart), or "D" for a blank name.
QString personAvatarInitial(const QString &name);

// A person's circular picture or, without one, their initial in white bold
// on teal. Empty bytes count as no picture.
class PersonAvatar : public QWidget
{
    Q_OBJECT
public:
    explicit PersonAvatar(const QString &name, qreal radius, const QByteArray &bytes = {}, QWidget *parent = nullptr);

    void setName(const QString &name);
    // New bytes always replace the picture shown.
    void setBytes(const QByteArray &bytes);
    void setRadius(qreal radius);
    // A ring of width around the circle, filled with colour (the avatar stack's).
    void setRing(qreal width, const QColor &colour);

    QString name() const { return m_name; }
    qreal radius() const { return m_radius; }
    bool hasPicture() const { return !m_picture.isNull(); }
    // The decoded picture's size in pixels (null without one).
    QSize pictureSize() const { return m_picture.size(); }
    QString initial() const { return personAvatarInitial(m_name); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applySize();
    void decode();

    QString m_name;
    qreal m_radius;
    QByteArray m_bytes;
    QImage m_picture;
    qreal m_ring = 0;
    QColor m_ringColour;
};

// A row of overlapping avatars of radius 12: each person in a 27 × 27 dark
// ring, 19.8 px after the one before, later people over earlier ones.
class PersonAvatarStack : public QWidget
{
    Q_OBJECT
public:
    // Picture bytes (may be empty) and name of each person.
    using Person = std::pair<QByteArray, QString>;

    explicit PersonAvatarStack(QWidget *parent = nullptr);

    // firstKey, when given, is the object name of the first avatar.
    void setPeople(const QList<Person> &people, const QString &firstKey = {});

    // The exact size of the row: zero when empty, else (n − 1) × 19.8 + 27 by 27.
    static QSizeF stackSize(int count);
    QList<PersonAvatar *> avatars() const { return m_avatars; }

    QSize sizeHint() const override;

private:
    QList<PersonAvatar *> m_avatars;
};
