#pragma once

#include <QList>
#include <memory>

#include "common/plots/eqmodelrowfilter.h"
#include "common/models/eqtablemodel.h"
#include "pxa/dsp/biquadparam.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "support/presetfixture.h"
#include "support/treetesthelpers.h"

// One band as the fixture writes it into the preset.
struct EqBandValues
{
    int type;
    double frequency;
    double gain;
    double q;
    bool on;
};

// A preset of the small test schema whose first output holds the given EQ
// bands, and the EQ table model over that output.
struct EqFixture
{
    explicit EqFixture(const QList<EqBandValues> &bands)
    {
        buildPresetSchema(description);
        preset = std::make_unique<Pxa::DPreset>(&description);
        preset->setChildCount(A("/device/output[0]"), QStringLiteral("eq"), bands.size());
        for (int i = 0; i < bands.size(); ++i) {
            const EqBandValues &b = bands[i];
            preset->setValue(band(i, "eqtype"), b.type);
            preset->setValue(band(i, "frequency"), b.frequency);
            preset->setValue(band(i, "gain"), b.gain);
            preset->setValue(band(i, "quality"), b.q);
            preset->setValue(band(i, "active"), b.on);
        }
        model = std::make_unique<EqTableModel>();
        model->setPreset(preset.get(), A("/device/output[0]"));
    }

    static Pxa::TIAddr band(int row, const char *tag)
    {
        return A("/device/output[0]").child(QStringLiteral("eq"), row).child(QString::fromLatin1(tag));
    }
    QVariant stored(int row, const char *tag) const { return preset->value(band(row, tag)); }

    Pxa::PresetDescription description;
    std::unique_ptr<Pxa::DPreset> preset;
    std::unique_ptr<EqTableModel> model;
};
