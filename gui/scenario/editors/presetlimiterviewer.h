#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QTableView;
class HtmlDelegate;
class PresetLimiterViewerModel;

namespace Pxl {
class FilterModelDspSpeakers;
class ScenarioDbManager;
} // namespace Pxl

// A read-only inspection of a beam loudspeaker system's DSP preset against
// the speaker definitions of its components, one table row per output
// channel. The selector lists the scenario's loudspeaker systems with a DSP.
class PresetLimiterViewer : public QDialog
{
    Q_OBJECT
public:
    explicit PresetLimiterViewer(Pxl::ScenarioDbManager *scenario, QWidget *parent = nullptr);

    PresetLimiterViewerModel *model() const { return m_model; }

private slots:
    void onDeviceSelected();
    void showAllColumns();

private:
    QComboBox *m_deviceSelector = nullptr;
    QTableView *m_overviewTable = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    PresetLimiterViewerModel *m_model = nullptr;
    Pxl::FilterModelDspSpeakers *m_devices = nullptr;
    HtmlDelegate *m_delegate = nullptr;
};
