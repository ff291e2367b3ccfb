#include "pxl/cuscon/cusconfunctions.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

#include "pxa/deviceinterface/device.h"
#include "pxl/core/devicetypes.h"
#include "pxl/deviceinfo/eqbandtext.h"

namespace Pxl {
namespace Cus {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Pxl::Cus", text);
}

} // namespace

QString valueText(const Pxa::CusConCtlValue &value)
{
    QString text;
    if (value.isBypass)
        text += tr("Bypass [");
    switch (value.type) {
    case Pxa::Gain: {
        CusConGainValue gain(false, 0.0);
        if (value.value.canConvert<CusConGainValue>())
            gain = value.value.value<CusConGainValue>();
        QString part = tr("%1 dB").arg(QString::number(gain.second, 'f', 1));
        if (gain.first)
            part = tr("Mute (%1)").arg(part);
        text += part;
        break;
    }
    case Pxa::Delay:
        text += tr("%1 smp (192 kHz)").arg(value.value.toInt());
        break;
    case Pxa::Mute: {
        // A device's mute state is a byte; read as a bool, any state but
        // NotMuted counts as on. A value read from a file is a bool already.
        const bool on = value.value.userType() == qMetaTypeId<Pxa::CusConMuteValue>()
                            ? quint8(value.value.value<Pxa::CusConMuteValue>()) != 0
                            : value.value.toBool();
        text += on ? tr("Mute On") : tr("Mute Off");
        break;
    }
        break;
    case Pxa::EqParametric: {
        // Anything but an EQ value reads as an EQ without bands.
        const Pxa::CusConEqValue eq = value.value.value<Pxa::CusConEqValue>();
        QStringList lines;
        for (const Pxa::EqBand &band : eq.bands())
            lines.append(eqBandText(band));
        text += lines.join(QLatin1Char('\n'));
        break;
    }
    default:
        text += QStringLiteral("?");
        break;
    }
    if (value.isBypass)
        text += tr("]");
    return text;
}

QString deviceLabel(const Pxa::Device *device, quint32 uniqueId)
{
    if (device)
        return device->displayName();
    return tr("ID 0x%1 (not found)").arg(uniqueId, 8, 16, QLatin1Char('0'));
}

QString channelLabel(const Pxa::TIAddr &address)
{
    if (address.size() == 2) {
        const Pxa::TIAddr::Part &part = address.at(1);
        if (part.tag == QLatin1String("output"))
            return tr("Output ") + QString::number(part.index + 1);
        if (part.tag == QLatin1String("input"))
            return tr("Input ") + QString::number(part.index + 1);
    }
    return address.toString();
}

QList<Pxa::TIAddr> connectableChannels(const Pxa::Device *device, Pxa::CusConCtlType type)
{
    Q_UNUSED(type);
    QList<Pxa::TIAddr> channels;
    if (!device)
        return channels;
    for (int i = 0; i < 4; ++i)
        channels.append(Pxa::TIAddr{"device", "input", i});
    const int typeId = device->deviceTypeId();
    int outputs = 0;
    if (typeId == 154)
        outputs = 4;
    else if (typeId == 176)
        outputs = 0;
    else if (isZorAmpType(typeId))
        outputs = 6;
    for (int i = 0; i < outputs; ++i)
        channels.append(Pxa::TIAddr{"device", "output", i});
    return channels;
}

Pxa::CusConEqValue defaultEqValue(unsigned bandCount)
{
    std::vector<Pxa::EqBand> bands;
    bands.reserve(bandCount);
    for (unsigned i = 0; i < bandCount; ++i) {
        const double t = bandCount == 1 ? 0.5 : double(i) / double(bandCount - 1);
        const double raw = std::pow(10.0, 2.0 + 2.0 * t);
        const double step = std::pow(10.0, std::ceil(std::log10(raw)) - 2.0);
        Pxa::EqBand band;
        band.frequency = std::round(raw / step) * step;
        band.eqType = 4;
        band.quality = 0.7;
        band.gain = 0.0;
        band.active = true;
        bands.push_back(band);
    }
    return Pxa::CusConEqValue(std::move(bands));
}

int eqBandCountAt(const QList<Pxa::CusConCtlDefinition> &controls, const Pxa::Device &device,
                  const Pxa::TIAddr &address)
{
    int count = 0;
    for (const Pxa::CusConCtlDefinition &control : controls) {
        if (control.type != Pxa::EqParametric)
            continue;
        count += control.connectionCount(device.uniqueId(), address) * control.defaultValueEq.bandCount();
    }
    return count;
}

} // namespace Cus
} // namespace Pxl
