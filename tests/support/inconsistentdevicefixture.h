#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/identity/devicedata.h"
#include "pxa/presetlist/presetinfolist.h"
#include "support/devicedatafixture.h"

// Devices whose components disagree: device data of several components and
// preset lists as a component reports them.
// The preset lists of a device's components, one list per component, as tests
// hand them through signals and test data.
Q_DECLARE_METATYPE(QList<QVector<Pxa::PresetInfoList::Entry>>)

namespace InconsistentDevice {

// A user preset in the slot of the bank, with the state (0, 1 or 2).
inline Pxa::PresetInfoList::Entry preset(quint8 slot, const QString &name, int state = 0, quint8 bank = 0)
{
    Pxa::PresetInfoList::Entry e;
    e.index = Pxa::PresetInfoList::Index(slot, true, bank);
    e.name = name;
    e.state = state;
    return e;
}

// Device data of vendor 1 with one entry per name, each claiming the number of
// components, with the firmware versions given (1.0.0.0 for all without).
inline Pxa::DeviceData components(quint16 type, const QStringList &names, const QStringList &firmware = {})
{
    Pxa::DeviceData data;
    for (int i = 0; i < names.size(); ++i) {
        Pxa::DeviceData one = device(type, firmware.isEmpty() ? "1.0.0.0" : qPrintable(firmware.at(i)), 1);
        one.mutableFirstEntry()[27] = char(names.size());
        one.setName(names.at(i));
        data.append(QByteArray(one.firstEntry(), Pxa::DeviceData::EntrySize));
    }
    return data;
}

// The entries of the data, one 68-byte entry each.
inline QList<QByteArray> entries(const Pxa::DeviceData &data)
{
    QList<QByteArray> list;
    for (int i = 0; i < data.count(); ++i)
        list.append(QByteArray(data.componentData(i).firstEntry(), Pxa::DeviceData::EntrySize));
    return list;
}

// A version-2 preset-list answer of the 32-byte form: the CRT word, then one
// record per entry with its flags (user preset, state 1, state 2), bank, slot
// and name.
inline QByteArray listBlock(const QVector<Pxa::PresetInfoList::Entry> &list)
{
    QByteArray b = QByteArray::fromHex("10000000");
    for (const Pxa::PresetInfoList::Entry &e : list) {
        QByteArray rec(32, '\0');
        rec[0] = char((e.index.up ? 1 : 0) | (e.state == 1 ? 2 : 0) | (e.state == 2 ? 4 : 0));
        rec[1] = char(e.index.bank);
        rec[2] = char(e.index.index);
        rec.replace(9, e.name.size(), e.name.toLatin1());
        b += rec;
    }
    return b;
}

} // namespace InconsistentDevice
