#pragma once

#include <QWidget>

class QPainter;

// The marks beside the other sign-in methods, each filling a square of its
// size (18 at every use). paint() draws one into any box, for button icons.

class GoogleMark : public QWidget
{
    Q_OBJECT
public:
    explicit GoogleMark(int size = 18, QWidget *parent = nullptr);
    static void paint(QPainter &painter, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class MicrosoftMark : public QWidget
{
    Q_OBJECT
public:
    explicit MicrosoftMark(int size = 18, QWidget *parent = nullptr);
    static void paint(QPainter &painter, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The outlined mail icon in teal.
class MagicLinkMark : public QWidget
{
    Q_OBJECT
public:
    explicit MagicLinkMark(int size = 18, QWidget *parent = nullptr);
    static void paint(QPainter &painter, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The fingerprint icon in teal.
class PasskeyMark : public QWidget
{
    Q_OBJECT
public:
    explicit PasskeyMark(int size = 18, QWidget *parent = nullptr);
    static void paint(QPainter &painter, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;
};
