#include "pxa/cuscon/hardwareinputlist.h"

#include "pxa/core/bytereader.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

namespace {

quint16 binaryU16(const PresetDescription &description, const QString &tag, double value)
{
    const TreeItemDescription *d = description.itemDescription(tag);
    if (!d)
        throw IllegalItemData(value, tag);
    const int b = d->binaryValueFromVariant(value);
    if (b < 0 || b > 0xFFFF)
        throw IllegalItemData(value, tag);
    return quint16(b);
}

} // namespace

QString hardwareInputGainItem(int inputType)
{
    if ((inputType >= 7 && inputType <= 9) || (inputType >= 23 && inputType <= 25))
        return QStringLiteral("aes-gain");
    if (inputType >= 10 && inputType <= 15)
        return QStringLiteral("ultimo-gain");
    return QStringLiteral("analog-gain");
}

HardwareInputList::HardwareInputList(const QByteArray &payload)
{
    QByteArray padded = payload.left(PayloadSize);
    padded.append(QByteArray(PayloadSize - padded.size(), '\0'));
    ByteReader r(padded);
    r.skip(2);
    for (int k = 0; k < MaxInputs; ++k) {
        tHardwareInput in;
        in.gain = r.u16();
        in.flags = r.u16();
        in.inputType = r.u8();
        r.skip(1);
        in.fallbackThreshold = r.u16();
        if (in.flags & 1)
            m_inputs.append(in);
    }
}

void HardwareInputList::append(int inputType, double gainDb, double fallbackThresholdDbfs,
                               const PresetDescription &description, int mode)
{
    tHardwareInput in;
    in.gain = binaryU16(description, hardwareInputGainItem(inputType), gainDb);
    in.fallbackThreshold = binaryU16(description, QStringLiteral("fallback-threshold"), fallbackThresholdDbfs);
    in.flags = quint16(1 | (mode == 1 ? 2 : 0));
    in.inputType = quint8(inputType);
    m_inputs.append(in);
}

QByteArray HardwareInputList::payload() const
{
    ByteWriter w;
    w.u16(PayloadMarker);
    const int n = qMin(m_inputs.size(), MaxInputs);
    for (int k = 0; k < n; ++k) {
        const tHardwareInput &in = m_inputs.at(k);
        w.u16(in.gain).u16(in.flags).u8(in.inputType).u8(0).u16(in.fallbackThreshold);
    }
    w.zeros(PayloadSize - w.size());
    return w.data();
}

} // namespace Pxa
