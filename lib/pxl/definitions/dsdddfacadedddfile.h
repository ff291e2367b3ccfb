#pragma once

#include <QPointer>
#include <QSharedPointer>

#include <memory>

#include "pxl/definitions/dsdddfacade.h"

namespace Pxl {

class DbManager;

// The crossover presets of a device-definition file (a read-only project
// database of a second-generation amplifier), resolved against the installed
// speaker library.
class DsdDddFacadeDddFile : public DsdDddFacade
{
    Q_OBJECT
public:
    // The library is not owned and may be null.
    DsdDddFacadeDddFile(std::shared_ptr<DbManager> database, SpeakerLibrary *library, QObject *parent = nullptr);
    ~DsdDddFacadeDddFile() override;

    Kind kind() const override { return DddFile; }
    // "vendor_id" of the project settings; 255 without them.
    Pxa::VendorId vendorId() const override;
    // The model name of the project settings.
    QString fileName() const override;
    XoverPresetListModel *xoverPresetListModel() const override { return m_model; }
    SpeakerLibrary *presetLibrary() const override;
    DbManager *database() const { return m_database.get(); }

private:
    std::shared_ptr<DbManager> m_database;
    QPointer<SpeakerLibrary> m_library;
    XoverPresetListModel *m_model;
};

// The facade over an opened device-definition database of device type 176;
// null (and the database released) for any other type or a database without
// project settings. Duplicate presets throw Pxa::DuplicateInfoException.
QSharedPointer<DsdDddFacadeDddFile> makeDddFileFacade(std::unique_ptr<DbManager> database, SpeakerLibrary *library);

} // namespace Pxl
