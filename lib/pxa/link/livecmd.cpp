#include "pxa/link/livecmd.h"

#include <QtEndian>

#include "pxa/image/binarymapperbase.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

namespace {

constexpr int ValueAt = 12;

void setValue(LiveCmd &record, quint32 value)
{
    qToLittleEndian<quint32>(value, record.bytes.data() + ValueAt);
}

} // namespace

qint32 LiveCmd::value() const
{
    return qFromLittleEndian<qint32>(bytes.constData() + ValueAt);
}

LiveCmd binaryValueRecord(const TIAddr &address, qint32 value, bool flag)
{
    LiveCmd record;
    record.bytes = address.toTagIdPath();
    record.bytes[1] = char(flag ? 1 : 0);
    setValue(record, quint32(value));
    return record;
}

LiveCmd liveValueRecord(const TIAddr &address, const DPreset &preset, bool flag)
{
    if (!address.isEmpty() && address.at(0).tag == QLatin1String("matrix")) {
        const QVariant entry = preset.value(address);
        const quint16 word = entry.canConvert<RoutingItem>()
                                 ? BinaryMapperBase::routingCellWord(entry.value<RoutingItem>(), 0)
                                 : 0;
        return binaryValueRecord(address, word, false);
    }
    const TreeItem *item = preset.item(address);
    if (item->hasBinaryForm())
        return binaryValueRecord(address, item->description()->binaryValueFromVariant(item->value()), flag);

    LiveCmd record;
    record.bytes = address.toTagIdPath();
    record.text = item->value().toString().toLatin1();
    record.text.append('\0');
    record.bytes[0] = char(1);
    setValue(record, quint32(record.text.size()));
    return record;
}

} // namespace Pxa
