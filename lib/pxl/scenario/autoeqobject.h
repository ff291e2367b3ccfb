#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <utility>

#include "pxa/dsp/autoeqconfig.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/dsp/frequencygrid.h"
#include "pxl/scenario/abstractpersistentobject.h"

namespace Pxl {

class AutoEqObject;
class AutoEqsModel;
class LoudspeakerSystemObject;

namespace Orv {
// The curves of one auto-EQ: the simulated magnitudes of its speakers at its
// listener object and the gains an EQ is to realise, on one grid.
struct AutoEqCurves
{
    QVector<double> sourceCurve;
    QVector<double> modelCurve;
    Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();
};
} // namespace Orv

// Who simulates the source curves of auto-EQs (the scenario's simulation).
class AutoEqCurveSource
{
public:
    virtual ~AutoEqCurveSource() = default;
    virtual QFuture<Orv::AutoEqCurves> computeAutoEqCurves(AutoEqObject *autoEq) = 0;
};

// The model curve of an auto-EQ's parameters over a source curve; empty for
// an empty source and, with a warning, for parameters no target response
// can be built from (characteristic outside 0..3, Bessel above order 10, an
// odd Linkwitz-Riley order, an order outside 1..16, a corner frequency that
// is not a positive number, a smoothing that is not).
QVector<double> autoEqModelCurveOrEmpty(const Pxa::AutoEqConfig &config, const QVector<double> &sourceCurve,
                                        const Pxa::FrequencyGrid &grid);

// Whether the curves hold a model curve to realise: not empty and not 0
// everywhere (the curves of an auto-EQ without a listener to judge at, or of
// systems that are silent there, ask for nothing).
bool autoEqModelCurveRealisable(const Orv::AutoEqCurves &curves);

// The minimum-phase input FIR of taps taps that realises the model curve
// (on the 48 kHz grid of 8193 points), at the model curve's own level: the
// model is already referred to the source's midband, so the FIR is not
// normalised again (that would move the whole correction by the model's
// midband mean). Throws what the design throws for a model that is not
// realisable.
Pxa::FirFilterPtr autoEqInputFir(const Orv::AutoEqCurves &curves, int taps);

// True for the keys whose change alters an auto-EQ's target curve.
bool isAutoEqTargetKey(const QString &key);

// One row of the scenario's table auto_eq (a "subsystem"): loudspeaker
// systems that get one automatic EQ, the listener object where their
// response is judged, the target's parameters and the hand-set EQ bands. It
// keeps its source curve (the simulated response) and model curve (the
// gain the EQ is to realise) current while views hold it; a burst of
// changes within 10 ms starts one computation.
class AutoEqObject : public AbstractPersistentObject
{
    Q_OBJECT
public:
    using Band = std::pair<Pxa::BiquadParam, bool>;

    AutoEqObject(AutoEqsModel *model, const QSqlRecord &row);
    ~AutoEqObject() override;

    Pxa::AutoEqConfig config();
    void setConfig(const Pxa::AutoEqConfig &config);
    void setBiquads(const QVector<Band> &bands);

    QList<LoudspeakerSystemObject *> speakers() const;
    QList<int> speakerIds() const;
    AbstractPersistentObject *listenerObject();
    int modelRow();

    void hold();
    void release();
    int holdCount() const { return m_holdCount; }
    bool isModelCurveReady() const;
    const Orv::AutoEqCurves &curves() const { return m_curves; }
    QFutureWatcher<Orv::AutoEqCurves> *curveWatcher() { return &m_watcher; }
    QStringList warnings() const { return {}; }
    // The text of the inconsistency that left the subsystem without bands
    // when its band rows were last read, once; empty when they were fine.
    QString takeBandProblem();

    bool isRemovable() const override;

signals:
    void modelCurveComputationStarted();

protected:
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;
    void afterValueSet(const QString &key, const QVariant &value) override;

private:
    void loadBands();
    void invalidateModelCurve();
    void invalidateSourceCurve();
    void startInvalidation();
    void updateCurves();
    void onCurvesComputed();
    void connectListener();
    void onDeviceChanged(int row, const QString &key);
    void speakersChanged();
    AutoEqsModel *autoEqsModel() const;

    Orv::AutoEqCurves m_curves;
    bool m_sourceCurveDirty = false;
    bool m_speakerRemovalPending = false;
    int m_holdCount = 0;
    QTimer m_updateTimer;
    QFutureWatcher<Orv::AutoEqCurves> m_watcher;
    QVector<Band> m_bands;
    // 0 not loaded, 1 equal to the table, 2 changed and still to be written.
    int m_bandState = 0;
    QMetaObject::Connection m_listenerConnection;
    QString m_bandProblem;
};

} // namespace Pxl
