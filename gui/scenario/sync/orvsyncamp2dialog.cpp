/*
 * Shows how a mapped amplifier and its scenario object differ in name, audio settings and preset
 * library, and passes the user's direction choices on to the mapped device. showDeviceState()
 * fills the three rows from the mapped device's aspect bits. syncFromRefusal() and
 * deviceAudioUsable() both judge the device side by speakerPresetState(), where 0 means usable.
 * applyChoices() asks before a differing library is replaced and only then hands over the choices.
 */
#include "scenario/sync/orvsyncamp2dialog.h"

#include <QLabel>
#include <QRadioButton>

#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/mapping/mappedamplifier2.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/scenario/deviceobject.h"

OrvSyncAmp2Dialog::OrvSyncAmp2Dialog(Pxl::MappedAmplifier2 *mapped, QWidget *parent)
    : SyncDirectionDialog(mapped, true, parent)
{
    setObjectName(QStringLiteral("OrvSyncAmp2Dialog"));
    // The library row stays out of m_rows because its direction is fixed. m_rows then holds name
    // and audio, which matches itemCount() and the two values that applyChoices() reads.
    m_libraryRow = addRow(QStringLiteral("presetLib"), QStringLiteral("label_5"), tr("<b>Preset Lib</b>"), 1, false);
    m_nameRow = addRow(QStringLiteral("name"), QStringLiteral("label"), tr("<b>Name</b>"), 2, true);
    m_audioRow = addRow(QStringLiteral("audio"), QStringLiteral("label_4"), tr("<b>Audio Settings</b>"), 3, true);
    m_rows = {m_nameRow, m_audioRow};
    finishSetUp();
}

Pxl::MappedAmplifier2 *OrvSyncAmp2Dialog::amp() const
{
    return static_cast<Pxl::MappedAmplifier2 *>(mappedDevice());
}

void OrvSyncAmp2Dialog::showDeviceState()
{
    Pxl::MappedAmplifier2 *mapped = amp();
    if (!mapped)
        return;
    Pxl::DeviceObject *object = mapped->dbDevice();
    Pxa::Device *device = mapped->device();
    if (object)
        m_devIcon->setPixmap(object->icon().pixmap(32, 32));
    const QBitArray bits = mapped->aspectBits();
    const bool nameInSync = bits.testBit(Pxl::MappedAmplifier2::NameAspect);
    const bool audioInSync = bits.testBit(Pxl::MappedAmplifier2::PresetAspect);
    const bool libraryInSync = bits.testBit(Pxl::MappedAmplifier2::PresetLibraryAspect);
    // 0 means the device's audio settings can be used, 1 that they cannot be read, and anything
    // else that they need speaker definitions which are missing.
    const int usability = mapped->speakerPresetState();

    fillRow(m_nameRow, nameInSync, object ? object->name() : QString(), device ? device->displayName() : QString());
    PxaGui::setBoolStyleProperty(m_nameRow->fromOrv, "fake_check", nameInSync);

    QString deviceAudio;
    if (usability == 0)
        deviceAudio = Pxl::currentPresetDisplayText(mapped->presetListSyncer(), tr("(Unnamed Preset)"));
    else if (usability == 1)
        deviceAudio = tr("(Not Readable)");
    else
        deviceAudio = tr("(Not Usable in %1)").arg(QStringLiteral("ORV"));
    fillRow(m_audioRow, audioInSync, tr("(UI State)"), deviceAudio);
    // Audio settings that cannot be used on this side must not be taken from the device, so the
    // row is put on the scenario's side.
    if (usability != 0)
        chooseScenarioSide(m_audioRow);
    m_audioRow->fromDevice->setToolTip(usability == 2 ? tr("Cannot be imported because of missing Speaker Definitions")
                                                      : QString());
    PxaGui::setBoolStyleProperty(m_audioRow->fromOrv, "fake_check", audioInSync);

    fillRow(m_libraryRow, libraryInSync, mapped->scenarioLibraryVersionText(), mapped->deviceLibraryVersionText());
    // The library can only go from the scenario to the device. These lines follow fillRow() so
    // that they have the last word on the row's buttons.
    m_libraryRow->fromDevice->setEnabled(false);
    m_libraryRow->fromDevice->setChecked(false);
    m_libraryRow->fromOrv->setChecked(true);
    PxaGui::setBoolStyleProperty(m_libraryRow->fromDevice, "fake_check", libraryInSync);

    for (Row *row : {m_libraryRow, m_nameRow, m_audioRow})
        updateSyncArrow(row);
}

// Returns the reason why syncing from the device is impossible, or an empty string if nothing
// stands against it. Unusable audio settings are named before a differing library, so only the
// first obstacle is reported.
QString OrvSyncAmp2Dialog::syncFromRefusal() const
{
    Pxl::MappedAmplifier2 *mapped = amp();
    if (!mapped)
        return QString();
    switch (mapped->speakerPresetState()) {
    case 0:
        break;
    case 1:
        return tr("Not possible: the device's audio settings cannot be read.");
    default:
        return tr("Not possible: the device's audio settings need speaker definitions that are not installed.");
    }
    if (!mapped->presetLibraryOk())
        return tr("Not possible: the device's preset library (%1) differs from this scenario's (%2).")
            .arg(mapped->deviceLibraryVersionText(), mapped->scenarioLibraryVersionText());
    return QString();
}

bool OrvSyncAmp2Dialog::deviceAudioUsable() const
{
    return amp() && amp()->speakerPresetState() == 0;
}

bool OrvSyncAmp2Dialog::applyChoices(const QVector<bool> &fromDevice)
{
    Pxl::MappedAmplifier2 *mapped = amp();
    if (!mapped)
        return false;
    if (!mapped->presetLibraryOk()) {
        Pxa::Device *device = mapped->device();
        // All three texts go into one arg() call, so a device name that itself contains "%2" is
        // not taken for a placeholder. They are escaped because the prompt is rich text.
        const QString text = tr("<p>The preset library of \"%1\" (%2) is replaced by the library of this scenario "
                                "(%3).</p><p>Continue?</p>")
                                 .arg((device ? device->displayName() : QString()).toHtmlEscaped(),
                                      mapped->deviceLibraryVersionText().toHtmlEscaped(),
                                      mapped->scenarioLibraryVersionText().toHtmlEscaped());
        // No is the default button, and any answer but Yes returns false before anything has been
        // applied.
        if (PxaGui::Prompter::instance().message(this, QMessageBox::Question, tr("Replace Preset Library"), text,
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No, Qt::RichText)
            != QMessageBox::Yes)
            return false;
    }
    // Index 0 is the name and 1 the audio settings, as in m_rows. value() yields false, the
    // scenario's side, for an index the vector lacks.
    mapped->applySyncDialogResult(fromDevice.value(0), fromDevice.value(1));
    return true;
}
