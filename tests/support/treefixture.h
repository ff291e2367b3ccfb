#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QStringList>

#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/eqtypes.h"

// A small preset schema built by hand:
// configuration > device (1..1) > name (1..1), input (1..1), output (1..999)
// input > eq (0..20), coefficients (1..1), active (1..1)
// output > gain (1..1, tenths of a dB above -80 dB), eq (0..20)
// eq > eqtype (enum of 11, default Bell), frequency (1..1), active (1..1)
struct TreeFixture
{
    QMap<QString, QSharedPointer<Pxa::TreeItemDescription>> d;

    Pxa::TreeItemDescription *add(const QString &tag, int type)
    {
        auto desc = QSharedPointer<Pxa::TreeItemDescription>::create(tag.toUpper(), tag, type);
        d.insert(tag, desc);
        return desc.data();
    }
    const Pxa::TreeItemDescription *operator[](const QString &tag) const { return d.value(tag).data(); }

    TreeFixture()
    {
        auto *configuration = add("configuration", QMetaType::Void);
        auto *device = add("device", QMetaType::Void);
        auto *input = add("input", QMetaType::Void);
        auto *output = add("output", QMetaType::Void);
        auto *eq = add("eq", QMetaType::Void);
        auto *name = add("name", QMetaType::QString);
        name->maximum = 22;
        name->setDefaultValue(QString("Preset"));
        auto *gain = add("gain", QMetaType::Double);
        gain->minimum = -80;
        gain->maximum = 20;
        gain->setTransformFactor(10);
        gain->setTransformOffset(800);
        auto *eqtype = add("eqtype", Pxa::TreeItemDescription::EnumType);
        eqtype->setDefaultValue(QString("Bell"));
        eqtype->setValueList(eqTypeNames());
        auto *frequency = add("frequency", QMetaType::Double);
        frequency->minimum = 20;
        frequency->maximum = 24000;
        frequency->setDefaultValue(1000.0);
        auto *active = add("active", QMetaType::Bool);
        active->setDefaultValue(true);
        auto *coefficients = add("coefficients", Pxa::floatVectorTypeId());

        configuration->addChildSpec(device, 1, 1);
        device->addChildSpec(name, 1, 1);
        device->addChildSpec(input, 1, 1);
        device->addChildSpec(output, 1, 999);
        input->addChildSpec(eq, 0, 20);
        input->addChildSpec(coefficients, 1, 1);
        input->addChildSpec(active, 1, 1);
        output->addChildSpec(gain, 1, 1);
        output->addChildSpec(eq, 0, 20);
        eq->addChildSpec(eqtype, 1, 1);
        eq->addChildSpec(frequency, 1, 1);
        eq->addChildSpec(active, 1, 1);
    }
};
