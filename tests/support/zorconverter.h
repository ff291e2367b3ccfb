/*
 * Turns preset names into binary images and back. The class is itself the repo its converter
 * consults, supplying description, mapper and preprocessor; imageNamed and nameIn are the two
 * directions of that round trip.
 */
#pragma once

#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/converter/presetimagemappers.h"
#include "pxa/image/trivialpresetpreprocessor.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/treeitem.h"

#include "support/zorbinpresets.h"

// A binary converter over the shipped descriptions of preset type 6500, and
// the images of named presets of that type.
class ZorConverter : public Pxa::DeviceConfigRepo
{
public:
    // Members initialise in declaration order, so the converter receives this before m_d and
    // m_trivial exist; its constructor must not call back into the repo.
    ZorConverter() : converter(this) {}

    Pxa::PresetDescription *presetDescriptionForPti(int pti) const override
    {
        // Types other than 6500 get null, which binaryMapperForPti passes on as the description.
        return pti == 6500 ? &m_d.zor6500 : nullptr;
    }
    Pxa::BinaryMapperBase *binaryMapperForPti(int pti) const override
    {
        return Pxa::createPresetImageMapper(pti, presetDescriptionForPti(pti));
    }
    Pxa::AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int) const override
    {
        return const_cast<Pxa::TrivialPresetPreprocessor *>(&m_trivial);
    }

    QByteArray imageNamed(const QString &name) const
    {
        Pxa::DPreset preset(&m_d.zor6500);
        preset.setPresetTypeId(6500);
        preset.deviceItem()->child("xover-type")->setBinaryValue(4);
        preset.deviceItem()->child("name")->setValue(name);
        return converter.binaryFromPreset(preset);
    }

    QString nameIn(const QByteArray &image) const
    {
        // The caller owns the decoded preset; the image must decode to one, since it is used at
        // once.
        std::unique_ptr<Pxa::DPreset> preset(converter.presetFromBinary(image));
        return preset->deviceItem()->childValue("name").toString();
    }

    Pxa::BinaryConverter converter;

private:
    // Mutable because const methods hand out non-const pointers to it.
    mutable ZorBinDescriptions m_d;
    Pxa::TrivialPresetPreprocessor m_trivial;
};
