/*
 * Drives one glass overlay through a series of device changes on a shown page and checks when it
 * is up. The test is a single sequence in which the steps share the rig, the page and the overlay,
 * so their order matters. The beam system stays in conflict until the reset click near the end,
 * because the signals emitted by hand before it announce a state without changing the preset.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "scenario/device/devicedspglassoverlay.h"
#include "support/beamscenariorig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"


class TestDeviceDspGlassOverlay : public QObject
{
    Q_OBJECT

private slots:
    // Hidden for other devices, active over a conflicting beam system, hidden
    // again after a switch; the reset rebuilds the preset and hides it.
    void followsTheShownDevice()
    {
        HalcyraTest::BeamScenarioRig rig;
        auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(rig.device(5));
        Pxl::DeviceObject *matrix = rig.device(1);
        QVERIFY(beam && matrix);
        // Precondition for the checks below: with a compatible preset the overlay would have no
        // reason to appear.
        QVERIFY(!beam->isPresetDsdCompatible());

        QWidget page;
        page.resize(400, 300);
        // Declared after the page, so it is destroyed first and the page never deletes a child
        // that lives on the stack.
        DeviceDspGlassOverlay overlay(&page);
        page.show();
        // isVisible() is true only once the parent window is shown too, so the visibility check
        // below depends on this.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!overlay.isActive());
        overlay.setObject(matrix);
        QVERIFY(!overlay.isActive());
        overlay.setObject(beam);
        QVERIFY(overlay.isActive());
        QVERIFY(overlay.isVisible());
        QCOMPARE(overlay.findChild<QLabel *>(QStringLiteral("dspConflictMessage"))->text(),
                 QStringLiteral("The current DSP settings are in conflict with the installed Halcyra speaker "
                                "definition.\nReset DSP Parameters to continue working."));
        SAVE_SCREENSHOT(&page, QStringLiteral("devicedspglassoverlay-conflict"));

        // A signal that says "compatible" while the object still conflicts
        // leaves the overlay up.
        emit beam->presetDsdCompatibilityChanged(true);
        QVERIFY(overlay.isActive());

        overlay.setObject(matrix);
        QVERIFY(!overlay.isActive());
        // No signal of the beam system reaches the overlay any more.
        emit beam->presetDsdCompatibilityChanged(false);
        QVERIFY(!overlay.isActive());

        overlay.setObject(beam);
        QVERIFY(overlay.isActive());
        // mouseClick delivers press and release synchronously, so the results are checked without
        // waiting.
        QTest::mouseClick(overlay.resetButton(), Qt::LeftButton);
        QVERIFY(beam->isPresetDsdCompatible());
        // Eight outputs show that the preset itself was rebuilt, beyond the compatibility flag.
        QCOMPARE(beam->beamPreset()->deviceItem()->childCount(QStringLiteral("output")), 8);
        QVERIFY(!overlay.isActive());
        QVERIFY(!overlay.isVisible());
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestDeviceDspGlassOverlay)
#include "tst_devicedspglassoverlay.moc"
