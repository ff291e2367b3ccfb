/*
 * Lets the user choose a sync direction for an amplifier's name, audio settings, input and master
 * gain. showDeviceState() writes both sides' values into the rows, while updateControls() enables
 * the dialog according to the sync state. The fetch button asks the mapped device to read the
 * hardware again when sync has been lost. applyChoices() ends the path by passing one flag per row
 * to the mapped device.
 */
#include "scenario/sync/orvsyncdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "common/containers/extendedbusyanimation.h"
#include "common/utils/guiutils.h"
#include "common/views/userpresettableview.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/mapping/mappedamplifier.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/syncpresetcompare.h"
#include "pxl/sync/syncmanageramp.h"

OrvSyncDialog::OrvSyncDialog(Pxl::MappedAmplifier *mapped, QWidget *parent)
    : SyncDirectionDialog(mapped, false, parent)
    , m_refetchButton(new QPushButton(tr("Fetch State From Device"), m_buttonRow))
{
    setObjectName(QStringLiteral("OrvSyncDialog"));
    m_refetchButton->setObjectName(QStringLiteral("refetchButton"));
    // Push buttons in a dialog are auto-default, so without this the Enter key could trigger a
    // fetch.
    m_refetchButton->setAutoDefault(false);
    static_cast<QHBoxLayout *>(m_buttonRow->layout())->insertWidget(0, m_refetchButton);
    m_nameRow = addRow(QStringLiteral("name"), QStringLiteral("label"), tr("<b>Name</b>"), 1, true);
    m_audioRow = addRow(QStringLiteral("audio"), QStringLiteral("label_4"), tr("<b>Audio Settings</b>"), 2, true);
    m_inputRow = addRow(QStringLiteral("input"), QStringLiteral("label_5"), tr("<b>Input</b>"), 3, true);
    m_gainRow = addRow(QStringLiteral("gain"), QStringLiteral("label_11"), tr("<b>Master Gain</b>"), 4, true);
    // The order matters: applyChoices() reads its flags by position as name, audio, input and
    // gain.
    m_rows = {m_nameRow, m_audioRow, m_inputRow, m_gainRow};
    PxaGui::setBoolStyleProperty(m_gainRow->fromDevice, "fake_check", true);
    // amp() is asked again at the click rather than capturing the constructor's pointer, as the
    // mapped device may be gone by then. The callback lets the user decide about taking over the
    // connection.
    connect(m_refetchButton, &QPushButton::clicked, this, [this] {
        if (Pxl::MappedAmplifier *mapped = amp())
            mapped->fetchState([this](Pxa::Device *device) { return askTakeOverConnection(device, this); });
    });
    finishSetUp();
}

Pxl::MappedAmplifier *OrvSyncDialog::amp() const
{
    return static_cast<Pxl::MappedAmplifier *>(mappedDevice());
}

// Needs both the online device and the scenario object; if either is missing the answer is false
// and the input row gets frozen.
bool OrvSyncDialog::offersUserInput() const
{
    Pxl::MappedAmplifier *mapped = amp();
    Pxa::Device *device = mapped ? mapped->device() : nullptr;
    Pxl::DeviceObject *object = mapped ? mapped->dbDevice() : nullptr;
    return device && object && Pxl::inputSources(device->deviceData()).contains(object->userInput());
}

void OrvSyncDialog::showDeviceState()
{
    Pxl::MappedAmplifier *mapped = amp();
    if (!mapped)
        return;
    Pxl::DeviceObject *object = mapped->dbDevice();
    Pxa::Device *device = mapped->device();
    Pxl::SyncManagerAmp *manager = mapped->ampManager();
    if (object)
        m_devIcon->setPixmap(object->icon().pixmap(32, 32));
    const QBitArray bits = mapped->aspectBits();
    fillRow(m_nameRow, bits.testBit(Pxl::MappedAmplifier::NameAspect), object ? object->name() : QString(),
            device ? device->displayName() : QString());
    fillRow(m_audioRow, bits.testBit(Pxl::MappedAmplifier::PresetAspect),
            Pxl::Orv::basePresetText(object ? object->activePreset() : nullptr),
            Pxl::currentPresetDisplayText(mapped->presetListSyncer(), tr("(Unnamed Preset)")));
    const bool offered = offersUserInput();
    fillRow(m_inputRow, bits.testBit(Pxl::MappedAmplifier::UserInputAspect),
            object ? Pxl::inputSourceName(quint8(object->userInput())) : QString(),
            manager ? Pxl::inputSourceName(manager->userInput()) : QString());
    if (!offered) {
        // The device cannot take the scenario's input: the row is frozen.
        m_inputRow->fromOrv->setEnabled(false);
        m_inputRow->fromDevice->setEnabled(false);
    }
    PxaGui::setBoolStyleProperty(m_inputRow->fromOrv, "fake_check", offered);
    // The aspect bit, not the text, tells whether the gains agree. One decimal is shown, so -6.01
    // and -6.04 both read "-6.0 dB".
    fillRow(m_gainRow, bits.testBit(Pxl::MappedAmplifier::MasterGainAspect),
            object ? tr("%1 dB").arg(object->masterGain(), 0, 'f', 1) : QString(),
            manager ? tr("%1 dB").arg(manager->masterGain(), 0, 'f', 1) : QString());
    for (Row *row : qAsConst(m_rows))
        updateSyncArrow(row);
}

// Okay works in ReadyToSync and InSync, but the rows can be changed only in ReadyToSync. The fetch
// button is visible in Offline, FetchingState and SyncLost yet clickable only in SyncLost, so
// during a fetch it stays in place greyed out.
void OrvSyncDialog::updateControls()
{
    Pxl::MappedAmplifier *mapped = amp();
    if (!mapped)
        return;
    const Pxl::Orv::SyncState state = mapped->state();
    // A state reported as unsyncable ends here, so the settings below are not applied over that
    // report.
    if (reportUnsyncable(state)) {
        m_refetchButton->setEnabled(false);
        return;
    }
    const bool ready = state == Pxl::Orv::ReadyToSync;
    m_okayButton->setEnabled(ready || state == Pxl::Orv::InSync);
    m_frame->setEnabled(ready);
    const bool fetchShown = state == Pxl::Orv::Offline || state == Pxl::Orv::FetchingState
                            || state == Pxl::Orv::SyncLost;
    m_refetchButton->setVisible(fetchShown);
    m_refetchButton->setEnabled(state == Pxl::Orv::SyncLost);
    m_busy->setBusy(state == Pxl::Orv::FetchingState);
}

bool OrvSyncDialog::applyChoices(const QVector<bool> &fromDevice)
{
    if (!amp())
        return false;
    // The flags are name, audio, input and gain in the order of m_rows; a missing one counts as
    // false, the scenario's side.
    amp()->applySyncDialogResult(fromDevice.value(0), fromDevice.value(1), fromDevice.value(2), fromDevice.value(3));
    return true;
}
