#include "pxl/deviceinfo/inputsourcenames.h"

#include <QCoreApplication>

#include "pxa/deviceinterface/device.h"
#include "pxa/identity/devicedata.h"
#include "pxa/tables/globaltables.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/deviceinfo/devicedataelements.h"
#include "pxl/registry/devicecapabilities.h"

namespace Pxl {

namespace {

const char *const kContext = "Pxl::InputSourceNames";

QString tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

bool inputsourcenamesBitSet(quint32 word, int bit)
{
    return (word >> bit) & 1u;
}

// The inputs that the hardware options of a type-273 device give.
QVector<int> hardwareOptionInputTypes(quint32 options)
{
    QVector<int> types;
    if (inputsourcenamesBitSet(options, 0))
        types << 3;
    if (inputsourcenamesBitSet(options, 6))
        types << 4 << 5;
    if (inputsourcenamesBitSet(options, 1))
        types << 7 << 8 << 9;
    if (inputsourcenamesBitSet(options, 2))
        types << 10 << 11 << 14;
    return types;
}

} // namespace

QString inputTypeName(int inputTypeId, const Pxa::DeviceData &data)
{
    if (inputTypeId == 3 && !inputsourcenamesBitSet(data.hardwareOptions(), 6))
        return QStringLiteral("Analog");
    const QMap<int, QString> &names = Pxa::userInputNames();
    const auto it = names.constFind(inputTypeId);
    if (it != names.constEnd())
        return it.value();
    return QStringLiteral("? (%1)").arg(inputTypeId);
}

QString inputSourceName(quint8 kind)
{
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("Pxl::InputSourceNames", "Off"),
        QT_TRANSLATE_NOOP("Pxl::InputSourceNames", "Analog"),
        QT_TRANSLATE_NOOP("Pxl::InputSourceNames", "AES"),
        QT_TRANSLATE_NOOP("Pxl::InputSourceNames", "Dante"),
    };
    return kind < 4 ? tr(names[kind]) : QStringLiteral("?");
}

QVector<int> availableInputTypes(const Pxa::DeviceData &data)
{
    const int type = data.deviceTypeId();
    const quint32 options = data.hardwareOptions();
    switch (type) {
    case 64:
        return {3, 4, 5, 10, 11, 14, 12, 13, 15, 16};
    case 134:
    case 176:
        return {0};
    case 273:
        return hardwareOptionInputTypes(options);
    default:
        break;
    }
    QVector<int> types{0, 1, 2};
    if (inputsourcenamesBitSet(options, 3)) {
        if (inputsourcenamesBitSet(options, 0))
            types << 3 << 4 << 5;
        else
            types << 6;
        if (inputsourcenamesBitSet(options, 1))
            types << 7 << 8 << 9;
        if (inputsourcenamesBitSet(options, 2))
            types << 10 << 11 << 14;
    }
    return types;
}

QList<int> inputSources(const Pxa::DeviceData &data)
{
    if (deviceKindCode(data) != 0) {
        const QVector<int> types = availableInputTypes(data);
        return QList<int>(types.cbegin(), types.cend());
    }
    QList<int> kinds;
    if (!isZorFamilyType(data.deviceTypeId()))
        return kinds;
    const quint32 options = data.hardwareOptions();
    kinds << 1;
    if (inputsourcenamesBitSet(options, 1))
        kinds << 2;
    if (inputsourcenamesBitSet(options, 2))
        kinds << 3;
    return kinds;
}

QStringList inputSourceNames(const Pxa::DeviceData &data)
{
    QStringList names;
    if (deviceKindCode(data) == 0) {
        for (int kind : inputSources(data))
            names << inputSourceName(quint8(kind));
        return names;
    }
    for (int type : hardwareOptionInputTypes(data.hardwareOptions()))
        names << inputTypeName(type, data);
    return names;
}

QString deviceInputText(const Pxa::Device *device)
{
    if (!device)
        return QStringLiteral("...");
    const Pxa::DeviceData data = device->deviceData();
    const QVector<QByteArray> elements = device->deviceDataExtensions();
    switch (deviceKindCode(data)) {
    case 0:
        return inputSourceName(currentInputSourceKind(elements));
    case 1: {
        const QVector<int> used = inputTypesOfUsedSlots(elements);
        if (used.isEmpty())
            return tr("NOT SET");
        if (used.size() == 1)
            return inputTypeName(used.first(), data);
        return tr("Automatic");
    }
    default:
        return tr("Multi Channel");
    }
}

int combinedUserInputId(int inputTypeId, int kind)
{
    // Rows: the device-setting ids; columns: source kinds 1 (Analog), 2 (AES), 3 (Dante).
    static const int table[][4] = {
        {0, 3, 7, 10}, {1, 4, 8, 11}, {2, 5, 9, 14}, {17, 20, 23, 12}, {18, 21, 24, 13}, {19, 22, 25, 15},
    };
    for (const auto &row : table) {
        if (row[0] != inputTypeId)
            continue;
        if (kind >= 1 && kind <= 3)
            return row[kind];
        qCWarning(lcDeviceInfo) << "Unsupported userinput" << kind;
        return 16;
    }
    return inputTypeId;
}

int inputClassForInputType(int inputTypeCode)
{
    if ((inputTypeCode >= 3 && inputTypeCode <= 6) || (inputTypeCode >= 20 && inputTypeCode <= 22))
        return AnalogInput;
    if ((inputTypeCode >= 7 && inputTypeCode <= 15) || (inputTypeCode >= 23 && inputTypeCode <= 25))
        return DigitalInput;
    return UndeterminedInput;
}

} // namespace Pxl
