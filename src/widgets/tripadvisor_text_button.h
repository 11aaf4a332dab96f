#pragma once

#include <QPushButton>

// "View on Tripadvisor": an outlined button that opens Tripadvisor's search
// for a place's name, city and region or country. It is enabled only while
// the name is not blank.
class TripadvisorTextButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TripadvisorTextButton(QWidget *parent = nullptr);

    void setPlace(const QString &name, const QString &area, const QString &city = {});

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_name;
    QString m_area;
    QString m_city;
};
