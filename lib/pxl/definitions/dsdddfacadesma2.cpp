/*
 * Feeds one model from two sources, a live device and the installed library. Each source has its
 * own update method, connected to that source's change signal and called once at construction, so
 * a change on one side does not read the other side again. Name and vendor are not stored but
 * looked up through the sync manager at each call.
 */
#include "pxl/definitions/dsdddfacadesma2.h"

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/sync/syncmanageramp2.h"

namespace Pxl {

DsdDddFacadeSma2::DsdDddFacadeSma2(SyncManagerAmp2 *syncManager, SpeakerLibrary *library, QObject *parent)
    : DsdDddFacade(parent), m_syncManager(syncManager), m_library(library), m_model(new XoverPresetListModel(this))
{
    if (library)
        connect(library, &SpeakerLibrary::modelReset, this, &DsdDddFacadeSma2::updateLibraryLists);
    if (syncManager)
        connect(syncManager, &SyncManagerAmp2::xoverPresetInfoListChanged, this,
                &DsdDddFacadeSma2::updateDeviceList);
    updateDeviceList();
    updateLibraryLists();
}

DsdDddFacadeSma2::~DsdDddFacadeSma2() = default;

QString DsdDddFacadeSma2::fileName() const
{
    // Both steps are tested: the QPointer turns null when the sync manager is destroyed, and a
    // live sync manager may still return no device.
    const Pxa::Device *device = m_syncManager ? m_syncManager->device() : nullptr;
    return device ? device->displayName() : QString();
}

Pxa::VendorId DsdDddFacadeSma2::vendorId() const
{
    const Pxa::Device *device = m_syncManager ? m_syncManager->device() : nullptr;
    return device ? device->deviceData().vendorId() : Pxa::VendorId();
}

void DsdDddFacadeSma2::updateDeviceList()
{
    // Without a sync manager or a syncer an empty list is set, which replaces the presets of the
    // earlier device.
    const Pxa::PresetListSyncerAmp2 *syncer = m_syncManager ? m_syncManager->syncer() : nullptr;
    m_model->setXoverPresetInfoList(syncer ? syncer->xoverPresetInfoList() : Pxa::XoverPresetInfoList());
}

void DsdDddFacadeSma2::updateLibraryLists()
{
    m_model->setPresetInfoLists(m_library ? m_library->xoverPresetInfoLists()
                                          : QMap<QString, Pxa::XoverPresetInfoList>());
}

QSharedPointer<DsdDddFacadeSma2> makeSma2Facade(SyncManagerAmp2 *syncManager, SpeakerLibrary *library)
{
    if (!syncManager)
        return {};
    return QSharedPointer<DsdDddFacadeSma2>::create(syncManager, library);
}

SpeakerLibrary *DsdDddFacadeSma2::presetLibrary() const
{
    return m_library.data();
}

} // namespace Pxl
