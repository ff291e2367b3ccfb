/*
 * Runs the command-line operations and announces each one's exit code through the finished signal.
 * The signal is emitted before the slot returns, so a receiver must be connected before an
 * operation starts. JSON results go to standard output and failure reasons to standard error, so a
 * calling script can tell them apart.
 */
#include "scriptrunner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>

#include <cstdio>

#include "dsdbuilder.h"
#include "logcategories.h"
#include "pxa/core/exception.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/xovpresetlibdescription.h"

namespace Ovu {

ScriptRunner::ScriptRunner(Pxl::DCRUniversal *registry)
    : m_registry(registry)
{
}

void ScriptRunner::buildSpeakerLibraryIndex(const QString &folder)
{
    emit finished(printXovIndex(folder.isEmpty() ? QStringLiteral(":/vendor/speaker_library") : folder));
}

void ScriptRunner::generateDefinitions(const QString &folder)
{
    QString reason;
    const int result = generateDsd(folder, m_registry, &reason);
    if (result != 0)
        printFailure(reason);
    emit finished(result);
}

void ScriptRunner::printFailure(const QString &reason)
{
    // A script's caller reads its terminal, not the day's log.
    const QByteArray line = reason.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

int ScriptRunner::printXovIndex(const QString &folder)
{
    const QDir dir(folder);
    QStringList paths;
    // Sorting by name fixes the load order, and so which unreadable file is reported first. A
    // folder without files gives the index of an empty library and still returns 0.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        paths.append(dir.absoluteFilePath(name));
    Pxl::SpeakerLibrary library(m_registry, nullptr);
    for (const QString &path : qAsConst(paths)) {
        try {
            library.loadDsd(path);
        } catch (const Pxa::Exception &e) {
            qCCritical(lcStartup).noquote() << "DSD" << path << "cannot be read: " << e.message();
            printFailure(QStringLiteral("DSD %1 cannot be read: %2").arg(path, e.message()));
            // Stops at the first unreadable definition, before anything is written to standard
            // output, so a caller never gets a partial index.
            return 1;
        }
    }
    QStringList ids;
    for (const QString &id : library.entries().keys())
        ids.append(QStringLiteral("DsdId(\"%1\")").arg(id));
    // For the ids a and b this logs (DsdId("a"), DsdId("b")).
    qCInfo(lcStartup).noquote() << "Parsed DSDs:" << QStringLiteral("(") + ids.join(QStringLiteral(", ")) + QStringLiteral(")");
    const QByteArray json = QJsonDocument(Pxl::xovPresetLibJson(library)).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fflush(stdout);
    return 0;
}

QByteArray ScriptRunner::fileSuffixesJson()
{
    QJsonObject suffixes;
    // The same suffix that generateDsd gives to an archive that passed its check; the two must
    // agree. QJsonObject orders its keys alphabetically, so the order of these inserts does not
    // show in the output.
    suffixes.insert(QStringLiteral("speaker-definition"), QStringLiteral("hysd"));
    suffixes.insert(QStringLiteral("user-preset"), QStringLiteral("hydp"));
    suffixes.insert(QStringLiteral("device-definition"), QStringLiteral("ddd"));
    suffixes.insert(QStringLiteral("cuscon-definition"), QStringLiteral("hycd"));
    return QJsonDocument(suffixes).toJson(QJsonDocument::Indented);
}

void ScriptRunner::printFileSuffixes()
{
    const QByteArray json = fileSuffixesJson();
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fflush(stdout);
    emit finished(0);
}

} // namespace Ovu
