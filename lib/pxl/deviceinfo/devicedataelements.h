#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace Pxa {
class Device;
class DeviceData;
class PresetDescription;
} // namespace Pxa

namespace Pxl {

// Readers of the typed records in a device's data elements (one byte array
// per component, element i for component i; a component past the end reads
// as an empty element). A record that is missing, or whose first occurrence
// runs past its element, counts as absent, and the reader answers its default.

enum DataElementRecordType {
    InputSourceRecord = 1,
    MasterGainRecord = 3,
    ModelInfoRecord = 4,
    NetworkAddressRecord = 6,
    InputSlotsRecord = 8,
};

// The bytes read of each record type.
int dataElementRecordSize(int type);

// The record of the given type in the component's element, as many bytes as
// its type reads: present when the first record of the type has a length of
// at least 1 and ends inside the element; then every record of the type that
// ends inside the element is copied over a zero-filled buffer in turn (at most
// size bytes each, so the last one wins). Empty when absent.
std::optional<QByteArray> dataElementRecord(const QVector<QByteArray> &elements, int component, int type);

// The current input source kind of the type-1 record of element 0; 0 when
// absent or without device.
quint8 currentInputSourceKind(const QVector<QByteArray> &elements);
quint8 currentInputSourceKind(const Pxa::Device *device);

// The device's master gain extension, in dB, and its flag.
struct MasterGainExtension
{
    double gain = 0.0;
    bool flag = false;
};

// From the type-3 record of element 0; the raw gain converts through the
// description's "gain" item. Without device {0 dB, false}; a device without
// the record logs a warning and gives the same.
MasterGainExtension readMasterGainExtension(const Pxa::Device *device, const Pxa::PresetDescription *description);

// What identifies a component's model: nothing, a model id or a model name.
struct ModelInfo
{
    enum Kind { NoModel = 0, ModelId = 1, ModelName = 2 };

    Kind kind = NoModel;
    quint16 modelId = 0;
    QString name;
};

// From the component's type-4 record: a name for vendor-4 devices, else the
// model id when the record flags one; NoModel when absent.
ModelInfo deviceModelInfo(const Pxa::DeviceData &data, const QVector<QByteArray> &elements, int component);

// A component's network hardware address.
struct MacAddress
{
    // Six bytes; zero when absent.
    QByteArray bytes = QByteArray(6, '\0');
    bool present = false;
};

MacAddress deviceMacAddress(const Pxa::Device *device, int component);

// The input type ids of the input slots in use in the type-8 record of
// element 0, in slot order; empty when absent.
QVector<int> inputTypesOfUsedSlots(const QVector<QByteArray> &elements);

} // namespace Pxl
