/*
 * Gathers the parametric EQ bands that custom controllers place on one channel of a device. Both
 * the band list and the band count start from the manager's controllers for that device, but the
 * list reads the current values while the count reads only the definitions. The filter is built
 * from the list and leaves out inactive bands.
 */
#include "pxl/cuscon/cusconeqat.h"

#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"

namespace Pxl {
namespace Cus {

namespace {

// Keeps the manager's order and skips names without a syncer. A missing manager or device yields
// an empty list, so the public functions need no null checks before calling it.
QList<DeviceSyncer *> controllersOf(const Manager *manager, Pxa::Device *device)
{
    QList<DeviceSyncer *> controllers;
    if (!manager || !device)
        return controllers;
    const QList<QByteArray> ids = manager->cusConNamesOfDevice(device);
    for (const QByteArray &id : ids)
        if (DeviceSyncer *syncer = manager->syncerByName(id))
            controllers.append(syncer);
    return controllers;
}

} // namespace

QVector<CusConEqBand> cusConEqBands(const Manager *manager, Pxa::Device *device, const Pxa::TIAddr &node)
{
    QVector<CusConEqBand> bands;
    const QList<DeviceSyncer *> controllers = controllersOf(manager, device);
    for (const DeviceSyncer *syncer : controllers) {
        const Pxa::CusConValues values = syncer->valuesOfDevice(device);
        if (values.ctlValues.isEmpty()) {
            qCDebug(lcCusCon).noquote() << "Values empty for" << syncer->definition().labelText() << "returning {}";
            return {};
        }
        const QList<Pxa::CusConCtlDefinition> &controls = syncer->definition().controls();
        // A value set shorter than the definition adds nothing for the missing controls.
        for (int i = 0; i < controls.size() && i < values.ctlValues.size(); ++i) {
            const Pxa::CusConCtlDefinition &control = controls.at(i);
            if (control.type != Pxa::EqParametric)
                continue;
            // The number of times this control connects the node; 0 means that it acts elsewhere.
            const int n = control.connectionCount(device->uniqueId(), node);
            const Pxa::CusConCtlValue &value = values.ctlValues.at(i);
            // A value that holds no EQ adds no bands.
            if (n <= 0 || value.value.userType() != qMetaTypeId<Pxa::CusConEqValue>())
                continue;
            const Pxa::CusConEqValue eq = value.value.value<Pxa::CusConEqValue>();
            // Bypass of the whole controller or of this one value silences the bands, yet they
            // stay in the list with a false flag.
            const bool bypassed = values.isBypass || value.isBypass;
            // A node connected twice gets the EQ twice: 3 bands and n = 2 append 6 entries.
            for (int copy = 0; copy < n; ++copy)
                for (const Pxa::EqBand &band : eq.bands())
                    bands.append({Pxa::BiquadParam{band.frequency, band.eqType, band.quality, band.gain},
                                  band.active && !bypassed});
        }
    }
    return bands;
}

// Counts reserved bands, so bypass, inactive bands and missing values make no difference. The
// result can therefore differ from the length of cusConEqBands().
int cusConEqBandCount(const Manager *manager, Pxa::Device *device, const Pxa::TIAddr &node)
{
    int count = 0;
    const QList<DeviceSyncer *> controllers = controllersOf(manager, device);
    for (const DeviceSyncer *syncer : controllers)
        count += eqBandCountAt(syncer->definition().controls(), *device, node);
    return count;
}

std::unique_ptr<Pxa::SerialFilter> cusConEqFilter(const Manager *manager, Pxa::Device *device,
                                                  const Pxa::TIAddr &node)
{
    const QVector<CusConEqBand> bands = cusConEqBands(manager, device, node);
    // Null stands for no bands at all. If bands exist but each is inactive, the caller gets a
    // filter with nothing appended.
    if (bands.isEmpty())
        return nullptr;
    // The filter and its biquads share one grid, so that their points line up when the responses
    // are combined.
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::forSampleRate(CusConEqSampleRate);
    auto filter = std::make_unique<Pxa::SerialFilter>(grid);
    for (const CusConEqBand &band : bands)
        if (band.second)
            filter->append(std::make_shared<Pxa::BiquadFilter>(band.first, grid));
    return filter;
}

} // namespace Cus
} // namespace Pxl
