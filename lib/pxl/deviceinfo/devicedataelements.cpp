#include "pxl/deviceinfo/devicedataelements.h"

#include <QtEndian>

#include <cstring>

#include "pxa/deviceinterface/device.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/modelrecords.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/registry/devicecapabilities.h"

namespace Pxl {

namespace {

constexpr int kSlotCount = 8;
constexpr int kSlotSize = 8;
constexpr int kSlotsAt = 2;
constexpr int kModelFlagAt = 28;
constexpr int kModelIdAt = 30;
constexpr int kModelNameAt = 32;
constexpr int kModelNameWidth = 18;

quint8 byteAt(const QByteArray &record, int offset)
{
    return quint8(record.at(offset));
}

QVector<QByteArray> elementsOf(const Pxa::Device *device)
{
    return device ? device->deviceDataExtensions() : QVector<QByteArray>();
}

} // namespace

int dataElementRecordSize(int type)
{
    switch (type) {
    case InputSourceRecord:
        return 4;
    case MasterGainRecord:
        return 6;
    case ModelInfoRecord:
        return Pxa::ModelInfoRecordSize;
    case NetworkAddressRecord:
        return 8;
    case InputSlotsRecord:
        return 2 + kSlotCount * kSlotSize;
    default:
        return 0;
    }
}

std::optional<QByteArray> dataElementRecord(const QVector<QByteArray> &elements, int component, int type)
{
    const QByteArray element = component >= 0 && component < elements.size() ? elements.at(component) : QByteArray();
    const qint64 size = element.size();
    const auto *data = reinterpret_cast<const quint8 *>(element.constData());

    const qint64 first = Pxa::findDataElementRecord(element, type);
    if (first < 0)
        return std::nullopt;
    const int firstLength = data[first + 1];
    if (firstLength < 1 || first + firstLength > size)
        return std::nullopt;

    return Pxa::mergedDataElementRecord(element, type, dataElementRecordSize(type));
}

quint8 currentInputSourceKind(const QVector<QByteArray> &elements)
{
    const std::optional<QByteArray> record = dataElementRecord(elements, 0, InputSourceRecord);
    return record ? byteAt(*record, 2) : 0;
}

quint8 currentInputSourceKind(const Pxa::Device *device)
{
    return currentInputSourceKind(elementsOf(device));
}

MasterGainExtension readMasterGainExtension(const Pxa::Device *device, const Pxa::PresetDescription *description)
{
    if (!device)
        return {};
    const std::optional<QByteArray> record = dataElementRecord(device->deviceDataExtensions(), 0, MasterGainRecord);
    if (!record) {
        qCWarning(lcDeviceInfo) << "Received no Master Gain Extension from device" << device->displayName()
                                << "Assuming defaults.";
        return {};
    }
    MasterGainExtension result;
    const quint16 raw = qFromLittleEndian<quint16>(record->constData() + 2);
    const Pxa::TreeItemDescription *gain =
        description ? description->itemDescription(QStringLiteral("gain")) : nullptr;
    if (gain)
        result.gain = gain->variantFromBinaryValue(raw).toDouble();
    result.flag = byteAt(*record, 4) & 0x01;
    return result;
}

ModelInfo deviceModelInfo(const Pxa::DeviceData &data, const QVector<QByteArray> &elements, int component)
{
    const std::optional<QByteArray> record = dataElementRecord(elements, component, ModelInfoRecord);
    ModelInfo info;
    if (!record)
        return info;
    if (isVendor4(data)) {
        const char *name = record->constData() + kModelNameAt;
        const void *nul = std::memchr(name, 0, kModelNameWidth);
        const int length = nul ? int(static_cast<const char *>(nul) - name) : kModelNameWidth;
        info.kind = ModelInfo::ModelName;
        info.name = QString::fromLatin1(name, length);
    } else if (byteAt(*record, kModelFlagAt) & 0x01) {
        info.kind = ModelInfo::ModelId;
        info.modelId = qFromLittleEndian<quint16>(record->constData() + kModelIdAt);
    }
    return info;
}

MacAddress deviceMacAddress(const Pxa::Device *device, int component)
{
    MacAddress address;
    const std::optional<QByteArray> record = dataElementRecord(elementsOf(device), component, NetworkAddressRecord);
    if (record) {
        address.bytes = record->mid(2, 6);
        address.present = true;
    }
    return address;
}

QVector<int> inputTypesOfUsedSlots(const QVector<QByteArray> &elements)
{
    QVector<int> types;
    const std::optional<QByteArray> record = dataElementRecord(elements, 0, InputSlotsRecord);
    if (!record)
        return types;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int at = kSlotsAt + slot * kSlotSize;
        if (byteAt(*record, at + 2) & 0x01)
            types << byteAt(*record, at + 4);
    }
    return types;
}

} // namespace Pxl
