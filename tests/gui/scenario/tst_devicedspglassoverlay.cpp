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
#include "support/beamfakelibrary.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// A scenario with the beam system "Beam" (device 5) whose fresh preset does
// not hold its definition's filters yet, beside the virtual matrix (device 1).
class OverlayBeamRig
{
public:
    OverlayBeamRig()
    {
        m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
        m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = &m_library;
        m_configuration->setLibraries(libraries);

        std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
        preset->deviceItem()->setChildCount(QStringLiteral("output"), 1);
        const QString hex = QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex());
        const QStringList rows{
            QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
            QStringLiteral("DELETE FROM device_loudspeaker_system;"),
            QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM device WHERE id <> 1;"),
            QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                           "VALUES (9, 273, 1, 66, X'%1', 1);")
                .arg(hex),
            QStringLiteral("INSERT INTO device VALUES (5, 1, 'Beam', 9);"),
            QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                           "VALUES (5, 'BS', 1, 2, 6, 0, 0, 0, 0, NULL);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (10, 5, 'BS.top', 0, 0, 0);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (11, 5, 'BS.mod', 0, 0, 0);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (12, 5, 'BS.mod', 2, 0, 0);")};
        const QString path = m_folder.filePath(QStringLiteral("beam.db"));
        QString error;
        if (!ScenarioFiles::makeScenarioFile(path, 17, rows, &error)) {
            qWarning().noquote() << error;
            return;
        }
        m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    }
    ~OverlayBeamRig()
    {
        m_manager.reset();
        m_configuration.reset();
        Pxl::ScenarioModelRegistry::setMakers(m_before);
    }
    OverlayBeamRig(const OverlayBeamRig &) = delete;
    OverlayBeamRig &operator=(const OverlayBeamRig &) = delete;

    Pxl::DeviceObject *device(int id) const
    {
        if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
            return nullptr;
        Pxl::DevicesModel *devices = m_manager->devicesModel();
        return devices->deviceObjectAt(devices->rowOfId(id));
    }

private:
    HalcyraTest::BeamFakeLibrary m_library;
    QTemporaryDir m_folder;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
};

} // namespace

class TestDeviceDspGlassOverlay : public QObject
{
    Q_OBJECT

private slots:
    // Hidden for other devices, active over a conflicting beam system, hidden
    // again after a switch; the reset rebuilds the preset and hides it.
    void followsTheShownDevice()
    {
        OverlayBeamRig rig;
        auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(rig.device(5));
        Pxl::DeviceObject *matrix = rig.device(1);
        QVERIFY(beam && matrix);
        QVERIFY(!beam->isPresetDsdCompatible());

        QWidget page;
        page.resize(400, 300);
        DeviceDspGlassOverlay overlay(&page);
        page.show();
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
        QTest::mouseClick(overlay.resetButton(), Qt::LeftButton);
        QVERIFY(beam->isPresetDsdCompatible());
        QCOMPARE(beam->beamPreset()->deviceItem()->childCount(QStringLiteral("output")), 8);
        QVERIFY(!overlay.isActive());
        QVERIFY(!overlay.isVisible());
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestDeviceDspGlassOverlay)
#include "tst_devicedspglassoverlay.moc"
