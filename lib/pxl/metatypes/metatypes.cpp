// The one place where this library's meta types are registered, above every
// area of it.
#include "pxl/core/metatypes.h"

#include <QtGlobal>

#include "pxa/core/metatypes.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/beam/mom.h"
#include "pxl/core/fullcurveid.h"
#include "pxl/core/orv.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/definitions/dsdid.h"
#include "pxl/designer/designerpresetaddr.h"
#include "pxl/devicemanager/devicelibuploadmodel.h"
#include "pxl/scenario/audiochangeinfo.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/rigging.h"
#include "pxl/sync/abstractsyncmanager.h"
#include "pxl/sync/livesyncer.h"
#include "pxl/sync/syncmanageramp.h"

namespace Pxl {

void registerMetaTypes()
{
    static const bool done = [] {
        Pxa::registerMetaTypes();
        qRegisterMetaType<AbstractSyncManager::LinkState>("Pxl::AbstractSyncManager::LinkState");
        qRegisterMetaType<LiveSyncer::State>("Pxl::LiveSyncer::State");
        qRegisterMetaType<LiveSyncer::Reason>("Pxl::LiveSyncer::Reason");
        qRegisterMetaType<SyncFail>("Pxl::SyncFail");
        qRegisterMetaType<DeviceLibUploadModel::UploadStatus>("Pxl::DeviceLibUploadModel::UploadStatus");
        registerFullCurveIdMetaType();
        Zor::registerDesignerPresetAddrMetaType();
        qRegisterMetaType<Orv::UiMode>("Pxl::Orv::UiMode");
        qRegisterMetaType<Orv::ListenerObjectType>("Pxl::Orv::ListenerObjectType");
        qRegisterMetaType<Orv::DeviceCategory>("Pxl::Orv::DeviceCategory");
        qRegisterMetaType<Orv::FilterState>("Pxl::Orv::FilterState");
        qRegisterMetaType<Orv::SyncState>("Pxl::Orv::SyncState");
        qRegisterMetaType<Orv::DsdFileState>("Pxl::Orv::DsdFileState");
        qRegisterMetaType<Orv::DsdScenarioConflict>("Pxl::Orv::DsdScenarioConflict");
        Mom::areaTypeMetaTypeId();
        qRegisterMetaType<DsdId::Dsd>("DsdId::Dsd");
        qRegisterMetaType<AudioChangeInfo>("Pxl::AudioChangeInfo");
        qRegisterMetaType<ListenerObject *>("Pxl::ListenerObject*");
        registerRiggingSummaryMetaType();
        qRegisterMetaType<Pxa::Device *>("Pxa::Device*");
        qRegisterMetaType<const Pxa::Device *>("const Pxa::Device*");
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace Pxl
