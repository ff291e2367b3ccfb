#include "pxl/scenario/autoeqobject.h"

#include <QAbstractItemModel>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include <armadillo>

#include "pxa/core/exception.h"
#include "pxa/dsp/autoeqmodelcurve.h"
#include "pxa/dsp/minimumphase.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariolistenermodel.h"

namespace Pxl {

namespace {

const QString kModelCurveKey = QStringLiteral("calc.model_curve");
const QString kSpeakersKey = QStringLiteral("calc.speakers");
const QString kBiquadsKey = QStringLiteral("calc.biquads");

const QStringList &autoEqParameterColumns()
{
    static const QStringList columns{
        QStringLiteral("low_cut_off_filter_char"), QStringLiteral("low_cut_off_freq"),
        QStringLiteral("low_cut_off_order"),       QStringLiteral("high_cut_off_filter_char"),
        QStringLiteral("high_cut_off_freq"),       QStringLiteral("high_cut_off_order"),
        QStringLiteral("slope_db_octave"),         QStringLiteral("log_smooth_bw_oct_fraction"),
        QStringLiteral("max_boost_db")};
    return columns;
}

// Why no target response can be built from the cut-off, or empty.
QString autoEqCutOffProblem(int characteristic, double frequency, int order)
{
    if (characteristic < 0 || characteristic > 3)
        return QStringLiteral("unknown filter characteristic %1").arg(characteristic);
    if (!std::isfinite(frequency) || frequency <= 0.0)
        return QStringLiteral("corner frequency %1 Hz").arg(frequency);
    if (order < 1 || order > 16)
        return QStringLiteral("filter order %1").arg(order);
    if (characteristic == 1 && order > 10)
        return QStringLiteral("Bessel filter of order %1").arg(order);
    if (characteristic == 3 && order % 2 != 0)
        return QStringLiteral("Linkwitz-Riley filter of odd order %1").arg(order);
    return QString();
}

} // namespace

QVector<double> autoEqModelCurveOrEmpty(const Pxa::AutoEqConfig &config, const QVector<double> &sourceCurve,
                                        const Pxa::FrequencyGrid &grid)
{
    if (sourceCurve.isEmpty())
        return {};
    QString problem = autoEqCutOffProblem(config.lowCutOffFilterChar, config.lowCutOffFreq, config.lowCutOffOrder);
    if (problem.isEmpty())
        problem = autoEqCutOffProblem(config.highCutOffFilterChar, config.highCutOffFreq, config.highCutOffOrder);
    if (problem.isEmpty() && !(config.logSmoothBWOctFraction > 0.0 && std::isfinite(config.logSmoothBWOctFraction)))
        problem = QStringLiteral("smoothing 1/%1 octave").arg(config.logSmoothBWOctFraction);
    if (problem.isEmpty()) {
        try {
            // The source in single precision, as the simulation delivers it.
            thread_local std::vector<float> source;
            source.assign(sourceCurve.cbegin(), sourceCurve.cend());
            QVector<double> model(sourceCurve.size());
            Pxa::autoEqModelCurveInto(config, source.data(), source.size(), grid, model.data());
            return model;
        } catch (const std::exception &error) {
            problem = QString::fromUtf8(error.what());
        }
    }
    qCWarning(lcScenario).noquote() << "No auto-EQ model curve:" << problem;
    return {};
}

bool autoEqModelCurveRealisable(const Orv::AutoEqCurves &curves)
{
    return std::any_of(curves.modelCurve.cbegin(), curves.modelCurve.cend(), [](double gain) { return gain != 0.0; });
}

Pxa::FirFilterPtr autoEqInputFir(const Orv::AutoEqCurves &curves, int taps)
{
    const arma::vec magnitudes(curves.modelCurve.data(), arma::uword(curves.modelCurve.size()));
    return Pxa::makeMinimumPhaseFir(magnitudes, curves.grid, arma::uword(std::max(taps, 0)),
                                    Pxa::FrequencyGrid::standard(), Pxa::NormalisationBand{});
}

bool isAutoEqTargetKey(const QString &key)
{
    static const QSet<QString> keys{QStringLiteral("low_cut_off_filter_char"), QStringLiteral("low_cut_off_freq"),
                                    QStringLiteral("low_cut_off_order"),       QStringLiteral("high_cut_off_filter_char"),
                                    QStringLiteral("high_cut_off_freq"),       QStringLiteral("high_cut_off_order"),
                                    QStringLiteral("slope_db_octave"),         kBiquadsKey};
    return keys.contains(key);
}

AutoEqObject::AutoEqObject(AutoEqsModel *model, const QSqlRecord &row)
    : AbstractPersistentObject(model, row)
{
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(10);
    connect(&m_updateTimer, &QTimer::timeout, this, &AutoEqObject::updateCurves);
    connect(&m_watcher, &QFutureWatcher<Orv::AutoEqCurves>::finished, this, &AutoEqObject::onCurvesComputed);

    ScenarioDbManager *manager = scenarioDbManager();
    if (DevicesModel *devices = manager ? manager->devicesModel() : nullptr) {
        const auto isSystemRow = [devices](int row) {
            DeviceObject *device = devices->deviceObjectAt(row);
            return device && device->category() == DeviceObject::LoudspeakerSystem;
        };
        connect(devices, &QAbstractItemModel::rowsInserted, this,
                [this, isSystemRow](const QModelIndex &, int first, int last) {
                    for (int row = first; row <= last; ++row) {
                        if (isSystemRow(row)) {
                            speakersChanged();
                            return;
                        }
                    }
                });
        connect(devices, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this, isSystemRow](const QModelIndex &, int first, int last) {
                    for (int row = first; row <= last; ++row) {
                        if (isSystemRow(row))
                            m_speakerRemovalPending = true;
                    }
                });
        connect(devices, &QAbstractItemModel::rowsRemoved, this, [this]() {
            if (!m_speakerRemovalPending)
                return;
            m_speakerRemovalPending = false;
            speakersChanged();
        });
        connect(devices, &QAbstractItemModel::modelReset, this, &AutoEqObject::speakersChanged);
        connect(devices, &AbstractPersistentObjectsModel::objectChanged, this, &AutoEqObject::onDeviceChanged);
    }
    if (auto *library = manager ? dynamic_cast<QAbstractItemModel *>(manager->speakerLibrary()) : nullptr)
        connect(library, &QAbstractItemModel::modelReset, this, &AutoEqObject::invalidateSourceCurve);
    connectListener();
}

