#pragma once

#include <QDialog>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QVector>

#include <functional>
#include <memory>

#include "pxl/beam/optimizerparams.h"
#include "pxl/scenario/beamevaluationgeometry.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "scenario/beamsteering/mom2analyser.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBox;
class QWidget;
class AudienceInSightOfSpeakerModel;
class BeamsteeringAreaModel;
class ExtendedBusyAnimation;
class LedIndicator;
class ProgressAnimation;

namespace Pxl {
class BeamsteeringAlgoMom;
class ListenerObjectsModel;
class Scenario;
class ScenarioDbManager;
} // namespace Pxl

// The window in which the user designs the beam filters of a beam-steering
// loudspeaker system: the role of each audience area in sight, how the level
// should fall over distance, the optimiser's preset and priority (or every
// parameter), a run of the MOM optimiser with progress and cancel, three views
// of the result, and the write of the result (the beam filters' FIRs and the
// settings blob) into the system's DSP preset. Non-modal; the device editor
// keeps one and binds it to a system with showFor.
class BeamsteeringDialog : public QDialog
{
    Q_OBJECT
public:
    // The beam filters of the bound system against the dialog's settings.
    enum ResultState { Off = 0, Computing = 1, InSync = 2, OutOfSync = 3 };
    Q_ENUM(ResultState)

    // Starts the build of a system's array (on the global pool).
    using ArrayBuilder = std::function<QFuture<Pxl::BeamsteeringArrayPtr>(Pxl::BeamLoudspeakerSystemObject *system)>;

    BeamsteeringDialog(Pxl::ScenarioDbManager *manager, QWidget *parent = nullptr);
    ~BeamsteeringDialog() override;

    // Binds the system (null unbinds), then shows the dialog normally and
    // raises it.
    void showFor(Pxl::BeamLoudspeakerSystemObject *system);
    void setBeamSystem(Pxl::BeamLoudspeakerSystemObject *system);
    Pxl::BeamLoudspeakerSystemObject *beamSystem() const { return m_system.data(); }

    // "Use in Scenario and Finish": applies, closes and unbinds; refused (the
    // dialog stays as it is) while applying is not possible.
    void accept() override;
    // "Cancel" and closing the window: closes and unbinds, writing nothing.
    void reject() override;
    // "Apply to Scenario": the beam filters' FIRs, the settings blob, the
    // algorithm version and id into the system's DSP preset and the filter
    // state of the system. Only with a bound system that has a DSP preset, a
    // built array, an optimiser that is not computing and a result state of
    // Off or InSync; false (writing nothing) otherwise or when the preset
    // refuses the FIRs (reported in a box).
    bool applyToScenario();
    bool canApply() const;

    ResultState resultState() const { return m_resultState; }
    bool isArrayReady() const { return m_arrayReady; }
    Pxl::BeamsteeringArrayPtr array() const { return m_array; }
    Pxl::BeamsteeringAlgoMom *optimizer() const { return m_optimizer; }
    Mom2Analyser *analyser() const { return m_analyser.data(); }
    BeamsteeringAreaModel *areaModel() const { return m_areaModel; }
    AudienceInSightOfSpeakerModel *inSightModel() const { return m_inSightModel; }
    // The mute switches' lines last handed to the side view.
    QVector<Pxl::BeamEvaluationSegment> virtualAreaLines() const { return m_virtualLines; }

    // Replaces how arrays are built (the simulation's beam array by default).
    void setArrayBuilder(ArrayBuilder builder);

    // The optimiser presets and the levels over distance, each with its value
    // as item data; the first entry ("Standard: Quick", "Constant") current.
    static void fillPresetBox(QComboBox *box);
    static void fillSplDistributionBox(QComboBox *box);

    // What the progress animation shows at a progress (0..1) of a run with the
    // global strategy: its text and the bar's fraction (-1: busy, no value).
    static QPair<QString, double> progressText(double progress, int goStrategy);

    // The parameter set the advanced fields show.
    Pxl::Mom::OptimizerParams parametersFromFields() const;

private:
    // What the dialog tells the three views of its tabs.
    struct Views
    {
        QWidget *mapping = nullptr;
        QWidget *areaDistribution = nullptr;
        QWidget *directivity = nullptr;
        std::function<void(Pxl::BeamLoudspeakerSystemObject *, const Pxl::BeamsteeringArrayPtr &)> setArray;
        std::function<void(const QVector<Pxl::BeamEvaluationSegment> &)> setVirtualAreas;
        // The array's beam filters changed: recompute what they show.
        std::function<void()> filtersChanged;
        std::function<void(bool)> setDistributionActive;
    };

    void buildForm();
    QWidget *buildAreaSettings();
    QWidget *buildMomSettings();
    QWidget *buildAdvancedGroup();
    void installViews();
    void connectPanel();

