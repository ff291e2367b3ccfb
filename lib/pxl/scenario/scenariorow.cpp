#include "pxl/scenario/scenariorow.h"

#include "pxa/dsp/excitationspectrum.h"
#include "pxl/core/logcategories.h"
#include "pxl/deviceinfo/delayunits.h"
#include "pxl/scenario/scenarioschema.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Pxl {

Scenario::Scenario(const QSqlDatabase &database, SpectrumList spectra, QObject *parent)
    : Pxa::SqlSingeltonTable(database, QStringLiteral("scenario"), parent), m_spectra(std::move(spectra))
{
}

Scenario::~Scenario() = default;

const QStringList &Scenario::basicColumns()
{
    static const QStringList columns{QStringLiteral("file_version"),         QStringLiteral("name"),
                                     QStringLiteral("description"),          QStringLiteral("temperature"),
                                     QStringLiteral("coherent_threshold"),   QStringLiteral("excitation_spectrum"),
                                     QStringLiteral("system_input_voltage"), QStringLiteral("listener_colour_index")};
    return columns;
}

QStringList Scenario::columnsForVersion(int fileVersion)
{
    return ScenarioSchema::columnsForVersion(QStringLiteral("scenario"), qMax(fileVersion, 0));
}

void Scenario::reload()
{
    clearCache();
    loadColumns(basicColumns());
    keepAirInRange();
    emit reloaded();
}

void Scenario::keepAirInRange()
{
    struct AirValue
    {
        const char *column;
        const char *unit;
        double lowest;
        double highest;
        double fallback;
    };
    // The ranges of the scenario's properties dialog; outside them the air
    // model has no meaning (a negative humidity amplifies).
    static const AirValue air[] = {{"temperature", "°C", minTemperature, maxTemperature, 20.0},
                                   {"humidity", "%", minHumidity, maxHumidity, 60.0}};
    const QStringList columns = columnsForVersion(value(QStringLiteral("file_version")).toInt());
    for (const AirValue &a : air) {
        const QString column = QString::fromLatin1(a.column);
        if (!columns.contains(column))
            continue;
        const QVariant stored = value(column);
        if (!stored.isValid() || stored.isNull())
            continue;
        const double v = stored.toDouble();
        const double used = std::isnan(v) ? a.fallback : std::clamp(v, a.lowest, a.highest);
        if (used == v)
            continue;
        qCWarning(lcScenario).noquote() << QStringLiteral("The scenario's %1 of %2 %3 lies outside %4 to %5 %3; %6 %3 "
                                                          "is used")
                                               .arg(column, stored.toString(), QString::fromUtf8(a.unit))
                                               .arg(a.lowest)
                                               .arg(a.highest)
                                               .arg(used);
        keepValue(column, used);
    }
}

std::shared_ptr<const Pxa::ExcitationSpectrum> Scenario::excitationSpectrum() const
{
    const int index = value(QStringLiteral("excitation_spectrum")).toInt();
    if (index < 0 || index >= excitationSpectrumCount)
        throw std::out_of_range("invalid vector subscript");
    return index < int(m_spectra.spectra.size()) ? m_spectra.spectra[size_t(index)] : nullptr;
}

Scenario::DelaySpec Scenario::delaySpec(double value, int unit) const
{
    DelaySpec spec;
    spec.temperature = this->value(QStringLiteral("temperature")).toDouble();
    spec.seconds = delayUnitToSeconds(value, unit, speedOfSoundAt(spec.temperature), spec.sampleRate);
    return spec;
}

} // namespace Pxl
