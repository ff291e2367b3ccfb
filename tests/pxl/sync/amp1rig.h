#pragma once

#include <QDir>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/sync/syncmanageramp.h"
#include "pxl/userpresets/pup.h"

#include "support/devicedatafixture.h"
#include "support/presetlistrig.h"

// The presets of a first-generation amplifier, from the embedded configuration.
struct Amp1Presets
{
    static constexpr quint16 DeviceType = 128;

    Pxl::DCRUniversal registry{Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax"))};

    std::unique_ptr<Pxa::DPreset> make(int presetTypeId) const
    {
        return std::unique_ptr<Pxa::DPreset>(registry.createPreset(presetTypeId));
    }
    // A stored preset of the device, with a name.
    std::unique_ptr<Pxa::DPreset> base(const QString &name) const
    {
        std::unique_ptr<Pxa::DPreset> preset = make(6500);
        preset->setValue(Pxa::TIAddr{"device", "name"}, name);
        return preset;
    }
    // A user preset laid over the base preset stored at slot baseIndex.
    std::unique_ptr<Pxa::DPreset> user(const Pxa::DPreset &basePreset, int baseIndex, const QString &name) const
    {
        std::unique_ptr<Pxa::DPreset> preset = make(6501);
        Pxl::Pup::adaptUserPresetToBasePreset(*preset, basePreset);
        Pxl::Pup::setBasePreset(*preset, basePreset.value(Pxa::TIAddr{"device", "name"}).toString(), baseIndex);
        preset->setValue(Pxa::TIAddr{"device", "name"}, name);
        return preset;
    }
    QByteArray image(const Pxa::DPreset &preset) const { return registry.binaryConverter()->binaryFromPreset(preset); }
};

// A first-generation amplifier over a communicator without wire, with its
// preset-list syncer, a live preset model and the sync manager of both. The
// test answers the device's commands by hand.
struct Amp1Rig : PresetListRig
{
    explicit Amp1Rig(const Amp1Presets &presets, const QVector<QByteArray> &elements = {})
        : presets(presets)
    {
        device.init(::device(Amp1Presets::DeviceType, "1.0.4.0"), presets.registry.binaryConverter(),
                    presets.registry.presetPreprocessorForDeviceType(Amp1Presets::DeviceType), 1, elements, syncer);
        live = presets.make(6501);
        manager = std::make_unique<Pxl::SyncManagerAmp>(live.get(), &device);
    }
    ~Amp1Rig() { manager.reset(); }

    // The device reports what it runs and on which base.
    void setActive(const Index &idx, const Index &base, bool dirty = false)
    {
        syncer->setActivePresetReferences(idx, base, dirty);
    }
    // Answers the running-preset read and then the base-preset read.
    void answerReads(const QByteArray &running, const QByteArray &base)
    {
        answer(QStringLiteral("read"), QByteArray(), running);
        answer(QStringLiteral("read"), QByteArray(), base);
    }

    // Answers the last device-data read with the data of one component, as the
    // device with this rig's unique id.
    void answerDeviceData(const Pxa::DeviceData &data)
    {
        settle();
        const Pxa::DeviceCommand read = last(QStringLiteral("type2"));
        auto header = QSharedPointer<Pxa::BasicHeader>::create();
        header->setSeqNumber(static_cast<quint16>(read.seqNumber()));
        header->setFlag(Pxa::BasicHeader::RES);
        header->setUniqueId(device.uniqueId());
        header->appendPayload(QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
        emit comm.receivedResponse(read, header, QByteArray());
        settle();
    }

    const Amp1Presets &presets;
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<Pxl::SyncManagerAmp> manager;
};
