#pragma once

#include <QObject>
#include <array>

namespace Pxa {
class Device;
class TIAddr;
}

namespace Pxl {

// Which channels of a device still have DSP resources for custom-controller
// gain, delay and EQ controls, as the device reports them in the resource
// record (type 5) of its first device data element. Follows the device data.
class DeviceResourceState : public QObject
{
    Q_OBJECT
public:
    // Masks of the record, in record order: four input masks, four output masks.
    using Masks = std::array<quint64, 8>;

    DeviceResourceState(Pxa::Device *device, QObject *parent = nullptr);

    // The last part of address names the channel ("input" an input, any other
    // tag an output); its index is the bit. An index outside 0 to 63 throws
    // std::out_of_range, and so does an empty address.
    bool gainAllowed(const Pxa::TIAddr &address) const;
    bool delayAllowed(const Pxa::TIAddr &address) const;
    bool eqAllowed(const Pxa::TIAddr &address) const;
    // Whether the channel has no resources left for a custom-controller
    // gain, delay or EQ control: the same bit of the record, set.
    bool isGainExhausted(const Pxa::TIAddr &address) const;
    bool isDelayExhausted(const Pxa::TIAddr &address) const;
    bool isEqExhausted(const Pxa::TIAddr &address) const;

    const Masks &masks() const { return m_masks; }

public slots:
    // Rereads the resource record; keeps the masks when the device has none.
    void update();

signals:
    void changed();

private:
    bool allowed(const Pxa::TIAddr &address, int mask) const;

    Pxa::Device *m_device;
    Masks m_masks{};
};

} // namespace Pxl
