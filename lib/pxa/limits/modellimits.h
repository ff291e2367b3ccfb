#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

#include "pxa/limits/ampchannelparams.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/limits/hardwareparams.h"
#include "pxa/limits/presetlimit.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {

// Per-model data read from "model_config.json": parameter ranges that some
// models narrow, per preset type and either one device identity or a whole
// vendor, and the analog constants of device models. Loaded once at start-up,
// then only read (lookups need no lock). An empty instance answers "none".
class ModelLimits
{
public:
    using LimitList = QVector<PresetLimit>;

    struct PresetTypeLimits
    {
        QHash<DeviceIdentity, LimitList> byIdentity;
        QHash<quint8, LimitList> byVendor;
    };

    // Reads the file and adds its entries to this instance (an entry with the
    // key of an existing one replaces it). Every defect of the file throws (the
    // ConfigurationError family, or TreeItemAddressError for a bad pattern key)
    // and leaves the instance unchanged.
    void load(const QString &fileName);

    // The range of the first limit that matches the address: from the list of
    // the identity, else (or when none of it matches) from the vendor's list.
    std::optional<QPair<double, double>> valueRange(int presetTypeId, const DeviceIdentity &identity,
                                                    const TIAddr &address) const;
    std::optional<double> adcInputDbu(const DeviceIdentity &identity) const;
    std::optional<AmpChannelParams> ampChannelParams(const DeviceIdentity &identity, int amp, int channel) const;

    const QHash<int, PresetTypeLimits> &presetLimits() const { return m_presetLimits; }
    const QHash<DeviceIdentity, HardwareParams> &hardwareParams() const { return m_hardwareParams; }

private:
    QHash<int, PresetTypeLimits> m_presetLimits;
    QHash<DeviceIdentity, HardwareParams> m_hardwareParams;
};

} // namespace Pxa
