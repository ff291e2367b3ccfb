// The members of Device that make requests. They live with the concrete
// devices, above the request layer, while the interface itself sits below it.
#include "pxa/deviceinterface/device.h"

#include <QDebug>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"

namespace Pxa {

SimpleCommandRequest *Device::recallPreset(const PresetInfoList::Index &idx, int flags)
{
    auto *request = new SimpleCommandRequest(this, [idx, flags](AbstractDeviceCommandFactory *factory) {
        return QList<DeviceCommand>{factory->recallPreset(idx, static_cast<quint8>(flags))};
    });
    request->setTimeout(2000);
    request->send();
    return request;
}

SubmitPresetRequest *Device::submitPreset(const DPreset *preset, const PresetInfoList::Index &idx)
{
    QVector<QByteArray> images;
    try {
        if (!preset || !binaryConverter || !presetPreprocessor)
            throw Exception(QStringLiteral("no preset converter for this device"));
        images = binaryConverter->binariesFromPreset(*preset, deviceData(), *presetPreprocessor);
    } catch (const std::exception &e) {
        qCWarning(lcDevices).noquote() << toString() << ":" << e.what();
        images.clear();
    }
    return createSubmitPresetRequest(images, idx);
}

SimpleCommandRequest *Device::resetFlash(int flags)
{
    auto *request = new SimpleCommandRequest(this, [flags](AbstractDeviceCommandFactory *factory) {
        return factory->resetFlash(flags);
    });
    request->setTimeout(20000);
    if (flags & 0x04) {
        connect(request, &AbstractRequest::finished, this, &Device::cusConListChangePossible);
        connect(request, &AbstractRequest::failed, this, &Device::cusConListChangePossible);
    } else if (presetListSyncer) {
        PresetListSyncer *syncer = presetListSyncer;
        if (flags & 0x02) {
            connect(request, &AbstractRequest::finished, syncer, &PresetListSyncer::refreshActivePreset);
            connect(request, &AbstractRequest::failed, syncer, &PresetListSyncer::refreshActivePreset);
        } else {
            connect(request, &AbstractRequest::finished, syncer, &PresetListSyncer::refreshAll);
        }
    }
    request->send();
    return request;
}

SimpleCommandRequest *Device::createRebootRequest(bool intoBootloader)
{
    auto *request = new SimpleCommandRequest(this, [intoBootloader](AbstractDeviceCommandFactory *factory) {
        return QList<DeviceCommand>{factory->reboot(intoBootloader)};
    });
    request->retainLocalIp();
    return request;
}

} // namespace Pxa
