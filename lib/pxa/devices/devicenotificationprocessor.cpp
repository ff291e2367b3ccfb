#include "pxa/devices/devicenotificationprocessor.h"

#include <QDebug>
#include <QtEndian>
#include <cstring>

#include "pxa/core/exception.h"
#include "pxa/devices/deviceserrors.h"
#include "pxa/core/logcategories.h"

namespace Pxa {

namespace {

struct Record
{
    int tag;
    int length;
};

// Tags in the order they are applied, with their full lengths.
const Record appliedRecords[] = {{1, 4}, {3, 6}, {4, 50}, {2, 18}, {5, 66}, {10, 14}};

// Offset of the first record with the tag; -1 when the walk ends before one.
int findRecord(const QByteArray &bytes, int start, int tag)
{
    qint64 pos = start;
    while (pos + 2 <= bytes.size()) {
        const int t = static_cast<quint8>(bytes.at(int(pos)));
        const int len = static_cast<quint8>(bytes.at(int(pos) + 1));
        if (len == 0 || pos + len > bytes.size())
            return -1;
        if (t == tag)
            return int(pos);
        pos += len;
    }
    return -1;
}

void replaceStored(QVector<QByteArray> &extensions, const QByteArray &record, int tag, int length)
{
    if (extensions.isEmpty())
        throw ExtensionReplaceFailed(QStringLiteral("not available"));
    QByteArray &stored = extensions[0];
    // Walk the stored records without stopping at ones that run off the end,
    // so that a cut record is told apart from a missing one.
    qint64 pos = 0;
    while (pos + 2 <= stored.size()) {
        const int t = static_cast<quint8>(stored.at(int(pos)));
        const int len = static_cast<quint8>(stored.at(int(pos) + 1));
        if (len == 0)
            break;
        if (t == tag) {
            if (len != length)
                throw ExtensionReplaceFailed(QStringLiteral("size mismatch"));
            if (pos + len > stored.size())
                throw ExtensionReplaceFailed(QStringLiteral("current value incomplete"));
            stored.replace(int(pos), len, record);
            return;
        }
        pos += len;
    }
    throw ExtensionReplaceFailed(QStringLiteral("not available"));
}

template<typename T>
T at(const QByteArray &b, int offset)
{
    T v;
    std::memcpy(&v, b.constData() + offset, sizeof(T));
    return qFromLittleEndian(v);
}

template<typename T>
void put(char *entry, int offset, T value)
{
    value = qToLittleEndian(value);
    std::memcpy(entry + offset, &value, sizeof(T));
}

} // namespace

DeviceNotificationProcessor::~DeviceNotificationProcessor() = default;

bool DeviceNotificationProcessor::applyNotification(const QByteArray &payload, DeviceData &deviceData,
                                                    QVector<QByteArray> &extensions)
{
    if (payload.size() < 2)
        return false;
    const quint8 low = static_cast<quint8>(payload.at(0));
    if (low & ~0x81u) {
        qCDebug(lcDevices).noquote() << "Skipping device data notification due to unknown crt flags:"
                           << QStringLiteral("0b%1").arg(low, 0, 2);
        return false;
    }
    qCDebug(lcDevices).noquote() << payload.toHex();
    int start = 2;
    if (!(low & 0x01)) {
        if (payload.size() < 2 + DeviceData::EntrySize) {
            qCDebug(lcDevices).noquote() << "Skipping device data notification: entry incomplete";
            return false;
        }
        qCDebug(lcDevices).noquote() << "Setting device data.";
        DeviceData fresh;
        fresh.append(payload.mid(2, DeviceData::EntrySize));
        deviceData = fresh;
        start = 2 + DeviceData::EntrySize;
    }
    try {
        for (const Record &spec : appliedRecords) {
            const int pos = findRecord(payload, start, spec.tag);
            if (pos < 0)
                continue;
            const int len = static_cast<quint8>(payload.at(pos + 1));
            QByteArray rec(spec.length, '\0');
            std::memcpy(rec.data(), payload.constData() + pos, size_t(qMin(len, spec.length)));
            rec[1] = char(spec.length);
            switch (spec.tag) {
            case 1:
                qCDebug(lcDevices).noquote() << "Setting input to" << int(quint8(rec.at(2)));
                break;
            case 3:
                qCDebug(lcDevices).noquote() << "Setting master gain to" << at<quint16>(rec, 2) << ", status:"
                                   << QStringLiteral("0x%1").arg(at<quint16>(rec, 4), 0, 16);
                break;
            case 4:
                qCDebug(lcDevices).noquote() << "Setting modelName:" << QString::fromLatin1(rec.mid(2, 24).constData())
                                   << "modelId:" << at<quint16>(rec, 26);
                break;
            case 2: {
                const quint32 features = at<quint32>(rec, 2);
                const quint16 type = at<quint16>(rec, 6);
                const quint16 serial = at<quint16>(rec, 8);
                const quint8 vendor = static_cast<quint8>(rec.at(10));
                qCDebug(lcDevices).noquote() << "Setting vendorId:" << QStringLiteral("0x%1").arg(vendor, 0, 16)
                                   << "hwFeatures:" << QStringLiteral("0b%1").arg(features, 0, 2)
                                   << "deviceTypeId:" << QStringLiteral("0x%1").arg(type, 0, 16)
                                   << "serial:" << serial;
                if (char *entry = deviceData.isValid() ? deviceData.mutableFirstEntry() : nullptr) {
                    put<quint32>(entry, 22, features);
                    put<quint16>(entry, 0, type);
                    put<quint16>(entry, 8, serial);
                    entry[65] = char(vendor);
                }
                break;
            }
            case 10: {
                const quint8 flags = static_cast<quint8>(rec.at(2));
                if (flags & 0x01)
                    deviceData.setFlag(DeviceData::PinSet, (flags & 0x04) != 0);
                if (flags & 0x02)
                    deviceData.setFlag(DeviceData::UiLocked, (flags & 0x08) != 0);
                qCDebug(lcDevices).noquote() << "Setting PW/locking state. flags:" << QStringLiteral("0b%1").arg(flags, 0, 2);
                break;
            }
            default:
                break;
            }
            if (spec.tag == 1 || spec.tag == 3 || spec.tag == 4 || spec.tag == 5)
                replaceStored(extensions, rec, spec.tag, spec.length);
        }
    } catch (const Exception &e) {
        qCWarning(lcDevices).noquote() << e.message() + QStringLiteral(" - Message may have been partially applied!");
    }
    return true;
}

} // namespace Pxa
