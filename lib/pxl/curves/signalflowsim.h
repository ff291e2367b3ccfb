#pragma once

#include "pxa/tree/changetype.h"
#include "pxl/core/firsource.h"
#include "pxl/curves/curvecalculator.h"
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
class SignalFlowSim : public FirSource
{
    Q_OBJECT
public:
    SignalFlowSim(Pxa::DPreset *preset, MeasurementListModel *measurementModel, QObject *parent = nullptr);
    ~SignalFlowSim() override;

    // Queries by curve id. Those that read a result give the empty result for
    // an id the graph does not hold or whose calculator is not complete.
    bool hasCurve(const FullCurveId &id) const;
    bool isComplete(const FullCurveId &id) const;
    void requestRecompute(const FullCurveId &id);
    QList<CurveResultKind> resultKinds(const FullCurveId &id) const;
    Pxa::SampledResponse spectrum(const FullCurveId &id) const;
    CurvePoints curve(const FullCurveId &id) const;
    Pxa::SampledResponse responseOnGrid(const FullCurveId &id, const Pxa::FrequencyGrid &grid) const;
    const Pxa::FirFilter *firFilter(const FullCurveId &id) const;
    // -1 when the FIR is not complete.
    int firLatency(const FullCurveId &id) const;
    // Why the curve's last computation failed; empty when it did not.
    QString errorText(const FullCurveId &id) const;

    DelayInSeconds preFirDelay(int output) const;
    // "target-delay" of the output's crossover FIR in ms; a missing item throws.
    double targetDelay(int output) const;
    bool isOutputMuted(int output) const;
    int inputCount() const;
    QString outputLabel(int output) const;
    bool hasInputEq() const;
    bool allFirsComplete() const override;
    const Pxa::FirFilter *outputFir(int output) const override;

    const QHash<int, QList<int>> &routing() const { return m_routing; }
    double sampleRate() const { return m_sampleRate; }
    const QVector<double> &frequencies() const { return m_frequencies; }
    int calculatorCount() const { return m_calculators.size(); }

public slots:
    void rebuild();

signals:
    void resultInvalidated(const Pxl::FullCurveId &id);
    void resultCompleted(const Pxl::FullCurveId &id);
    void routingChanged();
    void latencyChanged(int output, double targetDelay);
    void samplerateChanged();

private:
    void updateFrequencies();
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
