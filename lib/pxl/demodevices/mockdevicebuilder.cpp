/*
 * Assembles ready-to-use demo devices. The setters edit one device-data entry held by the builder;
 * build() then picks the device class by type id, while buildFromProject() fills the entry from a
 * project database and imports its presets. The entry has to be complete before a device is made,
 * because the device keeps a copy of its own. Each device then gets a unique id, a response delay
 * and a live preset before it is returned.
 */
#include "pxl/demodevices/mockdevicebuilder.h"

#include <QDebug>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QtEndian>

#include <cstring>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/bsamockdevice.h"
#include "pxl/demodevices/demodeviceerrors.h"
#include "pxl/demodevices/zormockdevice.h"

namespace Pxl {

namespace {

// These two types have device classes of their own in build(); any other goes to
// createZorDevice().
constexpr quint16 Amp2Type = 176;
constexpr quint16 BsaType = 273;
constexpr int ZorPresetType = 6500;

// Does nothing when the data has no first entry. The offset is not checked: offset plus 2 must
// stay within the entry, and for writeU32 offset plus 4.
void writeU16(Pxa::DeviceData &data, int offset, quint16 v)
{
    if (char *entry = data.mutableFirstEntry())
        qToLittleEndian<quint16>(v, entry + offset);
}

void writeU32(Pxa::DeviceData &data, int offset, quint32 v)
{
    if (char *entry = data.mutableFirstEntry())
        qToLittleEndian<quint32>(v, entry + offset);
}

// The comparison is case-sensitive, so the table must be spelt exactly as in the schema.
bool hasTable(const QSqlDatabase &database, const QString &table)
{
    return database.tables().contains(table);
}

// The one row of a table as a record; empty when the query fails or finds no row.
QSqlRecord singleRow(const QSqlDatabase &database, const QString &table)
{
    QSqlQuery query(database);
    // A table name cannot be bound as a query value, so it goes in as text; the callers here pass
    // fixed names. Rows after the first are ignored.
    if (!query.exec(QStringLiteral("SELECT * FROM %1;").arg(table)) || !query.next()) {
        qCWarning(lcDevices).noquote() << "Failed to execute query:" << query.lastQuery();
        return QSqlRecord();
    }
    return query.record();
}

} // namespace

MockDeviceBuilder::MockDeviceBuilder(DCRUniversal *registry)
    : m_registry(registry)
{
    // The zeroed entry must be there first, as the write helpers skip data without one.
    m_deviceData.append(QByteArray(Pxa::DeviceData::EntrySize, '\0'));
    writeU16(m_deviceData, 0, 132);
    writeU32(m_deviceData, 4, 0x00090A00);
    writeU16(m_deviceData, 8, 12345);
    char *entry = m_deviceData.mutableFirstEntry();
    entry[26] = char(255);
    entry[27] = char(1);
    m_deviceData.setName(QStringLiteral("Demo Device"));
    m_deviceData.setVendorId(Pxa::VendorId(1));
}

void MockDeviceBuilder::setDeviceTypeId(quint16 deviceTypeId)
{
    writeU16(m_deviceData, 0, deviceTypeId);
    // Written for every type, so that changing from one of the two special types to another resets
    // the field to 0.
    writeU16(m_deviceData, 12, deviceTypeId == Amp2Type || deviceTypeId == BsaType ? 1 : 0);
}

void MockDeviceBuilder::setFirmwareVersion(quint8 major, quint8 minor, quint8 patch, quint8 build)
{
    writeU32(m_deviceData, 4, (quint32(major) << 24) | (quint32(minor) << 16) | (quint32(patch) << 8) | build);
}

void MockDeviceBuilder::setName(const QString &name)
{
    m_deviceData.setName(name);
}

void MockDeviceBuilder::setVendorId(quint8 vendorId)
{
    m_deviceData.setVendorId(Pxa::VendorId(vendorId));
}

// The counter is shared by all builders and runs for the life of the program, so ids stay distinct
// between devices from different builders. The increment is a plain one, so calls belong on one
// thread.
quint32 MockDeviceBuilder::takeUniqueId()
{
    // 64 bits, so that the last id cannot wrap round to ids given out before.
    static quint64 next = FirstUniqueId;
    if (next > 0xFFFFFFFFull)
        throw DemoDeviceIdsExhausted();
    return quint32(next++);
}

std::unique_ptr<Pxa::MockDevice> MockDeviceBuilder::build()
{
    const int type = int(m_deviceData.deviceTypeId());
    if (type == Amp2Type) {
        const std::unique_ptr<Pxa::DPreset> preset = createDefaultAmp2GlobalPreset(*m_registry);
        // Set on a copy, so that the option does not stay in the builder for devices built later.
        Pxa::DeviceData data = m_deviceData;
        data.setHardwareOption(0, true);
        auto device = std::make_unique<Amp2MockDevice>(data, m_registry, takeUniqueId());
        device->setResponseDelay(ResponseDelayMs);
        // The device encodes the preset into an image of its own, so the local one may be freed on
        // return.
        device->setLivePreset(*preset);
        return device;
    }
    if (type == BsaType) {
        const std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
        auto device = std::make_unique<BsaMockDevice>(m_deviceData, m_registry, takeUniqueId());
        device->setResponseDelay(ResponseDelayMs);
        device->setLivePreset(*preset);
        device->applyExtensionRecords(QByteArray());
        return device;
    }
    return createZorDevice(type);
}

std::unique_ptr<ZorMockDevice> MockDeviceBuilder::createZorDevice(int deviceTypeId)
{
    const int presetType = presetTypeIdForDeviceType(deviceTypeId);
    // Tested before an id is taken, so an unknown type uses up none.
    if (presetType == 0 || !m_registry->presetDescriptionForPti(presetType))
        throw UnknownDemoDeviceType(deviceTypeId);
    const std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(presetType));
    auto device = std::make_unique<ZorMockDevice>(m_deviceData, m_registry, takeUniqueId());
    device->setResponseDelay(ResponseDelayMs);
    device->setLivePreset(*preset);
    return device;
}

