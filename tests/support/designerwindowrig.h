#pragma once

// The designer window over a working project in a temporary folder, with the
// project model and the real signal-flow simulation of its working preset,
// and the data folder (start-up marker, rescue points) in that folder too.
// A test that copies the working project file before its rig ends has what a
// killed run leaves on disk.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "designer/window/zordeveloperwindow.h"
#include "pxl/curves/signalflowsim.h"
#include "pxl/db/dbmanager.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/registry/dcruniversal.h"

struct DesignerWindowRig
{
    DesignerWindowRig() : DesignerWindowRig(QString()) {}

    // Over a copy of a working project file, as a start finds the one that a
    // killed run left behind.
    explicit DesignerWindowRig(const QString &workingProject)
    {
        if (!workingProject.isEmpty()) {
            QDir().mkpath(dataPath(QString()));
            QFile::copy(workingProject, dataPath(QStringLiteral("project")));
        }
        registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
        database = Pxl::DbManager::createWorkingProject(registry.get(), nullptr, dataPath(QStringLiteral("project")));
        manager = std::make_unique<PresetManager>(
            registry.get(), database.get(), &vendors, 16, nullptr,
            [](Pxa::DPreset *preset, Pxl::MeasurementListModel *measurements, QObject *parent) -> Pxl::FirSource * {
                return new Pxl::SignalFlowSim(preset, measurements, parent);
            });
    }

    ~DesignerWindowRig()
    {
        window.reset();
        manager.reset();
    }

    QString dataPath(const QString &name) const { return QDir(folder.path()).filePath(QStringLiteral("data/") + name); }
    QString filePath(const QString &name) const { return QDir(folder.path()).filePath(name); }

    ZorDeveloperWindow *open()
    {
        window = std::make_unique<ZorDeveloperWindow>(registry.get(), database.get(), manager.get(), nullptr, nullptr,
                                                      dataPath(QString()));
        return window.get();
    }

    QTemporaryDir folder;
    Pxl::VendorNameMap vendors{{1, QStringLiteral("Kelvorn")}};
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::DbManager> database;
    std::unique_ptr<PresetManager> manager;
    std::unique_ptr<ZorDeveloperWindow> window;
};
