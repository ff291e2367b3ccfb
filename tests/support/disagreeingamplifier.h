#pragma once

#include "pxa/link/basicheader.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxl/demodevices/amp2mockdevice.h"

// A demo second-generation amplifier of two DSP components that
// disagree about their user presets: a preset-list read goes to both
// components, and the second one reports its list without the last preset
// the first one lists. Everything else goes to one component and is answered
// like any demo amplifier, so the device is found, mapped and
// synchronised as usual.
class DisagreeingAmplifier : public Pxl::Amp2MockDevice
{
public:
    using Pxl::Amp2MockDevice::Amp2MockDevice;

    QList<Pxa::AbstractDeviceCommandFactory *> commandFactories() const override
    {
        return {&m_factory};
    }

    Answer handleMockCommand(const Pxa::DeviceCommand &command) override
    {
        Answer answer = Pxl::Amp2MockDevice::handleMockCommand(command);
        const auto *header = dynamic_cast<const Pxa::BasicHeader *>(command.header.data());
        if (!header || header->type() != 0x03 || !header->flag(Pxa::BasicHeader::REQ) || header->component() != 1)
            return answer;
        // The block: four bytes (flags, bank, active preset), the version
        // word when announced, then the records.
        QByteArray &block = answer.second;
        if (block.isEmpty())
            return answer;
        const quint8 flags = quint8(block.at(0));
        const int head = 4 + ((flags & 0x40) ? 4 : 0);
        const int record = (flags & 0x10) ? Pxa::PresetInfoList::ExtendedRecordSize
                                          : Pxa::PresetInfoList::BasicRecordSize;
        if (block.size() >= head + record)
            block.chop(record);
        return answer;
    }

private:
    // The demo amplifiers' command factory, except that the preset
    // list is read from two components.
    class ListPerComponentFactory : public Pxa::V2DeviceCommandFactory
    {
    public:
        ListPerComponentFactory()
            : Pxa::V2DeviceCommandFactory(Pxa::ConnectionInfo(), 1, 1)
        {
        }
        Commands retrieveDataBlock(int kind) override
        {
            if (kind != 8)
                return Pxa::V2DeviceCommandFactory::retrieveDataBlock(kind);
            setComponentCount(2);
            Commands commands = Pxa::V2DeviceCommandFactory::retrieveDataBlock(kind);
            setComponentCount(1);
            return commands;
        }
    };

    // Building a command takes the factory's next sequence number.
    mutable ListPerComponentFactory m_factory;
};
