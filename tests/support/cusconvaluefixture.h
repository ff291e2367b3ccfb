#pragma once

#include <QMetaType>
#include <QScopedPointer>

#include "pxa/cuscon/cusconvaluecodec.h"
#include "pxa/tree/eqband.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitemdescription.h"

// The items the custom-controller values and hardware inputs take their
// binary form from, with the factors of the base configuration.
inline Pxa::PresetDescription *cusConValueDescription()
{
    auto *d = new Pxa::PresetDescription;
    auto add = [d](const char *tag, int type, double factor, double offset) {
        Pxa::TreeItemDescription *item = d->addItemDescription(QLatin1String(tag), QLatin1String(tag), type);
        item->setTransformFactor(factor);
        item->setTransformOffset(offset);
        return item;
    };
    add("gain", QMetaType::Double, 10, 800);
    add("delay192", QMetaType::Int, 1, 0);
    add("frequency", QMetaType::Double, 1, 0);
    add("quality", QMetaType::Double, 1000, 0);
    add("eqtype", Pxa::TreeItemDescription::EnumType, 1, 0)
        ->setValueList({"peak", "lowshelf", "highshelf", "lowpass", "highpass", "allpass", "notch", "bandpass",
                        "lp1", "hp1", "ap1"});
    add("aes-gain", QMetaType::Double, 10, 1200);
    add("ultimo-gain", QMetaType::Double, 10, 1200);
    add("analog-gain", QMetaType::Double, 10, 600);
    add("fallback-threshold", QMetaType::Double, 10, 10000);
    return d;
}

// A repository that knows only the custom-controller value type, with the
// description above (or the one it is given, which it then owns).
class CusConValueRepo : public Pxa::DeviceConfigRepo
{
public:
    explicit CusConValueRepo(Pxa::PresetDescription *d = cusConValueDescription()) : m_description(d) {}
    Pxa::PresetDescription *presetDescriptionForPti(int pti) const override
    {
        return pti == Pxa::CusConValueCodec::ValuePresetTypeId ? m_description.data() : nullptr;
    }
    Pxa::BinaryMapperBase *binaryMapperForPti(int) const override { return nullptr; }
    Pxa::AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int) const override { return nullptr; }

private:
    QScopedPointer<Pxa::PresetDescription> m_description;
};

inline Pxa::EqBand eqBand(double frequency, int type, double quality, double gain, bool active)
{
    Pxa::EqBand b;
    b.frequency = frequency;
    b.eqType = type;
    b.quality = quality;
    b.gain = gain;
    b.active = active;
    return b;
}
