#include "pxl/autoeq/autoeqconfigfile.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "pxa/core/savefiles.h"
#include "pxa/core/exception.h"
#include "pxl/autoeq/autoeqlogging.h"
#include "pxl/core/cerealarchives.h"
#include "pxl/core/cerealjsontext.h"

namespace Pxl {

namespace {

// One EQ band: its settings object "first" and its active flag "second".
struct AutoEqBandRecord
{
    Pxa::BiquadParam band;

    template <class Archive>
    void serialize(Archive &ar, std::uint32_t /*version*/)
    {
        ar(cereal::make_nvp("freq", band.freq), cereal::make_nvp("type", band.type), cereal::make_nvp("q", band.q),
           cereal::make_nvp("gain", band.gain));
    }
};

struct AutoEqBandEntry
{
    AutoEqBandRecord settings;
    bool active = false;

    template <class Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("first", settings), cereal::make_nvp("second", active));
    }
};

struct AutoEqConfigRecord
{
    Pxa::AutoEqConfig config;

    // The settings before the band list, in the file's order (Config is the
    // configuration, const for writing).
    template <class Archive, class Config>
    static void settings(Archive &ar, Config &config)
    {
        ar(cereal::make_nvp("lowCutOffFilterChar", config.lowCutOffFilterChar),
           cereal::make_nvp("lowCutOffFreq", config.lowCutOffFreq),
           cereal::make_nvp("lowCutOffOrder", config.lowCutOffOrder),
           cereal::make_nvp("highCutOffFilterChar", config.highCutOffFilterChar),
           cereal::make_nvp("highCutOffFreq", config.highCutOffFreq),
           cereal::make_nvp("highCutOffOrder", config.highCutOffOrder),
           cereal::make_nvp("slopeDbOctave", config.slopeDbOctave),
           cereal::make_nvp("logSmoothBWOctFraction", config.logSmoothBWOctFraction),
           cereal::make_nvp("maxBoost_dB", config.maxBoost_dB), cereal::make_nvp("nTaps", config.nTaps));
    }

    template <class Archive>
    void save(Archive &ar, std::uint32_t /*version*/) const
    {
        std::vector<AutoEqBandEntry> bands;
        for (const auto &band : config.biquads)
            bands.push_back(AutoEqBandEntry{AutoEqBandRecord{band.first}, band.second});
        settings(ar, config);
        ar(cereal::make_nvp("biquads", bands));
    }

    template <class Archive>
    void load(Archive &ar, std::uint32_t /*version*/)
    {
        settings(ar, config);
        // The band count is checked before any band is read.
        ar.setNextName("biquads");
        ar.startNode();
        cereal::size_type count = 0;
        ar(cereal::make_size_tag(count));
        if (count > cereal::size_type(AutoEqConfigLimits::maxBands))
            throw Pxa::Exception(QStringLiteral("\"biquads\" holds %1 bands, more than %2")
                                     .arg(count)
                                     .arg(AutoEqConfigLimits::maxBands));
        std::vector<AutoEqBandEntry> bands(static_cast<size_t>(count));
        for (AutoEqBandEntry &entry : bands)
            ar(entry);
        ar.finishNode();
        config.biquads.clear();
        for (const AutoEqBandEntry &entry : bands)
            config.biquads.append({entry.settings.band, entry.active});
    }
};

QString autoEqOutside(const char *member, double value, double low, double high)
{
    return QStringLiteral("\"%1\" is %2, not within %3 to %4")
        .arg(QLatin1String(member))
        .arg(value, 0, 'g', QLocale::FloatingPointShortest)
        .arg(low, 0, 'g', QLocale::FloatingPointShortest)
        .arg(high, 0, 'g', QLocale::FloatingPointShortest);
}

