#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Pxa {

class DeviceIdentity;

// Readers of the typed records in a device's data elements (one byte array
// per component). Each record starts with a type byte and a length byte that
// counts the two header bytes; the next record follows after that length. A
// component number past the end reads as an empty element.

constexpr int ModelInfoRecordType = 4;
constexpr int ModelInfoRecordSize = 50;

// Offset of the first record of the given type in the element, or -1. The walk
// stops at a record of length 0.
qint64 findDataElementRecord(const QByteArray &element, int type);
// The contents of the element's records of the type in a zeroed buffer of size
// bytes: every such record met is copied over it (at most size bytes each), so
// a later record wins; the walk stops at a record of length 0 and at a record
// of the type that runs past the element's end.
QByteArray mergedDataElementRecord(const QByteArray &element, int type, int size);

// Length byte of the component's first model-information record; 0 when there
// is none or when it runs past the element's end.
int modelInfoLength(const QVector<QByteArray> &elements, int component);
// 50 bytes: every model-information record met is copied over the zeroed
// buffer (at most 50 bytes each); the walk stops at a record of length 0 and
// at a model-information record that runs past the element's end.
QByteArray modelInfoElement(const QVector<QByteArray> &elements, int component);
// The model id at record offset 26; 0xFFFF without a model-information record.
quint16 modelIdOf(const QVector<QByteArray> &elements, int component);
// The Latin-1 model name at record offset 2 (at most 24 characters); empty
// without a model-information record.
QString modelNameOf(const QVector<QByteArray> &elements, int component);
// The first element's model name when there is one element or all are named
// alike, then followed by " (x<count>)"; empty when the names differ.
QString modelSummary(const QVector<QByteArray> &elements);

// "0x%1:%2:%3": vendor as 2, device type id and model id as 4 lower-case hex
// digits, zero-padded (longer values are kept whole).
QString formatDeviceIdentity(uint vendor, uint deviceTypeId, uint modelId);
// One formatDeviceIdentity text per model id of the identity, in order.
QStringList deviceIdentityStrings(const DeviceIdentity &identity);

} // namespace Pxa
