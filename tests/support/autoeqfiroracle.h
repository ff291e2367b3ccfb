#pragma once

#include "pxa/dsp/firfilter.h"
#include "support/pythonoracle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <limits>

namespace HalcyraTest {

// An auto-EQ FIR against NumPy (tests/gui/scenario/autoeq_fir_response.py):
// the largest deviation in dB, from `from` to `to` Hz, of the FIR's
// magnitude at 48 kHz from the model curve. NaN, with `error` set, when the
// script did not answer.
inline double autoEqFirDeviationDb(const Pxa::FirFilter &fir, const QVector<double> &model, int gridPoints,
                                   QString *error, double from = 100.0, double to = 10000.0)
{
    QJsonArray taps, curve;
    for (float tap : fir.taps())
        taps.append(double(tap));
    for (double value : model)
        curve.append(value);
    const QJsonObject input{{"taps", taps},     {"model", curve}, {"points", gridPoints},
                            {"rate", 48000.0}, {"from", from},   {"to", to}};
    const PythonOracleOutput out = runPythonOracle(
        qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/gui/scenario/autoeq_fir_response.py"),
        QJsonDocument(input));
    if (!out.error.isEmpty()) {
        *error = out.error;
        return std::numeric_limits<double>::quiet_NaN();
    }
    return out.json.object().value(QStringLiteral("max_db")).toDouble();
}

} // namespace HalcyraTest
