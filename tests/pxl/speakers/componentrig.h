#pragma once

// A small speaker definition for the tests of speaker components: a zip
// archive written by the test (cabinet geometry, picture, recorded piston
// response) behind the in-memory speaker library, with two filters, a
// limiter and one measurement.

#include "support/fakespeakerlibrary.h"
#include "support/measurementfiles.h"

#include "pxa/core/exception.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/json/jsonpath.h"
#include "pxl/speakers/speakercomponentdescription.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace HalcyraTest {

inline QJsonObject componentJson(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("test JSON does not parse: %s", qPrintable(error.errorString()));
    return doc.object();
}

inline QByteArray componentPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The recorded piston response: flat, 0.5 Pa/V, on a 48 kHz grid of 257 points.
inline QByteArray componentRecordedSpk()
{
    arma::cx_fvec values(257);
    values.fill(std::complex<float>(0.5f, 0.0f));
    const std::string bytes = measurementSpkBytes(values, 48000.0);
    return QByteArray(bytes.data(), int(bytes.size()));
}

// A component with a piston and a repeated measured element, two filter
// settings, one DSP definition and one input.
constexpr const char *baseComponentText = R"({
  "name": "Box", "weight": 12.5, "cabinet": "cab.json", "picture": "box.png", "next_pivot": [0, 0, -0.3],
  "reference_point": [0.1, 0, 0], "filter_settings": ["normal", "wide"], "is_sub": false,
  "type": "composite_radiator",
  "elements": [
    {"type": "piston", "freq_resp_spk": "lf.spk", "radius": 0.1, "position": [0, 0, 0.2],
     "max_power_aes": 1000, "impedance": 8, "filter": ["lo", "bypass"]},
    {"type": "measured", "measurement": "hf", "max_power_aes": 100, "impedance": 16, "filter": ["hi", "hi"],
     "repeat": {"count": 3, "shift": [0, 0, -0.2]}}
  ],
  "dsps": [{"model_id": 7, "adc_in_dbu": 18, "channels": [
    {"filter": "lo", "limiter": "lim", "route": 0, "dac_out_dbu": 20, "amp_gain": 32},
    {"filter": "$hf", "limiter": "lim", "route": 1, "dac_out_dbu": 20, "amp_gain": 26}]}],
  "inputs": [{"route": [0, 1]}, {"route": [2, 3]}]
})";

struct ComponentRig
{
    QTemporaryDir dir;
    FakeSpeakerLibrary library;
    const QString definitionId = QStringLiteral("lib1");
    std::shared_ptr<Pxl::SpeakerComponentDescription::Limiter> limiter =
        std::make_shared<Pxl::SpeakerComponentDescription::Limiter>();
    Pxa::FilterPtr lo = std::make_shared<Pxa::GainDelayPhaseFilter>(0.001, 0.5, 0.0);
    Pxa::FilterPtr hi = std::make_shared<Pxa::GainDelayPhaseFilter>(0.0, 2.0, 0.3);

    // Writes the archive with the given extra files and reads it back.
    explicit ComponentRig(const QMap<QString, QByteArray> &extraFiles = {})
    {
        QMap<QString, QByteArray> files{
            {QStringLiteral("cab.json"), QByteArrayLiteral(R"({"format_version": 1, "edges": [[[0, 0, 0], [0, 0, 0.5]]]})")},
            {QStringLiteral("box.png"), componentPng(8, 6)},
            {QStringLiteral("lf.spk"), componentRecordedSpk()},
        };
        for (auto it = extraFiles.begin(); it != extraFiles.end(); ++it)
            files.insert(it.key(), it.value());
        const QString path = dir.filePath(QStringLiteral("lib1.zip"));
        if (!writeSpeakerZip(path, files) || !library.loadZip(path))
            qFatal("the test archive cannot be written");
        library.filters.insert({definitionId, QStringLiteral("lo")}, lo);
        library.filters.insert({definitionId, QStringLiteral("hi")}, hi);
        limiter->ampMaxPower = 1200.0;
        limiter->speakerImpedance = 8.0;
        library.limiters.insert({definitionId, QStringLiteral("lim")}, limiter);
        library.measuredDefinitions.insert(definitionId);
    }

    Pxa::JsonPathObject json(const QJsonObject &object) const
    {
        return Pxa::JsonPathObject(object, Pxa::JsonPath(QStringLiteral("comp.json")));
    }

    std::unique_ptr<Pxl::SpeakerComponentDescription> describe(const QJsonObject &object)
    {
        return std::make_unique<Pxl::SpeakerComponentDescription>(json(object), definitionId,
                                                                   QStringLiteral("lib1.box"), library.archive,
                                                                   &library);
    }

    // The message of the program's exception that the call throws; empty
    // when it throws none.
    static QString failure(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const Pxa::Exception &e) {
            return e.message();
        }
        return QString();
    }
};

inline QString configurationErrorText(const QString &subject, const QString &detail)
{
    return QStringLiteral("ConfigurationError: Couldn't parse \"%1\": %2").arg(subject, detail);
}

} // namespace HalcyraTest
