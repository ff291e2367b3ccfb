#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

#include "pxl/scenario/beamsteeringsweep.h"

namespace Pxl {

// Runs the MOM optimiser for one beam loudspeaker system: holds the audience
// lines, the array model and the settings, runs the frequency sweep on the
// global pool, then folds the optimised filters into 512-tap FIR channel
// stacks in a second pool task, keeps both results and lets the user
// cancel. Lives in the GUI thread; the tasks work on copies.
class BeamsteeringAlgoMom : public QObject
{
    Q_OBJECT

public:
    enum State : qint32 {
        NoInput = 0,
        Ready = 1,
        Done = 2,
        Optimizing = 3,
        Firizing = 4,
    };

    using OptimizerScore = Mom::OptimizerScore;
    using AbstractAmplitudeProfile = Mom::AbstractAmplitudeProfile;
    using OptimizerResult = Mom::OptimizerResult;

    struct FirResult
    {
        // One per channel entry of the array, steered or not.
        std::vector<ChannelFilterStackPtr> stacks;
        // Frequency (Hz) to the score of these stacks.
        std::function<OptimizerScore(double)> score;
    };

    // What a task hands back: its result, or why it has none.
    struct SweepOutcome
    {
        OptimizerResult result;
        bool cancelled = false;
        QString error;
    };
    struct FirOutcome
    {
        FirResult result;
        QString error;
    };

    explicit BeamsteeringAlgoMom(QObject *parent = nullptr);
    ~BeamsteeringAlgoMom() override;

    void setVirtualAreas(const Mom::OptimizerAreas &areas);
    void setArray(std::unique_ptr<BeamsteeringArray> array);
    void setArray(BeamsteeringArrayPtr array);
    // Keeps the result: its filters are made anew with the new interpolation
    // and unity anchor (the old ones may be in use elsewhere).
    void setParams(const Mom::OptimizerParams &params);
    // Starts a run; returns why it cannot (and starts nothing), or an empty
    // text.
    QString run();
    void cancel();
    void recomputeFir();
    // Empty without array or sound area; 512 zeros for an index outside the
    // FIR result.
    QVector<double> channelFirTaps(int index) const;

    State state() const { return m_state; }
    double progress() const { return m_progress ? m_progress->load() : 1.0; }
    const OptimizerResult &optimizerResult() const { return m_optimizerResult; }
    const FirResult &firResult() const { return m_firResult; }
    const Mom::OptimizerParams &params() const { return m_input.params; }
    const Mom::OptimizerInput &input() const { return m_input; }

    // Why the input cannot be optimised; empty when it can.
    static QString inputProblem(const Mom::OptimizerInput &input);
    // The FIRization task: the result's filters in the steered channels' FIR
    // slots of copies of the array's stacks, folded into FIRs.
    static FirResult firize(const Mom::OptimizerInput &input,
                            const std::vector<std::shared_ptr<Pxa::BeamsteeringMultiBeamFilter>> &filters);

signals:
    void stateChanged();
    void computationFinished();
    void computationCancelled();
    // A run or FIRization failed; the previous results are kept.
    void computationFailed(const QString &error);

private:
    void optimizationFinished();
    void firizationFinished();
    void startFirization();
    void cancelWatchers();
    void updateState();

    Mom::OptimizerInput m_input;
    OptimizerResult m_optimizerResult;
    FirResult m_firResult;
    QFutureWatcher<SweepOutcome> *m_optimizerWatcher;
    QFutureWatcher<FirOutcome> *m_firWatcher;
    State m_state = NoInput;
    Mom::CancelFlag m_cancelFlag;
    Mom::Progress m_progress;
};

} // namespace Pxl
