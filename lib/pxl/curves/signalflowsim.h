#pragma once

#include "pxa/tree/changetype.h"
#include "pxl/curves/curvecalculator.h"
#include "pxl/curves/curvesimulation.h"
#include "pxl/deviceinfo/delayunits.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVector>

namespace Pxa {
class DPreset;
} // namespace Pxa

namespace Pxl {

class MeasurementListModel;

// The preset designer's model of the signal flow of the edited preset: which
// inputs feed which outputs, and the curve calculators of every fed output
// and every input, kept by curve id. The graph is rebuilt as a whole when the
// routing, the sample rate or the whole preset changes; every FIR is designed
// after a rebuild without a plot asking for it.
class SignalFlowSim : public CurveSimulation
{
    Q_OBJECT
public:
    SignalFlowSim(Pxa::DPreset *preset, MeasurementListModel *measurementModel, QObject *parent = nullptr);
    ~SignalFlowSim() override;

    // Queries by curve id. Those that read a result give the empty result for
    // an id the graph does not hold or whose calculator is not complete.
    bool hasCurve(const FullCurveId &id) const override;
    bool isComplete(const FullCurveId &id) const;
    void requestRecompute(const FullCurveId &id) override;
    QList<CurveResultKind> resultKinds(const FullCurveId &id) const;
    Pxa::SampledResponse spectrum(const FullCurveId &id) const;
    CurvePoints curve(const FullCurveId &id) const;
    Pxa::SampledResponse responseOnGrid(const FullCurveId &id, const Pxa::FrequencyGrid &grid) const;
    const Pxa::FirFilter *firFilter(const FullCurveId &id) const;
    // -1 when the FIR is not complete.
    int firLatency(const FullCurveId &id) const override;
    // Why the curve's last computation failed; empty when it did not.
    QString errorText(const FullCurveId &id) const;

    DelayInSeconds preFirDelay(int output) const;
    // "target-delay" of the output's crossover FIR in ms; a missing item throws.
    double targetDelay(int output) const;
    bool isOutputMuted(int output) const override;
    int inputCount() const override;
    QString outputLabel(int output) const;
    bool hasInputEq() const override;
    bool allFirsComplete() const override;
    const Pxa::FirFilter *outputFir(int output) const override;

    const QHash<int, QList<int>> &routing() const { return m_routing; }
    double sampleRate() const { return m_sampleRate; }
    const QVector<double> &frequencies() const { return m_frequencies; }
    int calculatorCount() const { return m_calculators.size(); }

    // The plots' and the curve export's reading (CurveSimulation).
    Pxa::DPreset *workingPreset() const override;
    double samplerate() const override { return m_sampleRate; }
    // The graph always holds the measurement-based curves.
    bool acousticCurvesEnabled() const override { return true; }
    QList<int> outputsOfInput(int input) const override { return m_routing.value(input); }
    QString outputName(int output) const override { return outputLabel(output); }
    // 0 for an output without a crossover FIR.
    double outputTargetDelay(int output) const override;
    bool isCurveComplete(const FullCurveId &id) const override { return isComplete(id); }
    QList<int> curveResultTypes(const FullCurveId &id) const override;
    Pxa::SampledResponse curveResponse(const FullCurveId &id) const override { return spectrum(id); }
    Pxa::SampledCurve curveFilterResponse(const FullCurveId &id) const override;
    const Pxa::FirFilter *curveFirFilter(const FullCurveId &id) const override { return firFilter(id); }
    DelayInSeconds firTiming(int output) const override { return preFirDelay(output); }
    Pxa::SampledResponse sampledCurve(const FullCurveId &id, const Pxa::FrequencyGrid &grid) const override
    {
        return responseOnGrid(id, grid);
    }
    QString curveErrorText(const FullCurveId &id) const override { return errorText(id); }

public slots:
    void rebuild();

private:
    void updateFrequencies();
    void followBellPoints();
    void buildCalculators();
    void registerCalculator(const CurveCalculatorPtr &calculator);
    void dropCalculators();
    CurveCalculatorPtr completeCalculator(const FullCurveId &id) const;
    void onCalculatorInvalidated(const FullCurveId &id);
    void onCalculatorCompleted(const FullCurveId &id);
    void onStructureChanged(const Pxa::TIAddr &address, Pxa::ChangeType type, const Pxa::TIAddr &child);
    void onValueChanged(const Pxa::TIAddr &address);

    QPointer<Pxa::DPreset> m_preset;
    QPointer<MeasurementListModel> m_measurementModel;
    QHash<int, QList<int>> m_routing;
    QHash<FullCurveId, CurveCalculatorPtr> m_calculators;
    double m_sampleRate = 48000.0;
    QVector<double> m_frequencies;
    bool m_firsPending = false;
};

} // namespace Pxl
