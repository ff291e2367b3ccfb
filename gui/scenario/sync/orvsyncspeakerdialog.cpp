/*
 * Offers the sync direction for a mapped speaker system's name and audio settings.
 * deviceAudioUsable() is the one test behind the audio row's text, its forced direction and the
 * refusal to sync from the device, so the three agree. applyChoices() passes the two flags on to
 * the mapped device.
 */
#include "scenario/sync/orvsyncspeakerdialog.h"

#include <QLabel>
#include <QRadioButton>

#include "common/utils/guiutils.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/mapping/mappedspeaker.h"
#include "pxl/sync/syncmanagerspeaker.h"
#include "pxl/scenario/deviceobject.h"

OrvSyncSpeakerDialog::OrvSyncSpeakerDialog(Pxl::MappedSpeaker *mapped, QWidget *parent)
    : SyncDirectionDialog(mapped, true, parent)
{
    setObjectName(QStringLiteral("OrvSyncSpeakerDialog"));
    m_nameRow = addRow(QStringLiteral("name"), QStringLiteral("label"), tr("<b>Name</b>"), 1, true);
    m_audioRow = addRow(QStringLiteral("audio"), QStringLiteral("label_4"), tr("<b>Audio Settings</b>"), 2, true);
    // Name before audio: applyChoices() reads its flags by these positions.
    m_rows = {m_nameRow, m_audioRow};
    finishSetUp();
}

Pxl::MappedSpeaker *OrvSyncSpeakerDialog::speaker() const
{
    return static_cast<Pxl::MappedSpeaker *>(mappedDevice());
}

// Without a mapped speaker the answer is false, so syncFromRefusal() then returns its refusal text
// too.
bool OrvSyncSpeakerDialog::deviceAudioUsable() const
{
    return speaker() && speaker()->canTakeScenarioPreset();
}

void OrvSyncSpeakerDialog::showDeviceState()
{
    Pxl::MappedSpeaker *mapped = speaker();
    if (!mapped)
        return;
    Pxl::DeviceObject *object = mapped->dbDevice();
    Pxa::Device *device = mapped->device();
    if (object)
        m_devIcon->setPixmap(object->icon().pixmap(32, 32));
    const QBitArray bits = mapped->aspectBits();
    const bool usable = deviceAudioUsable();
    fillRow(m_nameRow, bits.testBit(Pxl::MappedSpeaker::NameAspect), object ? object->name() : QString(),
            device ? device->displayName() : QString());
    fillRow(m_audioRow, bits.testBit(Pxl::MappedSpeaker::PresetAspect), tr("(UI State)"),
            usable ? Pxl::currentPresetDisplayText(mapped->presetListSyncer(), tr("(Unnamed Preset)"))
                   : tr("(Not Readable)"));
    // Settings that cannot be read cannot be imported either, so the row is set to the scenario's
    // side. This comes before the arrows are updated below.
    if (!usable)
        chooseScenarioSide(m_audioRow);
    PxaGui::setBoolStyleProperty(m_audioRow->fromDevice, "fake_check", usable);
    for (Row *row : {m_nameRow, m_audioRow})
        updateSyncArrow(row);
}

QString OrvSyncSpeakerDialog::syncFromRefusal() const
{
    return deviceAudioUsable() ? QString() : tr("Not possible: the device's audio settings cannot be read.");
}

bool OrvSyncSpeakerDialog::applyChoices(const QVector<bool> &fromDevice)
{
    if (!speaker())
        return false;
    // value() gives false, the scenario's side, for a flag the vector does not hold.
    speaker()->applySyncDialogResult(fromDevice.value(0), fromDevice.value(1));
    return true;
}
