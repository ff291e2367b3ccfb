#pragma once

// An in-memory speaker library for speaker components: filters, limiters and
// measurements put in by the test, and the files of one speaker definition
// archive read into memory from a zip file the test writes.

#include "pxa/core/exception.h"
#include "pxa/dsp/measuredfilter.h"
#include "pxa/dsp/spkreader.h"
#include "pxa/future/deferredfuture.h"
#include "pxl/speakers/speakercomponentlibrary.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <memory>
#include <sstream>
#include <string>

namespace HalcyraTest {

// Writes the files into a new zip archive; false when a step fails.
inline bool writeSpeakerZip(const QString &path, const QMap<QString, QByteArray> &files)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (auto it = files.begin(); it != files.end(); ++it) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())))
            return false;
        const bool written = file.write(it.value()) == it.value().size();
        file.close();
        if (!written || file.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

class FakeSpeakerLibrary : public Pxl::SpeakerComponentLibrary
{
public:
    using Key = QPair<QString, QString>;

    // The archive path the files answer to, and its files by name.
    QString archive;
    QMap<QString, QByteArray> files;
    QMap<Key, Pxa::FilterPtr> filters;
    QMap<Key, std::shared_ptr<Pxl::SpeakerComponentDescription::Limiter>> limiters;
    // Definitions the library holds measurements for, and the measurements
    // (a name without an entry is one the definition does not have).
    QSet<QString> measuredDefinitions;
    QMap<Key, Pxa::RadiatorMeasurementPtr> measurements;
    // Measurements the test finishes itself.
    QMap<Key, Pxa::DeferredFuture<Pxa::RadiatorMeasurementPtr>> pendingMeasurements;
    // Every measurement request: "<name>" or "<name> (test)".
    QStringList measurementRequests;

    // Reads every entry of the zip file into files; false when it cannot be read.
    bool loadZip(const QString &path)
    {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip))
            return false;
        files.clear();
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            files.insert(zip.getCurrentFileName(), file.readAll());
            file.close();
        }
        archive = path;
        return zip.getZipError() == 0;
    }

    Pxa::FilterPtr filter(const QString &definitionId, const QString &name) override
    {
        return filters.value({definitionId, name});
    }

    std::shared_ptr<Pxl::SpeakerComponentDescription::Limiter> limiter(const QString &definitionId,
                                                                       const QString &name) override
    {
        return limiters.value({definitionId, name});
    }

    std::shared_ptr<const Pxa::MeasuredFilter> frequencyResponse(const QString &, const QString &fileName,
                                                                 int channel) override
    {
        const QByteArray bytes = archiveFile(archive, fileName);
        try {
            Pxa::SpkReader reader(std::make_unique<std::istringstream>(bytes.toStdString(), std::ios::binary));
            if (channel >= reader.channelCount())
                throw Pxa::ConfigurationError(QStringLiteral("channel"),
                                              QStringLiteral("Channel %1 not available in spk \"%2::%3\"")
                                                  .arg(channel)
                                                  .arg(archive, fileName));
            arma::cx_fvec values;
            for (int c = 0; c <= channel; ++c)
                values = reader.readChannel();
            return std::make_shared<Pxa::MeasuredFilter>(values, reader.grid());
        } catch (const Pxa::SpkReadError &) {
            throw Pxa::ConfigurationError(fileName, QStringLiteral("cannot be opened"));
        }
    }

    QFuture<Pxa::RadiatorMeasurementPtr> measurement(const QString &definitionId, const QString &name,
                                                     bool test) override
    {
        measurementRequests.append(test ? name + QStringLiteral(" (test)") : name);
        if (!measuredDefinitions.contains(definitionId))
            throw Pxa::ConfigurationError(QStringLiteral("measurement::%1").arg(name),
                                          QStringLiteral("Measurement is unknown"));
        const Key key{definitionId, name};
        if (test) {
            Pxa::DeferredFuture<Pxa::RadiatorMeasurementPtr> none;
            none.complete(nullptr);
            return none.future();
        }
        if (pendingMeasurements.contains(key))
            return pendingMeasurements.value(key).future();
        // Loaded on the global thread pool, as the real library does.
        const Pxa::RadiatorMeasurementPtr found = measurements.value(key);
        return QtConcurrent::run([found]() { return found; });
    }

    QByteArray archiveFile(const QString &archivePath, const QString &fileName) override
    {
        if (archivePath != archive || !files.contains(fileName))
            throw Pxa::ConfigurationError(fileName, QStringLiteral("cannot be opened"));
        return files.value(fileName);
    }
};

} // namespace HalcyraTest