// Refuses every value the model-curve page and the auto_eq tables cannot hold.
void checkAutoEqConfig(const Pxa::AutoEqConfig &c)
{
    const auto within = [](const char *member, double value, double low, double high) {
        if (!(std::isfinite(value) && value >= low && value <= high))
            throw Pxa::Exception(autoEqOutside(member, value, low, high));
    };
    within("lowCutOffFilterChar", c.lowCutOffFilterChar, 0, 3);
    within("lowCutOffFreq", c.lowCutOffFreq, 20.0, 24000.0);
    within("lowCutOffOrder", c.lowCutOffOrder, 1, 16);
    within("highCutOffFilterChar", c.highCutOffFilterChar, 0, 3);
    within("highCutOffFreq", c.highCutOffFreq, 20.0, 24000.0);
    within("highCutOffOrder", c.highCutOffOrder, 1, 16);
    within("slopeDbOctave", c.slopeDbOctave, -20.0, 20.0);
    within("logSmoothBWOctFraction", c.logSmoothBWOctFraction, 1.0, 12.0);
    within("maxBoost_dB", c.maxBoost_dB, 0.0, 99.99);
    within("nTaps", c.nTaps, 1, 16384);
    for (int i = 0; i < c.biquads.size(); ++i) {
        const Pxa::BiquadParam &band = c.biquads.at(i).first;
        if (band.type < 0 || band.type > 10)
            throw Pxa::Exception(QStringLiteral("\"type\" of band %1 is %2, not within 0 to 10").arg(i).arg(band.type));
        if (!(std::isfinite(band.freq) && band.freq > 0.0))
            throw Pxa::Exception(QStringLiteral("\"freq\" of band %1 is %2, not a positive number")
                                     .arg(i)
                                     .arg(band.freq, 0, 'g', QLocale::FloatingPointShortest));
        if (!(std::isfinite(band.q) && band.q > 0.0))
            throw Pxa::Exception(
                QStringLiteral("\"q\" of band %1 is %2, not a positive number").arg(i).arg(band.q, 0, 'g', QLocale::FloatingPointShortest));
        if (!std::isfinite(band.gain))
            throw Pxa::Exception(QStringLiteral("\"gain\" of band %1 is not a number").arg(i));
    }
}

void warnAutoEqConfigUnreadable(const QString &path, const QString &reason)
{
    qCWarning(lcAutoEq).noquote() << "Auto EQ config" << path << "not readable:" << reason;
}

} // namespace

} // namespace Pxl

CEREAL_CLASS_VERSION(Pxl::AutoEqBandRecord, 0)
CEREAL_CLASS_VERSION(Pxl::AutoEqConfigRecord, 0)

namespace Pxl {

QString autoEqConfigFileFilter()
{
    return QStringLiteral("Auto EQ Parameters (*.aeq)");
}

QByteArray autoEqConfigDocument(const Pxa::AutoEqConfig &config)
{
    std::ostringstream stream;
    {
        // Round-trip precision for doubles, four spaces of indentation.
        cereal::JSONOutputArchive ar(
            stream, cereal::JSONOutputArchive::Options(324, cereal::JSONOutputArchive::Options::IndentChar::space, 4));
        ar(cereal::make_nvp("AutoEqConfig", AutoEqConfigRecord{config}));
    }
    std::string text = stream.str();
    text += '\n';
    return QByteArray(text.data(), int(text.size()));
}

void writeAutoEqConfigFile(const Pxa::AutoEqConfig &config, const QString &path)
{
    const QByteArray document = autoEqConfigDocument(config);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Pxa::Exception(file.errorString());
    if (file.write(document) != document.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Pxa::Exception(reason);
    }
    if (!Pxa::commitSaveFile(file))
        throw Pxa::Exception(file.errorString());
}

std::optional<Pxa::AutoEqConfig> readAutoEqConfigFile(const QString &path)
{
    QByteArray bytes;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Pxa::Exception(file.errorString());
        if (file.size() > AutoEqConfigLimits::maxFileSize)
            throw Pxa::Exception(QStringLiteral("file of %1 bytes is too large").arg(file.size()));
        bytes = file.read(AutoEqConfigLimits::maxFileSize + 1);
        if (bytes.size() > AutoEqConfigLimits::maxFileSize)
            throw Pxa::Exception(QStringLiteral("file is too large"));
    } catch (const std::exception &e) {
        warnAutoEqConfigUnreadable(path, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    return readAutoEqConfigDocument(bytes, path);
}

std::optional<Pxa::AutoEqConfig> readAutoEqConfigDocument(const QByteArray &document, const QString &path)
{
    try {
        if (document.size() > AutoEqConfigLimits::maxFileSize)
            throw Pxa::Exception(QStringLiteral("document of %1 bytes is too large").arg(document.size()));
        std::istringstream stream(jsonTextForCereal(document, AutoEqConfigLimits::maxNesting));
        AutoEqConfigRecord record;
        {
            cereal::JSONInputArchive ar(stream);
            // The root's first member, whatever its name, or its first element.
            ar(record);
        }
        checkAutoEqConfig(record.config);
        return record.config;
    } catch (const std::exception &e) {
        warnAutoEqConfigUnreadable(path, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace Pxl
