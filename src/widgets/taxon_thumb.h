#pragma once

// A species thumbnail of size × size from the taxon's picture address,
// through the one loader of outside pictures. Two forms:
// - round (the dive editor's sightings): the picture covering a circle, else
//   a teal fish at 55 % of the size;
// - life (the marine-life lists): the picture covering a square with 12 px
//   corners; an address starting "placeholder:" counts as no picture, and
//   without one (or when it fails to load) a placeholder icon of the taxon's
//   kingdom lies on a rounded tile.

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

class TaxonThumb : public QWidget
{
    Q_OBJECT
public:
    // The round form.
    TaxonThumb(const std::optional<QString> &url, int size, QWidget *parent = nullptr);
    // The life form, with the icon of kingdom ("animalia", "plantae", "algae").
    static TaxonThumb *life(
        const std::optional<QString> &url, const QString &kingdom, int size, QWidget *parent = nullptr);

    bool isLifeForm() const { return m_life; }
    // The fallback shows (no address, or nothing loaded from it).
    bool showsFallback() const;
    // The glyph of the fallback: the fish, or the kingdom's icon.
    char16_t fallbackIcon() const { return m_icon; }
    // Whether the address is a real picture for the life form: not empty and
    // not a "placeholder:" address.
    static bool isRealPhoto(const std::optional<QString> &url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TaxonThumb(const std::optional<QString> &url, int size, bool life, char16_t icon, QWidget *parent);

    bool m_life;
    char16_t m_icon;
    QWidget *m_photo = nullptr;
    QLabel *m_fallback;
};
