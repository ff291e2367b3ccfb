#include "pxl/db/dbmanager.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "pxl/db/presetcontextdbman.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/db/projectsettings.h"

namespace Pxl {

DbManager::DbManager(const QSqlDatabase &database, const VendorNameMap *vendorNames, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_context(QSharedPointer<PresetContextDbMan>::create(vendorNames, this))
{
    m_settings = new ProjectSettings(m_database, this);
    m_measurements = new MeasurementListModel(QStringLiteral("measurements"), m_database, this);
    m_context->connectSettings(m_settings);
    m_characteristic = Pxa::AmplifierCharacteristic(deviceTypeId(), 0);
}

DbManager::~DbManager() = default;

int DbManager::deviceTypeId() const
{
    return m_settings ? m_settings->deviceTypeId() : 0;
}

void DbManager::applyDeviceConfiguration()
{
    const QJsonObject configuration =
        QJsonDocument::fromJson(m_settings->value(QStringLiteral("device_configuration")).toByteArray()).object();
    m_characteristic =
        Pxa::AmplifierCharacteristic(deviceTypeId(), configuration.value(QStringLiteral("bridging_mode")).toInt());
    m_context->notifyHardwareChanged();
}

} // namespace Pxl
