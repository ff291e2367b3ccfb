#include "testrepository.h"

#include <QMetaType>

#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/eqtypes.h"

namespace {

Pxa::TreeItemDescription *container(Pxa::PresetDescription &d, const QString &tag)
{
    return d.addItemDescription(tag, tag, QMetaType::Void);
}

void addEqBand(Pxa::PresetDescription &d)
{
    container(d, "eq");
    auto *type = d.addItemDescription("Type", "eqtype", Pxa::TreeItemDescription::EnumType);
    type->setValueList(eqTypeNames());
    type->setDefaultValue(QStringLiteral("Bell"));
    auto *frequency = d.addItemDescription("Frequency", "frequency", QMetaType::Double);
    frequency->minimum = 20;
    frequency->maximum = 24000;
    frequency->setTransformFactor(2);
    frequency->setDefaultValue(1000.0);
    auto *quality = d.addItemDescription("Quality", "quality", QMetaType::Double);
    quality->minimum = 0.1;
    quality->maximum = 100;
    quality->setTransformFactor(400);
    quality->setDefaultValue(0.7);
    d.addItemDescription("Active", "active", QMetaType::Bool);
    for (const char *tag : {"eqtype", "frequency", "quality", "gain", "active"})
        d.connectChild("eq", tag, 1, 1);
}

void addGain(Pxa::PresetDescription &d)
{
    auto *gain = d.addItemDescription("Gain", "gain", QMetaType::Double);
    gain->minimum = -80;
    gain->maximum = 20;
    gain->setTransformFactor(10);
    gain->setTransformOffset(800);
}

void addName(Pxa::PresetDescription &d)
{
    auto *name = d.addItemDescription("Name", "name", QMetaType::QString);
    name->maximum = 22;
    name->setDefaultValue(QStringLiteral("Preset"));
}

} // namespace

TestRepository::TestRepository()
    : m_amp(std::make_unique<Pxa::PresetDescription>())
    , m_tiny(std::make_unique<Pxa::PresetDescription>())
{
    Pxa::PresetDescription &amp = *m_amp;
    amp.setName("amp");
    amp.setRootTag("configuration");
    amp.setHasRoutingMatrix(true);
    container(amp, "configuration");
    container(amp, "device");
    container(amp, "input");
    container(amp, "output");
    addName(amp);
    auto *rate = amp.addItemDescription("Sample rate", "samplerate", QMetaType::QString);
    rate->setValueList({"44100", "48000", "96000"}, {{"48k", 1}});
    rate->setDefaultValue(QStringLiteral("48000"));
    addGain(amp);
    amp.addItemDescription("Mute", "mute", QMetaType::Bool);
    amp.addItemDescription("Colour", "colour", QMetaType::QColor);
    amp.addItemDescription("Taps", "fir", Pxa::floatVectorTypeId());
    addEqBand(amp);
    amp.connectChild("configuration", "device", 1, 1);
    amp.connectChild("device", "name", 1, 1);
    amp.connectChild("device", "samplerate", 1, 1);
    amp.connectChild("device", "input", 1, 4);
    amp.connectChild("device", "output", 1, 4);
    amp.connectChild("input", "gain", 1, 1);
    amp.connectChild("input", "mute", 1, 1);
    amp.connectChild("input", "eq", 0, 10);
    amp.connectChild("output", "gain", 1, 1);
    amp.connectChild("output", "colour", 1, 1);
    amp.connectChild("output", "fir", 1, 1);
    amp.connectChild("output", "eq", 2, 10);

    Pxa::PresetDescription &tiny = *m_tiny;
    tiny.setName("tiny");
    tiny.setRootTag("configuration");
    tiny.setHasRoutingMatrix(false);
    container(tiny, "configuration");
    container(tiny, "device");
    container(tiny, "input");
    addName(tiny);
    addGain(tiny);
    tiny.connectChild("configuration", "device", 1, 1);
    tiny.connectChild("device", "name", 1, 1);
    tiny.connectChild("device", "input", 1, 1);
    tiny.connectChild("input", "gain", 1, 1);
}

TestRepository::~TestRepository() = default;

Pxa::PresetDescription *TestRepository::presetDescriptionForPti(int presetTypeId) const
{
    switch (presetTypeId) {
    case AmpPti:
        return m_amp.get();
    case TinyPti:
        return m_tiny.get();
    default:
        return nullptr;
    }
}
