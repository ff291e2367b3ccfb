#pragma once

// A working scenario for the auto-EQ pages: subsystem 1 "Main System" judged
// at the listener position "Pos" (id 10) with the line array "Left"
// (device 5, type RG) fed by output 0 of the second-generation amplifier
// "Amp" (device 4, type 176, inputs without FIRs); subsystem 2 "Front Fill"
// with the self-powered system "Beam" (device 6, type BS of category 3 over a
// DSP of type 273, whose input takes a 1024-tap FIR); a third subsystem
// "Side" with the unrouted single speaker "<b>Side</b>" (device 7). Curves
// come from a source the test controls: a finished future per request.

#include <QFutureInterface>
#include <QLoggingCategory>
#include <QSettings>

#include <cmath>
#include <functional>

#include "common/style/applicationstyle.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "support/autosplayrig.h"
#include "support/recordingprompter.h"
#include "support/testsettings.h"

namespace AutoEqTest {

// Answers every request with a finished future: the source curve given by
// source (f in Hz -> linear magnitude) and the model curve the subsystem's
// parameters make of it, or the model curve the test forces.
class CurveSource : public QObject, public Pxl::AutoEqCurveSource
{
public:
    QFuture<Pxl::Orv::AutoEqCurves> computeAutoEqCurves(Pxl::AutoEqObject *autoEq) override
    {
        ++requests;
        Pxl::Orv::AutoEqCurves curves;
        if (!empty) {
            curves.sourceCurve.resize(int(curves.grid.pointCount));
            for (int i = 0; i < curves.sourceCurve.size(); ++i)
                curves.sourceCurve[i] = source(curves.grid.frequencyAt(uint32_t(i)));
            curves.modelCurve = forcedModel.isEmpty()
                                    ? Pxl::autoEqModelCurveOrEmpty(autoEq->config(), curves.sourceCurve, curves.grid)
                                    : forcedModel;
        }
        QFutureInterface<Pxl::Orv::AutoEqCurves> promise;
        promise.reportStarted();
        promise.reportResult(curves);
        promise.reportFinished();
        return promise.future();
    }

    int requests = 0;
    bool empty = false;
    QVector<double> forcedModel;
    // A response falling towards both ends with a dip at 2 kHz.
    std::function<double(double)> source = [](double f) {
        const double x = std::log2(std::max(f, 1.0) / 2000.0);
        return (1.0 - 0.4 * std::exp(-x * x * 4.0)) / std::sqrt(1.0 + std::pow(f / 12000.0, 2.0));
    };
};

inline QStringList rows(Pxl::DCRUniversal &registry)
{
    std::unique_ptr<Pxa::DPreset> amp = Pxl::createDefaultAmp2GlobalPreset(registry);
    const Pxa::TIAddr firstOutput = Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), 0);
    amp->setValue(firstOutput.child(QStringLiteral("input-ref")), 0);
    // Analog 1 feeds the first input.
    amp->setValue(Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), 0).child(QStringLiteral("inputtype")), 3);
    amp->setChildCount(Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), 0), QStringLiteral("eq"), 12);
    amp->setChildCount(Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), 1), QStringLiteral("eq"), 10);
    std::unique_ptr<Pxa::DPreset> beam(registry.createPreset(252));
    const auto hex = [](const Pxa::DPreset &preset) {
        return QString::fromLatin1(Pxl::encodeStoredPresetXml(preset).toHex());
    };
    const QString system = QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, "
                                          "pos_y, pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup, "
                                          "auto_eq_id) VALUES (%1, '%2', 0, %3, 8, 0, 0, 1, 0, NULL, %4);");
    return {QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("DELETE FROM auto_eq_biquad;"),
            QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, colour) "
                           "VALUES (10, 'Pos', 0, 0, 20, 0, 1.7, '#ff0000');"),
            QStringLiteral("UPDATE auto_eq SET listener_object_id = 10;"),
            QStringLiteral("INSERT INTO auto_eq (id, name, listener_object_id, low_cut_off_filter_char, "
                           "low_cut_off_freq, low_cut_off_order, high_cut_off_filter_char, high_cut_off_freq, "
                           "high_cut_off_order, slope_db_octave, log_smooth_bw_oct_fraction, max_boost_db, colour) "
                           "VALUES (3, 'Side', 10, 2, 100.0, 4, 2, 20000.0, 4, 0.0, 3.0, 20.0, '#00ff00');"),
            QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset) "
                           "VALUES (104, 176, 4, 1, X'%1');")
                .arg(hex(*amp)),
            QStringLiteral("INSERT INTO device VALUES (4, 4, 'Amp', 104);"),
            QStringLiteral("INSERT INTO device VALUES (5, 1, 'Left', NULL);"),
            system.arg(5).arg(QStringLiteral("RG")).arg(0).arg(1),
            QStringLiteral("INSERT INTO line_array_component VALUES (50, 5, 'RG.frame', 0, 0, 0);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (51, 5, 'RG.mid', 0, 0, 0);"),
            QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                           "connection_type) VALUES (4, 'amp.0', 5, 'component.1.0', 0);"),
            QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                           "VALUES (106, 273, 1, 66, X'%1', 1);")
                .arg(hex(*beam)),
            QStringLiteral("INSERT INTO device VALUES (6, 1, 'Beam', 106);"),
            system.arg(6).arg(QStringLiteral("BS")).arg(4).arg(2),
            QStringLiteral("INSERT INTO line_array_component VALUES (60, 6, 'RG.frame', 0, 0, 0);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (61, 6, 'RG.mid', 0, 0, 0);"),
            QStringLiteral("INSERT INTO device VALUES (7, 1, '<b>Side</b>', NULL);"),
            system.arg(7).arg(QStringLiteral("SG")).arg(-4).arg(3),
            QStringLiteral("INSERT INTO line_array_component VALUES (70, 7, 'SG.box', 0, 0, 0);")};
}

class Rig
{
public:
    Rig()
    {
        QSettings().clear();
        opened = splay.open(rows(*registry()));
        if (!opened)
            return;
        autoEqs()->setSimulation(&curves);
    }
    Pxl::DCRUniversal *registry()
    {
        static Pxl::DCRUniversal shared(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        return &shared;
    }
    bool ok() const { return opened && splay.manager(); }
    Pxl::ScenarioDbManager *manager() const { return splay.manager(); }
    Pxl::AutoEqsModel *autoEqs() const { return qobject_cast<Pxl::AutoEqsModel *>(manager()->autoEqsModel()); }
    Pxl::AutoEqObject *autoEq(int row) const { return autoEqs()->autoEqAt(row); }
    Pxl::DeviceObject *device(int id) const
    {
        Pxl::DevicesModel *devices = manager()->devicesModel();
        return devices->deviceObjectAt(devices->rowOfId(id));
    }

    HalcyraTest::AutoSplayRig splay;
    CurveSource curves;
    RecordingPrompterGuard prompter;
    bool opened = false;
};

// Once per test class.
inline void setUp(const QString &settingsName)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    useEmptyTestSettings(settingsName);
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
}

} // namespace AutoEqTest
