#pragma once

#include "pxa/db/sqlsingeltontable.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace Pxa {
class ExcitationSpectrum;
} // namespace Pxa

namespace Pxl {

// The one row of the scenario table: the scenario's name, description and
// global simulation conditions, with the excitation spectra that the
// excitation_spectrum column selects and the conversion of delays to seconds
// at the scenario's air temperature.
class Scenario : public Pxa::SqlSingeltonTable
{
    Q_OBJECT
public:
    // The excitation spectra a scenario offers, in list order (0 "EIA 426b",
    // 1 "IEC 268-1 progr", 2 "IEC 268-16 female", 3 "IEC 268-16 male",
    // 4 "Pink Noise"). Handed in by whoever reads them; may be empty.
    struct SpectrumList
    {
        QStringList names;
        std::vector<std::shared_ptr<const Pxa::ExcitationSpectrum>> spectra;
    };

    // A delay in seconds, with the air temperature (°C) it was computed at
    // and the sample rate of sample delays (48000).
    struct DelaySpec
    {
        double seconds = 0.0;
        double temperature = 0.0;
        double sampleRate = 48000.0;
    };

    // Delay units of delaySpec.
    enum DelayUnit {
        Seconds = 0,
        Milliseconds = 1,
        Metres = 2,
        Feet = 3,
        Samples = 4,
        Millimetres = 5,
    };

    // The ranges of the air's temperature (°C) and relative humidity (%):
    // values read from a file are kept within them.
    static constexpr double minTemperature = -50.0;
    static constexpr double maxTemperature = 100.0;
    static constexpr double minHumidity = 0.0;
    static constexpr double maxHumidity = 100.0;

    // The number of excitation spectra a scenario can select (indices 0 to 4).
    static constexpr int excitationSpectrumCount = 5;

    explicit Scenario(const QSqlDatabase &database, SpectrumList spectra = SpectrumList(),
                      QObject *parent = nullptr);
    ~Scenario() override;

    // file_version, name, description, temperature, coherent_threshold,
    // excitation_spectrum, system_input_voltage, listener_colour_index.
    static const QStringList &basicColumns();
    // id, the basic columns, the four SPL range columns above version 9,
    // humidity and air_absorption above 12, file_vendor_id above 16.
    static QStringList columnsForVersion(int fileVersion);

    // Empties the cache, reads the basic columns in one statement, brings a
    // temperature or humidity outside its range into it (logged; the file is
    // not written) and emits reloaded(). Throws Pxa::DbSelectFailed when they
    // cannot be read.
    void reload();

    // The spectrum at the stored index. Throws std::out_of_range for an index
    // outside 0 to 4; null when the handed-in list lacks that entry.
    std::shared_ptr<const Pxa::ExcitationSpectrum> excitationSpectrum() const;
    const SpectrumList &excitationSpectra() const { return m_spectra; }

    // The value in the unit as seconds at the scenario's temperature (speed
    // of sound 331.3 * sqrt(1 + T / 273.15) m/s); 0 s for an unknown unit.
    DelaySpec delaySpec(double value, int unit) const;

signals:
    void reloaded();

private:
    void keepAirInRange();

    SpectrumList m_spectra;
};

} // namespace Pxl
