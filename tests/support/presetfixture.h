#pragma once

#include <QMap>
#include <QSharedPointer>

#include "pxa/preset/presetcontext.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "support/eqtypes.h"

// A small preset schema:
// configuration > device (1..1) > name (1..1, text of at most 22), input (2..8), output (4..999)
// input > gain (1..1), eq (0..20); output > gain (1..1), level (1..1, int 0..10), eq (0..20)
// eq > eqtype (enum of 11), frequency, gain, quality, active (each 1..1)
inline void buildPresetSchema(Pxa::PresetDescription &d, bool withMatrix = true)
{
    d.setName("test");
    d.setRootTag("configuration");
    d.setHasRoutingMatrix(withMatrix);
    for (const char *tag : {"configuration", "device", "input", "output", "eq"})
        d.addItemDescription(QString(tag).toUpper(), tag, QMetaType::Void);
    auto *name = d.addItemDescription("Name", "name", QMetaType::QString);
    name->maximum = 22;
    auto *gain = d.addItemDescription("Gain", "gain", QMetaType::Double);
    gain->minimum = -80;
    gain->maximum = 20;
    gain->setTransformFactor(10);
    gain->setTransformOffset(800);
    auto *level = d.addItemDescription("Level", "level", QMetaType::Int);
    level->minimum = 0;
    level->maximum = 10;
    auto *eqtype = d.addItemDescription("EQ Type", "eqtype", Pxa::TreeItemDescription::EnumType);
    eqtype->setDefaultValue(QString("Bell"));
    eqtype->setValueList(eqTypeNames());
    auto *frequency = d.addItemDescription("Frequency", "frequency", QMetaType::Double);
    frequency->minimum = 20;
    frequency->maximum = 20000;
    frequency->setDefaultValue(1000.0);
    frequency->setTransformFactor(2);
    auto *quality = d.addItemDescription("Quality", "quality", QMetaType::Double);
    quality->minimum = 0.1;
    quality->maximum = 20;
    quality->setDefaultValue(1.0);
    quality->setTransformFactor(100);
    auto *active = d.addItemDescription("Active", "active", QMetaType::Bool);
    active->setDefaultValue(true);

    d.connectChild("configuration", "device", 1, 1);
    d.connectChild("device", "name", 1, 1);
    d.connectChild("device", "input", 2, 8);
    d.connectChild("device", "output", 4, 999);
    d.connectChild("input", "gain", 1, 1);
    d.connectChild("input", "eq", 0, 20);
    d.connectChild("output", "gain", 1, 1);
    d.connectChild("output", "level", 1, 1);
    d.connectChild("output", "eq", 0, 20);
    for (const char *tag : {"eqtype", "frequency", "gain", "quality", "active"})
        d.connectChild("eq", tag, 1, 1);
}

// A context with a fixed set of values under /context/<tag>.
class TestContext : public Pxa::PresetContext
{
public:
    QVariant value(const Pxa::TIAddr &address) const override { return values.value(address.lastTag()); }
    bool accepts(const Pxa::TIAddr &address) const override
    {
        return address.size() == 2 && values.contains(address.lastTag());
    }
    Pxa::DeviceIdentity deviceIdentity() const override { return identity; }

    void set(const QString &tag, const QVariant &v)
    {
        values.insert(tag, v);
        emit valueChanged(Pxa::TIAddr{"context", tag});
    }

    QMap<QString, QVariant> values;
    Pxa::DeviceIdentity identity;
};
