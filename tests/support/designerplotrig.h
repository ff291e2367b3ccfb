#pragma once

// What the tests of the designer's plots share: a working project in a
// temporary folder (settings and extra measurements), a developer preset whose
// routing the test chooses through the input types, the signal-flow simulation
// over it, and the designer window's selected input as the test sets it.

#include <QTemporaryDir>

#include <memory>

#include "common/models/selectedinputsource.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/curves/signalflowsim.h"
#include "pxl/db/dbmanager.h"
#include "support/developerpresets.h"
#include "support/fakemeasurementlist.h"

// The input selected in the designer window; -1 for a page without one.
// It declares no signals of its own and so needs no meta object.
class TestSelectedInput : public SelectedInputSource
{
public:
    int currentlySelectedInput() const override { return input; }
    void select(int value)
    {
        input = value;
        emit currentlySelectedInputChanged(value);
    }
    int input = -1;
};

struct DesignerPlotRig
{
    // A preset of the type with one input per input type and one output per
    // output type (an output is fed by the inputs whose type family holds its
    // type), every FIR bypassed so that nothing waits for a design.
    explicit DesignerPlotRig(const QList<int> &inputTypes = {0, 1}, const QList<int> &outputTypes = {0, 0, 1, 1},
                             int presetType = 6500)
    {
        database = Pxl::DbManager::createWorkingProject(&presets.registry(), nullptr,
                                                        folder.filePath(QStringLiteral("work/project")));
        preset = presets.make(presetType);
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), inputTypes.size());
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), outputTypes.size());
        for (int i = 0; i < inputTypes.size(); ++i)
            preset->item(Pxa::TIAddr{"device", "input", i})->setChildValue("inputtype", inputTypes[i]);
        for (int o = 0; o < outputTypes.size(); ++o) {
            Pxa::TreeItem *output = preset->item(Pxa::TIAddr{"device", "output", o});
            output->setChildValue("inputtype", outputTypes[o]);
            output->child("crossover-fir")->setChildValue("active", false);
        }
        simulation = std::make_unique<Pxl::SignalFlowSim>(preset.get(), &measurements);
    }

    // Gives the input n active EQs; those from `firstRoom` on are room EQs.
    void addInputEqs(int input, int n, int firstRoom)
    {
        const Pxa::TIAddr channel{"device", "input", input};
        preset->setChildCount(channel, QStringLiteral("eq"), n);
        for (int i = 0; i < n; ++i) {
            Pxa::TreeItem *eq = preset->item(Pxa::TIAddr{"device", "input", input, "eq", i});
            eq->setChildValue("active", true);
            eq->setChildValue("eqtype", 4);
            eq->setChildValue("frequency", 200.0 * (i + 1) * (i + 1));
            eq->setChildValue("gain", 5.0 - 4.0 * i);
            eq->setChildValue("quality", 0.8 + i);
            if (eq->hasChild(QStringLiteral("is-special")))
                eq->setChildValue("is-special", i >= firstRoom);
        }
    }

    QTemporaryDir folder;
    DeveloperPresets presets;
    std::unique_ptr<Pxl::DbManager> database;
    std::unique_ptr<Pxa::DPreset> preset;
    FakeMeasurementList measurements;
    std::unique_ptr<Pxl::SignalFlowSim> simulation;
    TestSelectedInput selectedInput;
};
