/*
 * Presents the presets stored in one project database as a facade. makeDddFileFacade checks the
 * database before it builds the facade; the constructor then reads the preset list once and gives
 * the model a store that shares ownership of the database. Vendor and file name are asked of the
 * database at each call.
 */
#include "pxl/definitions/dsdddfacadedddfile.h"

#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/upload/xoverpresethelpers.h"
#include "pxl/libraries/xoverpresetlistmodel.h"

namespace Pxl {

namespace {

constexpr int DddFacadeDeviceType = 176;

} // namespace

DsdDddFacadeDddFile::DsdDddFacadeDddFile(std::shared_ptr<DbManager> database, SpeakerLibrary *library,
                                         QObject *parent)
    : DsdDddFacade(parent), m_database(std::move(database)), m_library(library),
      m_model(new XoverPresetListModel(this))
{
    if (PresetListSqlModel *presets = m_database->presetModel())
        m_model->setXoverPresetInfoList(xoverPresetInfoListFromModel(*presets));
    // The store pointer gets a deleter that deletes nothing. Its captured copy of keep holds the
    // database alive for as long as someone holds the store, even past the end of this facade.
    std::shared_ptr<DbManager> keep = m_database;
    m_model->setPresetStore(QSharedPointer<AbstractPresetDb>(keep.get(), [keep](AbstractPresetDb *) {}));
}

DsdDddFacadeDddFile::~DsdDddFacadeDddFile() = default;

Pxa::VendorId DsdDddFacadeDddFile::vendorId() const
{
    const ProjectSettings *settings = m_database->projectSettings();
    if (!settings)
        return Pxa::VendorId();
    bool ok = false;
    const int vendor = settings->value(QStringLiteral("vendor_id")).toInt(&ok);
    // The range is tested before the cast to quint8, which would otherwise wrap: 260 would come
    // out as vendor 4.
    return ok && vendor >= 0 && vendor <= 255 ? Pxa::VendorId(quint8(vendor)) : Pxa::VendorId();
}

QString DsdDddFacadeDddFile::fileName() const
{
    return m_database->modelName();
}

QSharedPointer<DsdDddFacadeDddFile> makeDddFileFacade(std::unique_ptr<DbManager> database, SpeakerLibrary *library)
{
    if (!database || !database->hasProjectSettings() || database->deviceTypeId() != DddFacadeDeviceType)
        return {};
    return QSharedPointer<DsdDddFacadeDddFile>::create(std::shared_ptr<DbManager>(std::move(database)), library);
}

SpeakerLibrary *DsdDddFacadeDddFile::presetLibrary() const
{
    return m_library.data();
}

} // namespace Pxl