AutoEqObject::~AutoEqObject()
{
    m_watcher.cancel();
    disconnect(m_listenerConnection);
}

AutoEqsModel *AutoEqObject::autoEqsModel() const
{
    return static_cast<AutoEqsModel *>(model());
}

void AutoEqObject::loadBands()
{
    m_bands.clear();
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT freq, type, q, gain, is_active FROM auto_eq_biquad WHERE auto_eq_id=? "
                                 "ORDER BY id;"));
    query.addBindValue(id());
    execQueryOrThrow(query);
    QVector<Band> bands;
    while (query.next()) {
        Pxa::BiquadParam band;
        band.freq = query.value(0).toDouble();
        band.type = Pxa::Eqtype(query.value(1).toInt());
        band.q = query.value(2).toDouble();
        band.gain = query.value(3).toDouble();
        if (!(band.freq > 0.0))
            throw ScenarioDataInconsistency(QStringLiteral("Illegal EQ freq %1").arg(band.freq, 0, 'g'));
        if (!(band.q > 0.0))
            throw ScenarioDataInconsistency(QStringLiteral("Illegal EQ quality %1").arg(band.q, 0, 'g'));
        const int type = query.value(1).toInt();
        if (type < 0 || type > 10)
            throw ScenarioDataInconsistency(QStringLiteral("Unexpected EQ type %1").arg(type));
        bands.append({band, query.value(4).toBool()});
    }
    m_bands = bands;
    m_bandState = 1;
}

Pxa::AutoEqConfig AutoEqObject::config()
{
    Pxa::AutoEqConfig config;
    config.lowCutOffFilterChar = valueAt(3).toInt();
    config.lowCutOffFreq = valueAt(4).toDouble();
    config.lowCutOffOrder = valueAt(5).toInt();
    config.highCutOffFilterChar = valueAt(6).toInt();
    config.highCutOffFreq = valueAt(7).toDouble();
    config.highCutOffOrder = valueAt(8).toInt();
    config.slopeDbOctave = valueAt(9).toDouble();
    config.logSmoothBWOctFraction = valueAt(10).toDouble();
    config.maxBoost_dB = valueAt(11).toDouble();
    config.nTaps = 1024;
    if (m_bandState == 0) {
        // Damaged band rows leave the subsystem without bands; they are
        // read again next time.
        try {
            loadBands();
        } catch (const ScenarioDataInconsistency &error) {
            qCWarning(lcScenario).noquote() << error.what();
            m_bands.clear();
            m_bandProblem = QString::fromUtf8(error.what());
        }
    }
    config.biquads = m_bands;
    return config;
}

