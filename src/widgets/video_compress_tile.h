#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The small tile that shows the media uploads of the whole process while any
// runs: a bar (at the streamed percent, else running without one), the
// uploading text and, once the server has been slow, the amber busy line.
// With no upload running it takes no room at all.
class VideoCompressTile : public QWidget
{
    Q_OBJECT
public:
    // A width of 0 takes the full width the layout gives.
    VideoCompressTile(int width, int height, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    int m_width = 0;
    int m_height = 0;
    QProgressBar *m_bar = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_slow = nullptr;
};
