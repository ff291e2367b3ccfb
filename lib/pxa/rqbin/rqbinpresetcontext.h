#pragma once

#include <QVector>

#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/preset/presetcontext.h"

namespace RqBin {

// The context of a preset joined from the parts of a multi-component device:
// how many outputs each component holds (the out-division) and the amplifier
// values of the device type.
class PresetContext : public Pxa::PresetContext
{
    Q_OBJECT
public:
    explicit PresetContext(int deviceTypeId);
    ~PresetContext() override;

    // context/amplifier-characteristic, context/device-type-id,
    // context/out-division and context/adc-in-dbu; invalid otherwise.
    QVariant value(const Pxa::TIAddr &address) const override;
    bool accepts(const Pxa::TIAddr &address) const override;

    void setOutDivision(const QVector<int> &division) { m_outDivision = division; }
    const QVector<int> &outDivision() const { return m_outDivision; }
    void setAdcInDbuOverride(double dbu)
    {
        m_adcOverride = dbu;
        m_hasAdcOverride = true;
    }

    static void registerMetaTypes();

private:
    int m_deviceTypeId;
    Pxa::AmplifierCharacteristic m_characteristic;
    QVector<int> m_outDivision;
    double m_adcOverride = 0.0;
    bool m_hasAdcOverride = false;
};

} // namespace RqBin