void AutoEqObject::setConfig(const Pxa::AutoEqConfig &config)
{
    const QVariantList values{config.lowCutOffFilterChar, config.lowCutOffFreq,   config.lowCutOffOrder,
                              config.highCutOffFilterChar, config.highCutOffFreq, config.highCutOffOrder,
                              config.slopeDbOctave,        config.logSmoothBWOctFraction, config.maxBoost_dB};
    for (int i = 0; i < values.size(); ++i)
        setValue(autoEqParameterColumns().at(i), values.at(i));
    setBiquads(config.biquads);
}

void AutoEqObject::setBiquads(const QVector<Band> &bands)
{
    m_bands = bands;
    m_bandState = 2;
    invalidateModelCurve();
    schedule();
    emit somethingChanged(kBiquadsKey);
}

QString AutoEqObject::takeBandProblem()
{
    QString problem;
    problem.swap(m_bandProblem);
    return problem;
}

QList<LoudspeakerSystemObject *> AutoEqObject::speakers() const
{
    QList<LoudspeakerSystemObject *> systems;
    ScenarioDbManager *manager = const_cast<AutoEqObject *>(this)->scenarioDbManager();
    DevicesModel *devices = manager ? manager->devicesModel() : nullptr;
    if (!devices)
        return systems;
    const int ownId = const_cast<AutoEqObject *>(this)->id();
    for (LoudspeakerSystemObject *system : devices->loudspeakerSystems()) {
        const QVariant stored = system->value(QStringLiteral("ls.auto_eq_id"));
        if (stored.isValid() && !stored.isNull() && stored.toInt() == ownId)
            systems.append(system);
    }
    return systems;
}

QList<int> AutoEqObject::speakerIds() const
{
    QList<int> ids;
    for (LoudspeakerSystemObject *system : speakers())
        ids.append(system->id());
    return ids;
}

AbstractPersistentObject *AutoEqObject::listenerObject()
{
    const QVariant listener = value(QStringLiteral("listener_object_id"));
    if (!listener.isValid() || listener.isNull())
        return nullptr;
    ScenarioDbManager *manager = scenarioDbManager();
    ScenarioListenerModel *listeners = manager ? manager->listenerObjectsModel() : nullptr;
    return listeners ? listeners->objectAt(listeners->rowOfId(listener.toInt())) : nullptr;
}

int AutoEqObject::modelRow()
{
    return model() ? model()->rowOfId(id()) : -1;
}

void AutoEqObject::hold()
{
    if (m_holdCount++ == 0)
        invalidateSourceCurve();
}

void AutoEqObject::release()
{
    if (m_holdCount > 0)
        --m_holdCount;
}

bool AutoEqObject::isModelCurveReady() const
{
    return m_holdCount > 0 && !m_updateTimer.isActive() && !m_watcher.isRunning();
}

bool AutoEqObject::isRemovable() const
{
    if (!model() || model()->rowCount() < 2)
        return false;
    return speakers().isEmpty();
}

void AutoEqObject::remove()
{
    const int row = modelRow();
    for (const QString &statement : {QStringLiteral("DELETE FROM auto_eq_biquad WHERE auto_eq_id=?;"),
                                     QStringLiteral("DELETE FROM auto_eq WHERE id=?;")}) {
        QSqlQuery query(database());
        query.prepare(statement);
        query.addBindValue(id());
        execQueryOrThrow(query);
    }
    autoEqsModel()->removeVirtualMatrixOutput(row);
}

