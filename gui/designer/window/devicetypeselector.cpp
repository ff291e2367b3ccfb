/*
 * Fills a combo box with the device types and keeps it in step with the project in both
 * directions. Changes from the project arrive through syncFromProject() or the deviceTypeChanged
 * connection; choices by the user arrive in onIndexChanged(), which may have to ask first.
 * m_syncing marks index changes made by the code itself, and m_lastIndex is the entry to return to
 * when a change is refused. init() must run before the other methods touch the project.
 */
#include "designer/window/devicetypeselector.h"

#include <QLoggingCategory>

#include "designer/window/projectmanagementui.h"
#include "pxl/core/devicetypes.h"
#include "pxl/designer/presetmanager.h"

namespace {
Q_LOGGING_CATEGORY(lcDeviceTypeSelector, "gui.designer.devicetype")
}

DeviceTypeSelector::DeviceTypeSelector(QWidget *parent) : CautiousComboBox(parent)
{
    setObjectName(QStringLiteral("deviceTypeSelector"));
}

QList<int> DeviceTypeSelector::offeredTypes()
{
    return {140, 146, 141, 147, 142, 148, 143, 149, 128, 150, 144, 151, 145, 152, 155, 129, 156, 157, 130, 131, 132,
            133, 0,   138, 139, 153, 136, 137, 0,   154, 176, 0,   135, 0,   134, 0,   64,  65};
}

void DeviceTypeSelector::init(PresetManager *presetManager, ProjectManagementUI *projectManagement)
{
    m_presetManager = presetManager;
    m_projectManagement = projectManagement;
    // Filled before the signals are connected, so that filling counts neither as a user's choice
    // nor as a project change.
    fill();
    m_lastIndex = currentIndex();
    connect(presetManager, &PresetManager::projectLoaded, this, &DeviceTypeSelector::syncFromProject);
    connect(presetManager, &PresetManager::deviceTypeChanged, this,
            [this](Pxa::DeviceTypeId type) { setCurrentIndex(indexOfDeviceType(int(type))); });
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DeviceTypeSelector::onIndexChanged);
    if (indexOfDeviceType(presetManager->deviceTypeId()) >= 0)
        syncFromProject();
}

int DeviceTypeSelector::currentDeviceTypeId() const
{
    return currentData().toInt();
}

int DeviceTypeSelector::indexOfDeviceType(int deviceTypeId) const
{
    // 0 marks a separator in the offered list and a project without a type, so it has no entry to
    // be found.
    if (deviceTypeId <= 0)
        return -1;
    return findData(deviceTypeId);
}

void DeviceTypeSelector::fill()
{
    const QSignalBlocker blocker(this);
    clear();
    for (int type : offeredTypes()) {
        if (type == 0) {
            if (count() > 0)
                insertSeparator(count());
            continue;
        }
        addItem(Pxl::stringTableText(type), type);
    }
    const int projectType = m_presetManager->deviceTypeId();
    // A project with an offered type keeps it. A project without a type, 0, gets the first entry,
    // which is written to the project.
    if (indexOfDeviceType(projectType) >= 0) {
        syncFromProject();
    } else if (count() > 0 && projectType == 0) {
        setCurrentIndex(0);
        qCDebug(lcDeviceTypeSelector) << "No dti set so far... starting with" << currentDeviceTypeId();
        syncToProject();
        m_presetManager->clearProject();
    }
}

void DeviceTypeSelector::syncFromProject()
{
    if (m_syncing)
        return;
    const int projectType = m_presetManager->deviceTypeId();
    qCDebug(lcDeviceTypeSelector).noquote() << "syncing from pm:" << currentDeviceTypeId() << "->"
                                            << QStringLiteral("0x%1").arg(projectType, 0, 16);
    // For a type that is not offered the selection stays as it was and the log tells why.
    const int index = indexOfDeviceType(projectType);
    if (index < 0) {
        qCCritical(lcDeviceTypeSelector).noquote()
            << "Device type" << QStringLiteral("0x%1").arg(projectType, 0, 16) << "not supported";
        return;
    }
    m_syncing = true;
    setCurrentIndex(index);
    m_syncing = false;
}

void DeviceTypeSelector::syncToProject()
{
    qCDebug(lcDeviceTypeSelector) << "syncing to pm:" << m_presetManager->deviceTypeId() << "->"
                                  << currentDeviceTypeId();
    m_presetManager->switchDeviceType(currentDeviceTypeId());
}

void DeviceTypeSelector::onIndexChanged(int index)
{
    // The change comes from the code, so it is only remembered as the entry to return to.
    if (m_syncing) {
        m_lastIndex = index;
        return;
    }
    m_syncing = true;
    const int newId = currentDeviceTypeId();
    // No question is needed when the project already has this type or has no presets that would
    // have to be converted.
    if (newId == m_presetManager->deviceTypeId() || m_presetManager->presetCount() <= 0) {
        m_lastIndex = index;
        syncToProject();
    } else if (m_projectManagement && m_projectManagement->changeDeviceType(newId)) {
        // The index is read again, because the selection may have moved while the project
        // management was at work.
        m_lastIndex = currentIndex();
    } else {
        // The change was refused. m_syncing is still set, so going back to the old entry does not
        // ask again.
        setCurrentIndex(m_lastIndex);
    }
    m_syncing = false;
}
