#pragma once

#include <QBitArray>
#include <QList>
#include <memory>
#include <vector>

#include "pxa/deviceinterface/device.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/devicecommunicator.h"
#include "pxa/link/v2devicecommandfactory.h"

// A communicator without wire: records queued and cancelled commands; tests
// answer them by emitting its signals.
class FakeCommunicator : public Pxa::DeviceCommunicator
{
    Q_OBJECT
public:
    QList<Pxa::DeviceCommand> queued;
    QList<Pxa::DeviceCommand> cancelled;
    QHostAddress localIp = QHostAddress(QStringLiteral("127.0.0.9"));

    void queueCmd(Pxa::DeviceCommand command) override { queued.append(command); }
    void cancelCmd(Pxa::DeviceCommand command) override { cancelled.append(command); }

    Q_INVOKABLE QHostAddress localIpForIpAddr(QHostAddress) { return localIp; }

    void answer(const Pxa::DeviceCommand &command, const QByteArray &payload = QByteArray(),
                const QByteArray &blockData = QByteArray())
    {
        auto header = QSharedPointer<Pxa::BasicHeader>::create();
        header->setSeqNumber(static_cast<quint16>(command.seqNumber()));
        header->setFlag(Pxa::BasicHeader::RES);
        header->appendPayload(payload);
        emit receivedResponse(command, header, blockData);
    }
    void reject(const Pxa::DeviceCommand &command, quint16 code, quint16 flags = 0)
    {
        auto header = QSharedPointer<Pxa::BasicHeader>::create();
        header->setSeqNumber(static_cast<quint16>(command.seqNumber()));
        header->setFlag(Pxa::BasicHeader::RES);
        header->setError(Pxa::DeviceErrorCode(code, flags));
        emit receivedResponse(command, header, QByteArray());
    }
};

// A device with one version-2 command factory per link given.
class FakeDevice : public Pxa::Device
{
    Q_OBJECT
public:
    FakeDevice(FakeCommunicator *comm, const Pxa::ConnectionInfo &info, int links = 1)
        : m_comm(comm)
        , m_info(info)
    {
        for (int i = 0; i < links; ++i)
            m_factories.emplace_back(new Pxa::V2DeviceCommandFactory(info, 1, static_cast<quint16>(100 * i)));
    }

    Pxa::DeviceData data;
    QBitArray states;
    quint32 uid = 0xFFFFFFFFu;
    // The device data elements, one per component.
    QVector<QByteArray> elements;
    QList<Pxa::AbstractHeaderPtr> ancillary;

    Pxa::ConnectionInfo connectionInfo() const override { return m_info; }
    Pxa::DeviceData deviceData() const override { return data; }
    QVector<QByteArray> deviceDataExtensions() const override { return elements; }
    QBitArray onlineStates() const override { return states; }
    int componentCount() const override { return 1; }
    QList<Pxa::AbstractDeviceCommandFactory *> commandFactories() const override
    {
        QList<Pxa::AbstractDeviceCommandFactory *> list;
        for (const auto &f : m_factories)
            list.append(f.get());
        return list;
    }
    quint32 uniqueId() const override { return uid; }
    Pxa::ActivePresetIdRequest *createRetrieveActivePresetRequest() override { return nullptr; }
    Pxa::SubmitPresetRequest *createSubmitPresetRequest(const QVector<QByteArray> &,
                                                        const Pxa::PresetInfoList::Index &) override
    {
        return nullptr;
    }
    Pxa::RetrievePresetRequest *createRetrievePresetRequest(const Pxa::PresetInfoList::Index &,
                                                            std::optional<quint8>) override
    {
        return nullptr;
    }
    Pxa::SubmitDeviceDataRequest *createSubmitDeviceDataRequest(const Pxa::DeviceData &, const QByteArray &, bool,
                                                                quint8) override
    {
        return nullptr;
    }
    QObject *communicator() const override { return m_comm; }
    void onAncillaryNotification(const Pxa::AbstractHeaderPtr &header) override { ancillary.append(header); }
    QByteArray patchDeviceDataEntry(const QByteArray &entry, int) const override { return entry; }

private:
    FakeCommunicator *m_comm;
    Pxa::ConnectionInfo m_info;
    std::vector<std::unique_ptr<Pxa::AbstractDeviceCommandFactory>> m_factories;
};