// Works on the builder's own device data, so the project's name, type, version, vendor and options
// remain for later builds.
std::unique_ptr<ZorMockDevice> MockDeviceBuilder::buildFromProject(const QSqlDatabase &database)
{
    m_deviceData.setHardwareOption(3, true);
    const QSqlRecord demo = singleRow(database, QStringLiteral("demo_devices"));
    // When the row is missing, value() gives an invalid variant and toBool() false, so the three
    // options are switched off.
    m_deviceData.setHardwareOption(0, demo.value(QStringLiteral("has_analog2")).toBool());
    m_deviceData.setHardwareOption(1, demo.value(QStringLiteral("has_aes")).toBool());
    m_deviceData.setHardwareOption(2, demo.value(QStringLiteral("has_dante")).toBool());
    const QString name = demo.value(QStringLiteral("name")).toString();
    // A missing or unacceptable name leaves the one the builder already has.
    if (Pxa::DeviceData::nameState(name) == QValidator::Acceptable)
        m_deviceData.setName(name);

    const bool hasSettings = hasTable(database, QStringLiteral("project_settings"));
    const QSqlRecord settings = hasSettings ? singleRow(database, QStringLiteral("project_settings")) : QSqlRecord();
    const int type = hasSettings ? settings.value(QStringLiteral("device_type_id")).toInt() : 0;
    writeU16(m_deviceData, 0, quint16(type));
    // The three cases give 0x00670000 for type 154, 0x01000600 for the ZOR amp types and
    // 0x01000000 for the rest.
    if (type == 154)
        setFirmwareVersion(0, 103, 0, 0);
    else if (isZorAmpType(type))
        setFirmwareVersion(1, 0, 6, 0);
    else
        setFirmwareVersion(1, 0, 0, 0);
    bool vendorOk = false;
    const int vendor = settings.value(QStringLiteral("vendor_id")).toInt(&vendorOk);
    // The range is tested before the cast, which would turn 300 into 44. Missing, non-numeric or
    // out-of-range values become 255.
    setVendorId(hasSettings && vendorOk && vendor >= 0 && vendor <= 255 ? quint8(vendor) : 255);

    // Every project becomes a ZOR device; a type without a preset type of its
    // own runs the ZOR preset.
    const int presetType = presetTypeIdForDeviceType(type);
    std::unique_ptr<ZorMockDevice> device;
    // The same test as in createZorDevice(), made here so that a type it would refuse with an
    // exception takes the fallback instead.
    if (presetType != 0 && m_registry->presetDescriptionForPti(presetType)) {
        device = createZorDevice(type);
    } else {
        const std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(ZorPresetType));
        device = std::make_unique<ZorMockDevice>(m_deviceData, m_registry, takeUniqueId());
        device->setResponseDelay(ResponseDelayMs);
        device->setLivePreset(*preset);
    }

    int imported = 0;
    // When this table exists the presets table is not read at all, even if this one has no rows.
    if (hasTable(database, QStringLiteral("binary_presets"))) {
        const BinaryPresetListSqlModel binaries(database);
        for (int row = 0; row < binaries.rowCount(); ++row) {
            const QByteArray image = binaries.presetData(row);
            // Each image is tested on its own, so an unreadable one is left out and the import
            // goes on with the next row.
            try {
                device->binaryConverter->requireReadableImage(image);
            } catch (const Pxa::Exception &e) {
                qCWarning(lcDevices).noquote() << "Project file used for MockDevice" << database.databaseName()
                                               << "holds the binary preset" << binaries.presetName(row)
                                               << "that cannot be read:" << e.message() << "Left out.";
                continue;
            }
            // Only images the device accepted are counted, which decides about the recall below.
            imported += device->addPresetImage(image, false) ? 1 : 0;
        }
    } else {
        PresetListSqlModel presets(QStringLiteral("presets"), m_registry, {}, nullptr, database);
        presets.select();
        // Here a single invalid row drops the whole import, and the device is returned at once,
        // without the recall and the device-data submissions further down.
        if (!presets.allRowsValid()) {
            qCCritical(lcDevices).noquote() << "Project file used for MockDevice" << database.databaseName()
                                            << "contains broken presets. Ignoring.";
            return device;
        }
        for (int row = 0; row < presets.rowCount(); ++row) {
            // The copy belongs to this loop and is freed after each row.
            const std::unique_ptr<Pxa::DPreset> preset = presets.presetCopyAt(row, true);
            imported += device->addPreset(*preset) ? 1 : 0;
        }
    }
    // Index 0 is recalled only after a successful import; otherwise the device keeps the default
    // live preset it was given above.
    if (imported > 0)
        device->presetListSyncer->recallPreset(Pxa::PresetInfoList::Index(0, false, 0), 0);
    // A record of the same form as the model record below: kind 1, length 4, then two data bytes.
    device->createSubmitDeviceDataRequest(Pxa::DeviceData(), QByteArray("\x01\x04\x01\x00", 4), true, 255);
    if (hasSettings) {
        // The record is laid out in a plain buffer: writes into a detached
        // QByteArray leave GCC's overflow analysis a path into its shared
        // empty array.
        char model[50] = {};
        // Kind 4 and the length 50, followed by the name in bytes 2 to 25 and the model id in
        // bytes 26 and 27; the rest stays zero. applyModelRecord() reads the same offsets.
        model[0] = char(4);
        model[1] = char(sizeof model);
        // Cut after the conversion, so that the limit counts bytes. A name of 24 characters fills
        // its field without a closing zero, and a shorter one is padded by the zeroed buffer.
        const QByteArray modelName = settings.value(QStringLiteral("model_name")).toString().toLatin1().left(24);
        memcpy(model + 2, modelName.constData(), size_t(modelName.size()));
        bool idOk = false;
        const int modelId = settings.value(QStringLiteral("model_id")).toInt(&idOk);
        // A model id of 300 is stored as the bytes 2C 01; one that is missing or not a number
        // becomes 0xFFFF, which keeps it apart from a real id of 0.
        qToLittleEndian<quint16>(idOk ? quint16(modelId) : quint16(0xFFFF), model + 26);
        device->createSubmitDeviceDataRequest(Pxa::DeviceData(), QByteArray(model, int(sizeof model)), true, 255);
    }
    return device;
}

} // namespace Pxl