void AutoEqObject::save()
{
    updateRecordById(database(), QStringLiteral("auto_eq"), record(QString()));
    if (m_bandState != 2)
        return;
    QSqlQuery remove(database());
    remove.prepare(QStringLiteral("DELETE FROM auto_eq_biquad WHERE auto_eq_id=?;"));
    remove.addBindValue(id());
    execQueryOrThrow(remove);
    for (const Band &band : qAsConst(m_bands)) {
        QSqlQuery insert(database());
        insert.prepare(QStringLiteral("INSERT INTO auto_eq_biquad(auto_eq_id, freq, type, q, gain, is_active) "
                                      "VALUES(?, ?, ?, ?, ?, ?);"));
        insert.addBindValue(id());
        insert.addBindValue(band.first.freq);
        insert.addBindValue(int(band.first.type));
        insert.addBindValue(band.first.q);
        insert.addBindValue(band.first.gain);
        insert.addBindValue(band.second);
        execQueryOrThrow(insert);
    }
    m_bandState = 1;
}

QSqlRecord AutoEqObject::load(const QString &table)
{
    if (!table.isEmpty())
        return QSqlRecord();
    QStringList columns{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("listener_object_id")};
    columns += autoEqParameterColumns();
    if (model() && model()->fileVersion() > 2)
        columns << QStringLiteral("colour");
    return selectRecordById(database(), QStringLiteral("auto_eq"), columns, id());
}

QStringList AutoEqObject::dependentKeys(const QString &)
{
    return {};
}

void AutoEqObject::afterValueSet(const QString &key, const QVariant &)
{
    if (key == QLatin1String("name") || key == QLatin1String("colour"))
        return;
    if (key == QLatin1String("listener_object_id")) {
        connectListener();
        invalidateSourceCurve();
        return;
    }
    invalidateModelCurve();
}

void AutoEqObject::startInvalidation()
{
    if (!m_updateTimer.isActive() && !m_watcher.isRunning())
        emit modelCurveComputationStarted();
    m_watcher.cancel();
    m_updateTimer.start();
}

void AutoEqObject::invalidateModelCurve()
{
    if (m_holdCount <= 0)
        return;
    startInvalidation();
}

void AutoEqObject::invalidateSourceCurve()
{
    if (m_holdCount <= 0)
        return;
    startInvalidation();
    m_sourceCurveDirty = true;
}

void AutoEqObject::updateCurves()
{
    if (m_sourceCurveDirty) {
        AutoEqCurveSource *source = autoEqsModel() ? autoEqsModel()->curveSource() : nullptr;
        if (source) {
            const QFuture<Orv::AutoEqCurves> future = source->computeAutoEqCurves(this);
            if (future != m_watcher.future())
                m_watcher.setFuture(future);
            return;
        }
        // Nothing simulates: the source curve stays as it is.
    }
    m_curves.modelCurve = autoEqModelCurveOrEmpty(config(), m_curves.sourceCurve, m_curves.grid);
    emit somethingChanged(kModelCurveKey);
}

void AutoEqObject::onCurvesComputed()
{
    const QFuture<Orv::AutoEqCurves> future = m_watcher.future();
    if (future.isCanceled() || future.resultCount() == 0)
        return;
    m_sourceCurveDirty = false;
    m_curves = future.result();
    emit somethingChanged(kModelCurveKey);
}

void AutoEqObject::connectListener()
{
    disconnect(m_listenerConnection);
    m_listenerConnection = {};
    if (AbstractPersistentObject *listener = listenerObject())
        m_listenerConnection = connect(listener, &AbstractPersistentObject::somethingChanged, this,
                                       &AutoEqObject::invalidateSourceCurve);
}

void AutoEqObject::onDeviceChanged(int row, const QString &key)
{
    if (key == QLatin1String("name"))
        return;
    if (key == QLatin1String("ls.auto_eq_id")) {
        speakersChanged();
        return;
    }
    ScenarioDbManager *manager = scenarioDbManager();
    DevicesModel *devices = manager ? manager->devicesModel() : nullptr;
    DeviceObject *device = devices ? devices->deviceObjectAt(row) : nullptr;
    if (auto *system = qobject_cast<LoudspeakerSystemObject *>(device)) {
        // One of speakers(), read from the system alone: each step of a drag
        // among a hundred systems changes one of them.
        const QVariant stored = system->value(QStringLiteral("ls.auto_eq_id"));
        if (!stored.isValid() || stored.isNull() || stored.toInt() != id())
            return;
    }
    invalidateSourceCurve();
}

void AutoEqObject::speakersChanged()
{
    invalidateSourceCurve();
    emit somethingChanged(kSpeakersKey);
}

} // namespace Pxl
