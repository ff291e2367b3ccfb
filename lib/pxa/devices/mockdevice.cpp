#include "pxa/devices/mockdevice.h"

#include "pxa/devices/mockcommunicator.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxa/request/activepresetidrequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"

namespace Pxa {

MockDevice::MockDevice(BinaryConverter *converter, AbstractPresetPreprocessor *preprocessor, QObject *parent)
    : Device(parent)
    , m_communicator(new MockCommunicator(this))
    , m_commandFactory(new V2DeviceCommandFactory(ConnectionInfo(), 1, 1))
{
    binaryConverter = converter;
    presetPreprocessor = preprocessor;
}

MockDevice::~MockDevice() = default;

QList<AbstractDeviceCommandFactory *> MockDevice::commandFactories() const
{
    return {m_commandFactory.get()};
}

QObject *MockDevice::communicator() const
{
    return m_communicator;
}

ActivePresetIdRequest *MockDevice::createRetrieveActivePresetRequest()
{
    auto *request = new ActivePresetIdRequest(this);
    request->send();
    return request;
}

SubmitPresetRequest *MockDevice::createSubmitPresetRequest(const QVector<QByteArray> &images,
                                                           const PresetInfoList::Index &idx)
{
    auto *request = new SubmitPresetRequest(this, images, idx);
    request->send();
    return request;
}

RetrievePresetRequest *MockDevice::createRetrievePresetRequest(const PresetInfoList::Index &idx,
                                                               std::optional<quint8> component)
{
    auto *request = new RetrievePresetRequest(this, idx, component, false);
    request->send();
    return request;
}

SubmitDeviceDataRequest *MockDevice::createSubmitDeviceDataRequest(const DeviceData &data, const QByteArray &extra,
                                                                   bool rawOnly, quint8 component)
{
    SubmitDeviceDataRequest *request;
    if (rawOnly) {
        request = new SubmitDeviceDataRequest(this, extra, component);
    } else {
        const QByteArray entry = data.isValid() ? QByteArray(data.firstEntry(), DeviceData::EntrySize)
                                                : QByteArray(DeviceData::EntrySize, '\0');
        request = new SubmitDeviceDataRequest(this, entry, extra, component);
    }
    request->send();
    return request;
}

void MockDevice::setOnline(bool online)
{
    if (online == m_online)
        return;
    m_online = online;
    emit onlineStateChanged(this);
    if (online)
        emit receivedDeviceData(this);
}

void MockDevice::setResponseDelay(int milliseconds)
{
    m_communicator->setResponseDelay(milliseconds);
}

void MockDevice::setActivePresetReferences(const PresetInfoList::Index &idx, const PresetInfoList::Index &baseIdx,
                                           bool dirty)
{
    if (presetListSyncer)
        presetListSyncer->setActivePresetReferences(idx, baseIdx, dirty);
}

} // namespace Pxa
