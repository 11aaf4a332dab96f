#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

// The address of a country's flag picture: imageUrl when given, else the
// flag-image service's "/w40/<code>.png" for a two-letter code (trimmed,
// lower-cased); an empty address for anything else. The service is the
// deployment's flag-image host over https; a host given with its own scheme
// (the local API server on loopback) keeps it.
QUrl countryFlagUrl(const QString &code, const QString &imageUrl = {});

// A country's flag: the picture from its address, cover-fitted in a box 1.4 ×
// size wide and size high; without an address, or when the picture cannot be
// loaded, the emoji (font 0.9 × size) or else an empty square of size.
class CountryFlag : public QWidget
{
    Q_OBJECT
public:
    explicit CountryFlag(QWidget *parent = nullptr);
    CountryFlag(const QString &code, const QString &emoji, int size, QWidget *parent = nullptr);

    void setFlag(const QString &code, const QString &emoji = {}, const QString &imageUrl = {});
    void setFlagSize(int size);

    QString code() const { return m_code; }
    QUrl address() const { return m_address; }
    // What shows now (tests and accessibility).
    enum class Shows { Loading, Picture, Emoji, Empty };
    Shows shows() const;
    QImage picture() const { return m_picture; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void reload();
    void retranslate();
    bool showsFallback() const;

    QString m_code;
    QString m_emoji;
    QString m_imageUrl;
    int m_size = 16;
    QUrl m_address;
    QImage m_picture;
    bool m_failed = false;
    quint64 m_generation = 0;
};
