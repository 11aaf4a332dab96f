#pragma once

// The recorded profiles of one dive in a tall bottom sheet: the detailed
// chart, a sample card under the pointer, a choice between the dive
// computers or all of them compared, and at the professional log level the
// loading of the sixteen tissue compartments.

#include "api/dive_profile.h"
#include "api/session.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class DiveProfileChart;
class HttpKestrovaneApi;
class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
struct TissueLoadSeries;

struct DiveProfileViewerInputs
{
    std::optional<QString> diveId; // loads its profiles and its level and gas
    bool explorer = false; // known to be logged at the professional level
    QString title;
    bool fahrenheit = false;
    double o2Fraction = 0.21;
    std::optional<QList<DiveProfile>> profiles; // what the caller already holds
    std::optional<QString> tissueModel;
};

class DiveProfileViewer : public QWidget
{
    Q_OBJECT

public:
    DiveProfileViewer(
        HttpKestrovaneApi &api, Session session, DiveProfileViewerInputs inputs, QWidget *parent = nullptr);
    ~DiveProfileViewer() override;

    bool isLoading() const { return m_loading; }
    double oxygenFraction() const { return m_o2; }
    // How often the tissue series was computed: a pick of the same profile reuses it.
    int tissueComputations() const { return m_tissueComputations; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> load();
    const DiveProfile *selectedProfile() const;
    std::shared_ptr<const TissueLoadSeries> tissueLoad();
    void rebuild();
    void rebuildSegments();
    // What the sample panel shows of one profile at the selected time.
    struct SampleTileText
    {
        QString key;
        QString label;
        QString value;
    };
    struct SampleCardContent
    {
        qsizetype position = 0;
        QString name; // shown only when several profiles are covered
        QList<SampleTileText> tiles; // none: the profile has no sample there
        // Which tiles the card has, leaving their values out.
        QString shape() const;
    };
    QList<SampleCardContent> sampleCards(const std::shared_ptr<const TissueLoadSeries> &tissue) const;
    // Builds the cards anew when their tiles change, else only sets the values.
    void rebuildSamplePanel(const std::shared_ptr<const TissueLoadSeries> &tissue);
    QWidget *sampleCard(const SampleCardContent &content);
    void applyColors();

    HttpKestrovaneApi &m_api;
    Session m_session;
    DiveProfileViewerInputs m_inputs;

    QList<DiveProfile> m_profiles;
    bool m_loading = true;
    bool m_compare = false;
    int m_selectedIndex = 0;
    std::optional<qint64> m_selectedTime;
    bool m_tissueShown = false;
    bool m_explorer = false;
    QString m_tissueModel;
    double m_o2 = 0.21;
    double m_he = 0.0;
    std::shared_ptr<const TissueLoadSeries> m_tissueCache;
    QString m_tissueCacheKey;
    int m_tissueComputations = 0;
    QString m_sampleShape; // the tiles the sample panel was built with
    // Per profile, whether its samples run in time order: found out once per
    // list, since a pointer move looks a sample up and a long recording
    // would be read whole each time.
    QList<bool> m_inTimeOrder;
    const DiveProfile *m_inTimeOrderOf = nullptr;

    QLabel *m_title = nullptr;
    QWidget *m_segmentRow = nullptr;
    QBoxLayout *m_segmentLayout = nullptr;
    QList<QPushButton *> m_segments;
    QPushButton *m_compareChip = nullptr;
    QWidget *m_tissueRow = nullptr;
    QLabel *m_tissueTitle = nullptr;
    QLabel *m_tissueHint = nullptr;
    QCheckBox *m_tissueSwitch = nullptr;
    QStackedWidget *m_chartArea = nullptr;
    DiveProfileChart *m_chart = nullptr;
    QWidget *m_samplePanel = nullptr;
    QBoxLayout *m_sampleLayout = nullptr;
    QLabel *m_legend = nullptr;
    QLabel *m_disclaimer = nullptr;
};

// Opens the viewer over context's window in a sheet 0.82 of its height;
// completes when the sheet closes.
QCoro::Task<void> showDiveProfileViewer(
    QWidget *context, HttpKestrovaneApi &api, Session session, DiveProfileViewerInputs inputs);
