#pragma once

// Speaker definition archives (.hysd) for tests, made from the readable
// sources in tests/support/dsdsources: "<name>.json" is the document and the
// folder "<name>" holds the other files of the archive. The measurement data
// of the demo definition is written here from its description; the folder's
// own "hf.dat" (a louder box, for building the definition by hand with the
// program's script mode) is replaced by it.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <cmath>

#include "pxa/acoustics/radiatormeasurement.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/ziparchive.h"
#include "support/measurementfiles.h"

namespace HalcyraTest {

inline QString definitionSourceFolder()
{
    return qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/support/dsdsources");
}

inline QByteArray definitionSourceDocument(const QString &name)
{
    QFile file(definitionSourceFolder() + QLatin1Char('/') + name + QStringLiteral(".json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject definitionSourceObject(const QString &name)
{
    return QJsonDocument::fromJson(definitionSourceDocument(name)).object();
}

// The files of the source folder by their path inside it.
inline QMap<QString, QByteArray> definitionSourceFiles(const QString &name)
{
    QMap<QString, QByteArray> files;
    const QDir root(definitionSourceFolder() + QLatin1Char('/') + name);
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(root.relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

// The DAT file of the demo definition's measurement "hf" (quarter, 30 and
// 90 degree steps, four bands): a level falling off the axis.
inline QByteArray demoDatBytes()
{
    const std::string bytes = datFileBytes(
        Pxa::AzimuthRange::of(Pxa::MeasurementSymmetry::Quarter), 30, 90, 4,
        [](int, int polar, int band) { return float(1.0 / (1.0 + polar / 45.0) + 0.01 * band); },
        [](int, int polar, int) { return float(polar) * 0.01f; });
    return QByteArray(bytes.data(), int(bytes.size()));
}

// Writes the archive: the document enciphered as "speaker_library", then the
// files in name order.
inline bool writeHysd(const QString &target, const QByteArray &document, const QMap<QString, QByteArray> &files,
                      QString *error = nullptr)
{
    QVector<QPair<QString, QByteArray>> entries{{QStringLiteral("speaker_library"),
                                                 Pxl::SpeakerLibrary::encipherDocument(document)}};
    for (auto it = files.begin(); it != files.end(); ++it)
        entries.append({it.key(), it.value()});
    return Pxl::writeZipArchive(target, entries, error);
}

// The demo definition with its files, the document given as an object (so
// that tests can change it).
inline bool writeDemoHysd(const QString &target, const QJsonObject &document,
                          const QMap<QString, QByteArray> &extraFiles = {})
{
    QMap<QString, QByteArray> files = definitionSourceFiles(QStringLiteral("kv.demo"));
    files.insert(QStringLiteral("hf.dat"), demoDatBytes());
    for (auto it = extraFiles.begin(); it != extraFiles.end(); ++it)
        files.insert(it.key(), it.value());
    return writeHysd(target, QJsonDocument(document).toJson(QJsonDocument::Compact), files);
}

} // namespace HalcyraTest
