#pragma once

#include <QList>
#include <QPointer>

#include "designer/frame/abstractconfigurationwidget.h"
#include "pxl/core/fullcurveid.h"

class AccordeonWidget;
class CautiousComboBox;
class CautiousDoubleSpinBox;
class CrossoverControl;
class CrossoverFirEditor;
class EqEditor;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TargetFrPlot;
class UiPresetConnector;
class XoverTypeListModel;
class ZorDeveloperFilterTableModel;

namespace Pxl {
class CurveSimulation;
class DCRUniversal;
} // namespace Pxl

// The designer's page of the working preset's crossover: the crossover type,
// the target SPL and latency of the FIR design with their locks, the crossover
// points between outputs grouped by input on up to eight input tabs, the
// target responses of each input, and per output the FIR design, the
// user-controllable IIR crossover, the IIR filter list and the phase
// inversion. The FIR latencies come from the designer's simulation as it
// completes each FIR.
class CrossoverConfigurationWidget : public AbstractConfigurationWidget
{
    Q_OBJECT

public:
    static constexpr int InputPageCount = 8;
    static constexpr int CrossoverControlCount = 5;

    explicit CrossoverConfigurationWidget(PresetManager *presetManager, QWidget *parent = nullptr);
    ~CrossoverConfigurationWidget() override;

    QString pageTitle() const override;

    // The input of the current input tab (tabs follow input order); -1 without tabs.
    int currentInput() const;
    XoverTypeListModel *typeModel() const { return m_typeModel; }
    QTabWidget *inputTabWidget() const { return m_inputTabs; }
    TargetFrPlot *targetPlot(int input) const { return m_targetPlots.value(input); }
    CrossoverControl *crossoverControl(int index) const { return m_crossoverControls.value(index); }
    CrossoverFirEditor *firEditor(int output) const { return m_firEditors.value(output); }
    QWidget *inputPage(int input) const { return m_inputPages.value(input); }

signals:
    void currentInputChanged();

protected:
    void buildOutputPage(QWidget *section, int outputIndex) override;
    QWidget *headerWidget() override;
    void updateOutputPage(int outputIndex) override;
    void afterRefresh() override;
    void afterOutputWidgetsInitialized() override;
    void onUnblockedByUser() override;
    void afterOutputStates() override;
    int blockReason() override;
    QString copyButtonText() const override;
    void copySettingsTo(Pxa::DPreset &target) override;

private:
    int crossoverType() const;
    int inputCount() const;
    int outputCount() const;
    int inputTypeOf(int input) const;
    bool isOutputFedByInput(int output, int input) const;
    void updateIirTitlesAndTypes();
    void updateMeasurementWarning();
    void updateInputTabSizes();
    void updateTargetScope();
    void updateInputTabs();
    void updateTargetCurves();
    void updateTargetLabels();
    void refreshFirStates();
    void onPresetValueChanged(const Pxa::TIAddr &address);
    void onFirResultCompleted(const Pxl::FullCurveId &id);
    void onFirResultInvalidated(const Pxl::FullCurveId &id);

    const Pxl::DCRUniversal *m_repository;
    QPointer<Pxl::CurveSimulation> m_simulation;
    UiPresetConnector *m_connector;
    XoverTypeListModel *m_typeModel;
    CautiousComboBox *m_typeBox;
    QTabWidget *m_inputTabs;
    QList<QWidget *> m_inputPages;
    QList<QVBoxLayout *> m_inputLayouts;
    QList<AccordeonWidget *> m_targetAccordions;
    QList<TargetFrPlot *> m_targetPlots;
    QList<CrossoverFirEditor *> m_firEditors;
    QList<QGroupBox *> m_iirBoxes;
    QList<EqEditor *> m_iirEditors;
    QList<CrossoverControl *> m_crossoverControls;
    QList<ZorDeveloperFilterTableModel *> m_iirModels;
    QLabel *m_measurementWarning;
    QLabel *m_latencyLabel;
    QLabel *m_splLabel;
    CautiousDoubleSpinBox *m_splBox;
    QToolButton *m_splLock;
    CautiousDoubleSpinBox *m_latencyBox;
    QToolButton *m_latencyLock;
    QGroupBox *m_header = nullptr;
    // Holds the crossover controls that no input tab shows.
    QWidget *m_controlParking = nullptr;
};
