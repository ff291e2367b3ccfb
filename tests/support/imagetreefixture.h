#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QStringList>
#include <memory>

#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/eqtypes.h"

// Item descriptions of the shared records with the base configuration's
// binary forms: "eq", "filter", the limiters and the band limiters.
struct ImageTreeFixture
{
    QMap<QString, QSharedPointer<Pxa::TreeItemDescription>> d;

    Pxa::TreeItemDescription *add(const QString &tag, int type, double factor = 1, double offset = 0)
    {
        auto desc = QSharedPointer<Pxa::TreeItemDescription>::create(tag.toUpper(), tag, type);
        desc->setTransformFactor(factor);
        desc->setTransformOffset(offset);
        d.insert(tag, desc);
        return desc.data();
    }
    Pxa::TreeItemDescription *operator[](const QString &tag) const { return d.value(tag).data(); }

    ImageTreeFixture()
    {
        auto *eq = add("eq", QMetaType::Void);
        auto *filter = add("filter", QMetaType::Void);
        auto *eqtype = add("eqtype", Pxa::TreeItemDescription::EnumType);
        eqtype->setValueList(eqTypeNames());
        eqtype->setDefaultValue(QString("Bell"));
        auto *gain = add("gain", QMetaType::Double, 10, 800);
        gain->minimum = -80;
        gain->maximum = 20;
        gain->setDefaultValue(0.0);
        auto *frequency = add("frequency", QMetaType::Double, 2, 0);
        frequency->minimum = 20;
        frequency->maximum = 24000;
        frequency->setDefaultValue(1000.0);
        auto *quality = add("quality", QMetaType::Double, 400, 0);
        quality->minimum = 0.1;
        quality->maximum = 1000;
        quality->setDefaultValue(0.7);
        auto *active = add("active", QMetaType::Bool);
        active->setDefaultValue(false);
        auto *special = add("is-special", QMetaType::Bool);
        special->setDefaultValue(false);
        auto *filtertype = add("filtertype", Pxa::TreeItemDescription::EnumType);
        filtertype->setValueList({"Low Pass", "High Pass"});
        auto *characteristic = add("characteristic", Pxa::TreeItemDescription::EnumType);
        characteristic->setValueList({"Critical", "Bessel", "Butterworth", "Linkwitz-Riley"});
        auto *order = add("order", QMetaType::Int);
        QStringList orders;
        for (int i = 1; i <= 16; ++i)
            orders << QString::number(i);
        order->setValueList(orders);
        order->setDefaultValue(QString("2"));
        auto *maxOrder = add("max-order", QMetaType::Int);
        maxOrder->setValueList({"2", "4", "6", "8", "10"});
        maxOrder->setDefaultValue(QString("4"));
        auto *attack = add("attack-rate", QMetaType::Double);
        attack->maximum = 65535;
        auto *release = add("release-rate", QMetaType::Double, 100, 0);
        release->minimum = 0.01;
        release->maximum = 655;
        release->setDefaultValue(1.0);
        auto *threshold = add("powerthreshold", QMetaType::Double);
        threshold->minimum = 1;
        threshold->maximum = 65000;
        threshold->setDefaultValue(100.0);
        auto *timeconstant = add("timeconstant", QMetaType::Int);
        timeconstant->minimum = 1;
        timeconstant->maximum = 65000;
        timeconstant->setDefaultValue(1);
        auto *lookahead = add("lookahead", QMetaType::Bool);
        lookahead->setDefaultValue(false);
        auto *unknown = add("comment", QMetaType::QString);
        Q_UNUSED(unknown);

        for (auto *c : {eqtype, gain, frequency, quality, active, special})
            eq->addChildSpec(c, 1, 1);
        for (auto *c : {filtertype, characteristic, order, frequency, active, special, maxOrder})
            filter->addChildSpec(c, 1, 1);

        auto *peak = add("peaklimiter", QMetaType::Void);
        auto *rms = add("rmslimiter", QMetaType::Void);
        auto *bandPeak = add("band-peaklimiter", QMetaType::Void);
        auto *bandRms = add("band-rmslimiter", QMetaType::Void);
        for (auto *c : {attack, release, threshold, active, lookahead})
            peak->addChildSpec(c, 1, 1);
        for (auto *c : {timeconstant, release, threshold, active})
            rms->addChildSpec(c, 1, 1);
        for (auto *c : {attack, release, threshold, active, lookahead})
            bandPeak->addChildSpec(c, 1, 1);
        bandPeak->addChildSpec(eq, 0, 4);
        for (auto *c : {timeconstant, release, threshold, active})
            bandRms->addChildSpec(c, 1, 1);
        bandRms->addChildSpec(eq, 0, 4);

        auto *output = add("output", QMetaType::Void);
        output->addChildSpec(eq, 0, 3);
        output->addChildSpec(filter, 0, 3);
        output->addChildSpec(unknown, 0, 1);
    }

    std::unique_ptr<Pxa::TreeItem> make(const QString &tag) const
    {
        return std::make_unique<Pxa::TreeItem>(operator[](tag), true, nullptr);
    }
};
