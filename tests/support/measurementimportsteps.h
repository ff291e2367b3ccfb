#pragma once

// Files and steps of tests that bring measurements into a designer project
// through the import: SPK and text-curve file bytes, and the answer to the
// text-curve import dialog.

#include <QApplication>
#include <QByteArray>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QtTest/QtTest>

#include <complex>
#include <sstream>

#include "common/dialogs/textfilecurveimportdialog.h"
#include "common/plots/measurementimportcurveplot.h"
#include "pxa/dsp/sampledresponse.h"
#include "pxa/dsp/spkwriter.h"
#include "support/screenshots.h"

// SPK bytes of the given channels on one grid, channel c holding c + 1 + k i at point k.
inline QByteArray importSpkBytes(int channels, quint32 points, double rate)
{
    std::ostringstream out(std::ios::out | std::ios::binary);
    // The header holds the count and the rate only: files of fewer than two
    // points (which no grid describes) can be written too.
    const Pxa::SpectrumGrid grid{rate, points, points > 1 ? rate * M_PI / double(points - 1) : 0.0, 0.0};
    Pxa::SpkWriter writer(out, grid, channels);
    for (int c = 0; c < channels; ++c) {
        arma::cx_fvec values(points);
        for (quint32 k = 0; k < points; ++k)
            values[k] = std::complex<float>(float(c + 1), float(k));
        writer.writeChannel(values);
    }
    writer.finish();
    const std::string bytes = out.str();
    return QByteArray(bytes.data(), int(bytes.size()));
}

inline QByteArray importTextCurve(int count)
{
    QByteArray out;
    for (int k = 0; k < count; ++k)
        out += QByteArray::number(24000.0 * k / (count - 1), 'g', 10) + ",1.0," + QByteArray::number(0.001 * k) + "\n";
    return out;
}

// Presses a button of the text-curve dialog once it runs; a disabled button
// is noted in the title and the dialog cancelled, so that the test never hangs.
// The screenshots of the dialog and its plot are named with the prefix.
inline void answerTextCurveDialog(QObject *context, QDialogButtonBox::StandardButton button, QString *shownTitle,
                                  const QString &shotPrefix = QStringLiteral("measurementimport"))
{
    QTimer::singleShot(0, context, [button, shownTitle, shotPrefix] {
        auto *dialog = qobject_cast<TextFileCurveImportDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *shownTitle = dialog->windowTitle();
        SAVE_SCREENSHOT(dialog, shotPrefix + QStringLiteral("_textcurve"));
        if (auto *plot = dialog->findChild<MeasurementImportCurvePlot *>(QStringLiteral("previewPlot")))
            SAVE_SCREENSHOT(plot, shotPrefix + QStringLiteral("_previewplot"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QDialogButtonBox::StandardButton pressed = button;
        if (!buttons->button(pressed)->isEnabled()) {
            *shownTitle = QStringLiteral("button disabled");
            pressed = QDialogButtonBox::Cancel;
        }
        QTest::mouseClick(buttons->button(pressed), Qt::LeftButton);
    });
}

// A measurement of a pure delay on the given grid, so that its impulse starts
// at about that delay.
inline Pxa::SampledResponse delayedMeasurement(double rate, quint32 points, double delayMs)
{
    Pxa::SampledResponse response;
    response.grid = Pxa::SpectrumGrid::withPoints(rate, points);
    response.values.set_size(points);
    for (quint32 k = 0; k < points; ++k)
        response.values[k] = std::polar(1.0f, float(-double(k) * response.grid.angularStep * delayMs * 1e-3));
    return response;
}