    // The settings panel.
    void applyPreset();
    void showParameters();
    void selectPreset(Pxl::Mom::Preset preset);
    void updateContrastSlider();
    void onParameterEdited();
    void onFirParameterEdited();
    void onPresetChosen();
    void onContrastChanged();
    Pxl::Mom::Preset currentPreset() const;
    bool hasPreset() const;

    void setResultState(ResultState state);
    void updateStateIndicator();
    void updateApplyButtons();
    // What keeps "Run MOM" and "Reset Beam" disabled, said under them.
    void updateRunHint();
    void updateTitle();
    void updateOutOfPlaneMessage();
    void restoreFromBlob();
    void rebuildArray();
    void startArrayBuild();
    void onArrayReady();
    void onSystemKeyChanged(const QString &key);
    void onComponentChanged();
    void updateSamplePoints();
    void onRunMom();
    void onRecomputeFir();
    void onResetBeam();
    void onOptimizerStateChanged();
    void updateProgressText();
    void onProgressCancel();
    void onComputationFinished();
    void onComputationCancelled();
    void onComputationFailed(const QString &error);
    void onTabChanged(int index);
    void writeBlobToPreset();
    void dropSystemConnections();

    Pxl::ScenarioDbManager *m_manager;
    Pxl::Scenario *m_scenario = nullptr;
    Pxl::ListenerObjectsModel *m_listeners = nullptr;
    AudienceInSightOfSpeakerModel *m_inSightModel;
    BeamsteeringAreaModel *m_areaModel;
    Pxl::BeamsteeringAlgoMom *m_optimizer;
    // Parented to the dialog's parent, so it may outlive the dialog; deleted
    // with the dialog when it is still there.
    QPointer<Mom2Analyser> m_analyser;
    QPointer<Pxl::BeamLoudspeakerSystemObject> m_system;
    QList<QMetaObject::Connection> m_systemConnections;
    QFutureWatcher<Pxl::BeamsteeringArrayPtr> *m_arrayWatcher;
    Pxl::BeamsteeringArrayPtr m_array;
    ArrayBuilder m_arrayBuilder;
    QTimer *m_arrayBuildTimer;
    QTimer *m_progressTimer;
    ExtendedBusyAnimation *m_busy = nullptr;
    ProgressAnimation *m_progress = nullptr;
    QVector<Pxl::BeamEvaluationSegment> m_virtualLines;
    Views m_views;

    bool m_parametersChanged = true;
    ResultState m_resultState = Off;
    bool m_arrayReady = false;
    bool m_contrastChosen = false;
    bool m_updatingFields = false;

    // The form.
    QTabWidget *m_tabWidget = nullptr;
    QTableView *m_areasTable = nullptr;
    QLabel *m_extraAreasMsg = nullptr;
    QCheckBox *m_muteCeiling = nullptr;
    QCheckBox *m_muteFloor = nullptr;
    QCheckBox *m_muteWall = nullptr;
    QComboBox *m_splDistributionBox = nullptr;
    QComboBox *m_qualityBox = nullptr;
    QSlider *m_contrastSlider = nullptr;
    LedIndicator *m_stateIndicator = nullptr;
    QPushButton *m_resetBeamButton = nullptr;
    QPushButton *m_runOptimizerButton = nullptr;
    QPushButton *m_advancedButton = nullptr;
    QLabel *m_runHint = nullptr;
    QPushButton *m_recomputeFirButton = nullptr;
    QPushButton *m_analyserButton = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QGroupBox *m_advancedGroup = nullptr;
    QToolBox *m_toolBox = nullptr;
    QSpinBox *m_nBeams = nullptr;
    QSpinBox *m_order = nullptr;
    QDoubleSpinBox *m_volumeWeighting = nullptr;
    QDoubleSpinBox *m_silenceWeighting = nullptr;
    QDoubleSpinBox *m_sampleSpacing = nullptr;
    QDoubleSpinBox *m_sampleSpacingMRad = nullptr;
    QCheckBox *m_allowGauss = nullptr;
    QCheckBox *m_relPhase = nullptr;
    QSpinBox *m_nFreqNodes = nullptr;
    QDoubleSpinBox *m_notBelowFreq = nullptr;
    QDoubleSpinBox *m_inertiaWeighting = nullptr;
    QCheckBox *m_legacyRef = nullptr;
    QComboBox *m_goStrategy = nullptr;
    QDoubleSpinBox *m_deParF = nullptr;
    QDoubleSpinBox *m_deInitBounds = nullptr;
    QSpinBox *m_population = nullptr;
    QCheckBox *m_goReduced = nullptr;
    QDoubleSpinBox *m_xTol = nullptr;
    QDoubleSpinBox *m_fTol = nullptr;
    QCheckBox *m_useRelSpx = nullptr;
    QDoubleSpinBox *m_deltaRel = nullptr;
    QDoubleSpinBox *m_deltaAbs = nullptr;
    QComboBox *m_freqInterpolation = nullptr;
    QCheckBox *m_tightenUlf = nullptr;
};
