#pragma once

// What the designer project model tests share: a registry, a working project
// in a temporary folder and a FIR source that completes when the test says so.

#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "pxa/dsp/firfilter.h"
#include "pxl/core/firsource.h"
#include "pxl/db/dbmanager.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/registry/dcruniversal.h"

// FIR computations of the working preset as the test drives them: incomplete
// until finish() is called, with the FIR of each output set by the test.
// It declares no signals of its own and so needs no meta object.
class DesignerFakeFirSource : public Pxl::FirSource
{
public:
    using Pxl::FirSource::FirSource;

    bool allFirsComplete() const override { return complete; }
    const Pxa::FirFilter *outputFir(int output) const override
    {
        const auto it = firs.find(output);
        return it == firs.end() ? nullptr : it->second.get();
    }
    void setFir(int output, const arma::fvec &taps)
    {
        firs[output] = Pxa::makeFirFilter(taps, Pxa::SpectrumGrid::standard(), true);
    }
    void finish()
    {
        complete = true;
        emit allFirsCompleted();
    }

    bool complete = true;
    std::map<int, Pxa::FirFilterPtr> firs;
};

// A working project with its PresetManager over a fake FIR source.
struct DesignerRig
{
    explicit DesignerRig(int flashMbit = 16)
    {
        registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
        database = Pxl::DbManager::createWorkingProject(registry.get(), nullptr,
                                                        folder.filePath(QStringLiteral("work/project")));
        manager = std::make_unique<PresetManager>(
            registry.get(), database.get(), &vendors, flashMbit, nullptr,
            [this](Pxa::DPreset *, Pxl::MeasurementListModel *, QObject *parent) {
                firs = new DesignerFakeFirSource(parent);
                return firs;
            });
    }

    QTemporaryDir folder;
    Pxl::VendorNameMap vendors{{1, QStringLiteral("Kelvorn")}};
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::DbManager> database;
    DesignerFakeFirSource *firs = nullptr;
    std::unique_ptr<PresetManager> manager;
};
