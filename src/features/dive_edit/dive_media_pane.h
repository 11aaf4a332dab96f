#pragma once

// The media pane of the dive editor's wide layout: the stage, a 16:9 box
// centred in the space it gets. Until the dive has media the stage shows an
// add-photo mark and "No photo yet".

#include <QWidget>

class QLabel;

class DiveMediaStage : public QWidget
{
    Q_OBJECT
public:
    explicit DiveMediaStage(QWidget *parent = nullptr);

    // The 16:9 box inside the stage, as painted.
    QRectF box() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_empty;
};

class DiveMediaPane : public QWidget
{
    Q_OBJECT
public:
    explicit DiveMediaPane(QWidget *parent = nullptr);

    DiveMediaStage *stage() const { return m_stage; }

private:
    DiveMediaStage *m_stage;
};
