#pragma once

#include <QObject>
#include <QVariant>

#include "pxa/identity/deviceidentity.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {

// Supplies the values of a preset that live outside its tree: the "context"
// addresses (device type id, input levels, base preset, project settings), and the
// identity of the device the preset stands for. Shared between presets.
class PresetContext : public QObject
{
    Q_OBJECT
public:
    explicit PresetContext(QObject *parent = nullptr);
    ~PresetContext() override;

    // The value of a "context" address.
    virtual QVariant value(const TIAddr &address) const = 0;
    // Whether the context has a value at the address.
    virtual bool accepts(const TIAddr &address) const = 0;
    // The device the context stands for; the default identity means no device.
    virtual DeviceIdentity deviceIdentity() const;

signals:
    void valueChanged(const Pxa::TIAddr &address);
};

} // namespace Pxa
