#pragma once

// What the tests of the designer's configuration pages share: a working
// project with its PresetManager whose signal-flow simulation is a fake the
// test completes and invalidates curves of, and the working preset chosen as
// row 0 of the project's preset list.

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxl/db/dbmanager.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/fakecurvesimulation.h"

struct DesignerPageRig
{
    // deviceTypeId 0 keeps the new project's device type; a presetTypeId
    // other than 0 makes the working preset a default preset of that type
    // (the project's other rows keep theirs).
    explicit DesignerPageRig(int deviceTypeId = 0, int presetTypeId = 0)
    {
        registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
        database = Pxl::DbManager::createWorkingProject(registry.get(), nullptr,
                                                        folder.filePath(QStringLiteral("work/project")));
        manager = std::make_unique<PresetManager>(
            registry.get(), database.get(), &vendors, 16, nullptr,
            [this](Pxa::DPreset *preset, Pxl::MeasurementListModel *, QObject *parent) {
                simulation = new FakeCurveSimulation(parent);
                simulation->preset = preset;
                return simulation;
            });
        if (deviceTypeId != 0)
            manager->switchDeviceType(deviceTypeId);
        manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 0));
        if (presetTypeId != 0) {
            std::unique_ptr<Pxa::DPreset> preset(registry->createPreset(presetTypeId));
            manager->workingPreset()->copyFrom(*preset, true);
        }
    }

    Pxa::DPreset *preset() const { return manager->workingPreset(); }

    QTemporaryDir folder;
    Pxl::VendorNameMap vendors{{1, QStringLiteral("Kelvorn")}};
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::DbManager> database;
    FakeCurveSimulation *simulation = nullptr;
    std::unique_ptr<PresetManager> manager;
};
