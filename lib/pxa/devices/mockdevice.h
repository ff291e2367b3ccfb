#pragma once

#include <QPair>
#include <memory>

#include "pxa/deviceinterface/device.h"
#include "pxa/link/devicecommand.h"

namespace Pxa {

class MockCommunicator;

// The base of the demo devices: a device like any other to the rest of
// the program, whose commands are answered in-process by handleMockCommand.
class MockDevice : public Device
{
    Q_OBJECT
public:
    // One answer: the header and the block data that comes with it.
    using Answer = QPair<AbstractHeaderPtr, QByteArray>;

    MockDevice(BinaryConverter *converter, AbstractPresetPreprocessor *preprocessor, QObject *parent = nullptr);
    ~MockDevice() override;

    ConnectionInfo connectionInfo() const override { return ConnectionInfo(); }
    QBitArray onlineStates() const override { return QBitArray(1, m_online); }
    int componentCount() const override { return 1; }
    QList<AbstractDeviceCommandFactory *> commandFactories() const override;
    ActivePresetIdRequest *createRetrieveActivePresetRequest() override;
    SubmitPresetRequest *createSubmitPresetRequest(const QVector<QByteArray> &images,
                                                   const PresetInfoList::Index &idx) override;
    RetrievePresetRequest *createRetrievePresetRequest(const PresetInfoList::Index &idx,
                                                       std::optional<quint8> component) override;
    SubmitDeviceDataRequest *createSubmitDeviceDataRequest(const DeviceData &data, const QByteArray &extra,
                                                           bool rawOnly, quint8 component) override;
    QObject *communicator() const override;
    QByteArray patchDeviceDataEntry(const QByteArray &entry, int component) const override { return entry; }

    // The demo device's answer to one command; throws MockDeviceError or
    // another exception to refuse it.
    virtual Answer handleMockCommand(const DeviceCommand &command) = 0;

    void setOnline(bool online);
    void setResponseDelay(int milliseconds);
    // Reports a change of the simulated active preset to the preset-list
    // syncer, as a real device's recall notification would.
    void setActivePresetReferences(const PresetInfoList::Index &idx, const PresetInfoList::Index &baseIdx,
                                   bool dirty);

private:
    MockCommunicator *m_communicator;
    std::unique_ptr<AbstractDeviceCommandFactory> m_commandFactory;
    bool m_online = true;
};

} // namespace Pxa
