/*
 * Collects what a GLL export needs from a beam-steering system and writes it out as a text of
 * records. gllExportInput() reads the names and channel filters from the live objects into a plain
 * GllExportInput, and writeGllConfiguration() works from that alone. It checks its input first,
 * then writes the fixed head, one block of frequency samples per channel and an empty external
 * filter, in that order. The records pass through writeRecord(), which reports no error itself, so
 * write failures come to light in commit() at the end.
 */
#include "pxl/soundfield/gllconfigfile.h"

#include "pxa/core/savefiles.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

#include <QCoreApplication>

namespace Pxl {

namespace {

const QString kGllUnknown = QStringLiteral("-- unknown --");

QString gllText(const QString &text)
{
    QString t = text;
    // The pair goes first: "a\r\nb" becomes "a b", while replacing the single characters first
    // would leave two spaces.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// Used for the name and manufacturer only; an empty frame, box type or internal filter is written
// as an empty quoted text.
QString gllNameOrUnknown(const QString &text)
{
    return text.isEmpty() ? kGllUnknown : text;
}

} // namespace

GllConfigFile::GllConfigFile(const QString &path) : m_file(path)
{
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_stream.setDevice(&m_file);
        // Set before the first record, since QTextStream in Qt 5 otherwise encodes with the
        // locale's codec.
        m_stream.setCodec("UTF-8");
    } else {
        m_error = m_file.errorString();
    }
}

void GllConfigFile::writeRecord(QVariantList &values)
{
    QStringList fields;
    fields.reserve(values.size());
    for (const QVariant &v : values) {
        // The variant's type decides the quoting, so callers must pick it with care: {"Elements",
        // 1} gives "Elements", 1 while a text "1" would come out quoted.
        if (v.type() == QVariant::String)
            fields << QLatin1Char('"') + gllText(v.toString()) + QLatin1Char('"');
        else
            fields << v.toString();
    }
    if (isOpen())
        m_stream << fields.join(QLatin1String(", ")) << '\n';
    // Emptied even when the file is not open, so a caller can refill the same list either way.
    values.clear();
}

bool GllConfigFile::commit()
{
    if (!isOpen()) {
        // The reason a failed open left in m_error is kept; the general text only fills in when
        // there is none.
        if (m_error.isEmpty())
            m_error = QCoreApplication::translate("GllConfigFile", "The file is not open.");
        return false;
    }
    // The stream has a buffer of its own: its text must reach m_file before the commit, and its
    // status covers the last records only after this.
    m_stream.flush();
    // A write the disk cuts short shows only when the file's buffer is flushed.
    if (m_stream.status() != QTextStream::Ok || !Pxa::commitSaveFile(m_file)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool writeGllConfiguration(GllConfigFile &file, const GllExportInput &input, int frequencyPoints, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // One point would make the divisor n - 1 of the sample frequencies zero.
    if (frequencyPoints < 2)
        return fail(QCoreApplication::translate("GllConfigFile", "At least two frequency points are needed."));
    if (!file.isOpen())
        return fail(file.errorString());
    // All channels are checked before the first record, so the loop below can use each filter
    // without a test.
    for (const Pxa::FilterPtr &f : input.channelFilters)
        if (!f)
            return fail(QCoreApplication::translate("GllConfigFile", "A channel of the array has no filter."));

    const int n = frequencyPoints;
    const int k = int(input.channelFilters.size());
    QVariantList r;
    auto rec = [&](std::initializer_list<QVariant> values) {
        r = QVariantList(values);
        file.writeRecord(r);
    };

    rec({QStringLiteral("GLC")});
    rec({QStringLiteral("Format"), QStringLiteral("GLL Configuration")});
    rec({QStringLiteral("FormatVersion"), QStringLiteral("1.01")});
    rec({QStringLiteral("Configuration")});
    const QString name = gllNameOrUnknown(input.name);
    rec({QStringLiteral("Used System"), name, name, QStringLiteral("LA"), 2.0, gllNameOrUnknown(input.manufacturer)});
    rec({QStringLiteral("Frame"), input.frame});
    rec({QStringLiteral("Pinpoint Used"), QStringLiteral("No")});
    rec({QStringLiteral("Pinpoint"), 0});
    rec({QStringLiteral("Angle"), 0.0});
    rec({QStringLiteral("Elements"), 1});

    rec({QStringLiteral("Element")});
    rec({QStringLiteral("Box Type"), input.boxType});
    rec({QStringLiteral("Connecting Angle"), 0.0});
    rec({QStringLiteral("Gain"), 0.0});
    rec({QStringLiteral("Input Config"), QStringLiteral("FIR")});
    rec({QStringLiteral("Inputs"), 1});
    rec({QStringLiteral("Input")});
    rec({QStringLiteral("Internal Filter"), input.internalFilter});
    rec({QStringLiteral("Override Setting"), QStringLiteral("MOM Algo")});
    // Must equal the number of override blocks the loop below writes; with no channels it is 0 and
    // no block follows.
    rec({QStringLiteral("Internal Filters To Override"), k});

    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::withPoints(48000.0, uint32_t(n));
    for (int c = 0; c < k; ++c) {
        const Pxa::FilterPtr &filter = input.channelFilters[size_t(c)];
        const double d = filter->delay();
        qCDebug(lcBeam) << "nominal delay is" << d;
        // Numbered from 0 in channel order: three channels give S0, S1 and S2.
        rec({QStringLiteral("Override Internal Filter"), QStringLiteral("S%1").arg(c)});
        rec({QStringLiteral("GFB")});
        rec({QStringLiteral("Format"), QStringLiteral("General Lspk")});
        rec({QStringLiteral("FormatVersion"), QStringLiteral("1.0")});
        rec({QStringLiteral("Bypass"), QStringLiteral("No")});
        rec({QStringLiteral("Gain"), 0.0});
        rec({QStringLiteral("Delay"), 0.0});
        rec({QStringLiteral("Invert Polarity"), QStringLiteral("No")});
        rec({QStringLiteral("Filters"), 1});
        rec({QStringLiteral("Filter"), QString(""), QString("")});
        rec({QStringLiteral("Kind of Filter"), QStringLiteral("FIR Filter")});
        rec({QStringLiteral("Bypass"), QStringLiteral("No")});
        rec({QStringLiteral("Gain"), 0.0});
        // Written times 1000, so 0.0125 becomes 12.5; the filter below takes d unscaled.
        rec({QStringLiteral("Delay"), d * 1000.0});
        rec({QStringLiteral("Frequency Samples"), n});
        // A real signal of N samples, N even, has N / 2 + 1 frequency points, hence N = 2 n - 2: 5
        // points belong to 8 samples.
        rec({QStringLiteral("Time Samples"), 2 * n - 2});
        rec({QStringLiteral("Sample Rate"), 48000.0});

        // The nominal delay is written above; the samples carry the rest.
        Pxa::SerialFilter chain(grid);
        chain.append(filter);
        // Delaying by -d takes the nominal delay out of the response; left in, it would count
        // twice, in the Delay record and in the samples' phase.
        chain.append(std::make_shared<Pxa::GainDelayPhaseFilter>(-d, 1.0, 0.0, grid));
        const arma::cx_fvec response = chain.responseOnGrid(grid);
        for (int i = 0; i < n; ++i) {
            const std::complex<float> h = response[arma::uword(i)];
            // Even steps with both ends included: n = 5 gives 0, 6000, 12000, 18000 and 24000.
            rec({QStringLiteral("Sample"), double(i) * 24000.0 / double(n - 1), h.real(), h.imag()});
        }
    }

    // Neutral, with no gain, delay or filters: the array's input filter is already part of each
    // channel's override.
    rec({QStringLiteral("External Filter")});
    rec({QStringLiteral("GFB")});
    rec({QStringLiteral("Format"), QStringLiteral("General Lspk")});
    rec({QStringLiteral("FormatVersion"), QStringLiteral("1.0")});
    rec({QStringLiteral("Bypass"), QStringLiteral("No")});
    rec({QStringLiteral("Gain"), 0.0});
    rec({QStringLiteral("Delay"), 0.0});
    rec({QStringLiteral("Invert Polarity"), QStringLiteral("No")});
    rec({QStringLiteral("Filters"), 0});

    if (!file.commit())
        return fail(file.errorString());
    return true;
}

std::vector<Pxa::FilterPtr> gllChannelFilters(const BeamsteeringArray &array)
{
    std::vector<Pxa::FilterPtr> filters;
    for (int k = 0; k < array.channelCount(); ++k) {
        const Pxa::FilterPtr chain = array.channelFilter(k);
        if (!chain) {
            // The empty entry holds the channel's place, so index k stays channel k;
            // writeGllConfiguration() refuses a list that has one.
            filters.push_back(nullptr);
            continue;
        }
        auto filter = std::make_shared<Pxa::SerialFilter>(chain->grid());
        if (const Pxa::FilterPtr input = array.inputFilter())
            filter->append(input);
        filter->append(chain);
        filters.push_back(filter);
    }
    return filters;
}

GllExportInput gllExportInput(BeamLoudspeakerSystemObject *system, const BeamsteeringArray &array)
{
    GllExportInput input;
    // Read before the early returns, so the filters are there even without a system or library;
    // the names then stay empty.
    input.channelFilters = gllChannelFilters(array);
    if (!system)
        return input;
    const ScenarioSpeakerLibrary *library = system->speakerLibrary();
    if (!library)
        return input;
    const QString type = system->systemType();
    const ScenarioSpeakerLibrary::SystemInfo info = library->systemInfo(type);
    input.name = info.name;
    input.manufacturer = info.manufacturer;
    const ScenarioSpeakerLibrary::SetupFilterInfo setup = library->setupFilterInfo(type, system->clusterSetupName());
    input.frame = setup.xglcFrame;
    input.boxType = setup.xglcBoxType;
    input.internalFilter = setup.xglcInternalFilter;
    return input;
}

} // namespace Pxl
