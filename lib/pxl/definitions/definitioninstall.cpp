#include "pxl/definitions/definitioninstall.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "pxl/core/logcategories.h"
#include "pxl/db/sqlhelpers.h"

namespace Pxl {

namespace {

const char installFilePrefix[] = ".install-";
constexpr qint64 staleInstallAgeSeconds = 10 * 60;

} // namespace

void removeStaleInstallFiles(const QDir &folder)
{
    static const QRegularExpression installFile(QStringLiteral("^\\.install-[A-Za-z0-9]{6}$"));
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-staleInstallAgeSeconds);
    const QFileInfoList files =
        folder.entryInfoList({QLatin1String(installFilePrefix) + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        if (!installFile.match(file.fileName()).hasMatch() || file.lastModified().toUTC() > limit)
            continue;
        qCDebug(lcDefinitions).noquote() << "Removing the leftover of an install" << file.absoluteFilePath();
        if (!QFile::remove(file.absoluteFilePath()))
            qCWarning(lcDefinitions).noquote() << "Could not remove the leftover" << file.absoluteFilePath();
    }
}

bool installFileCopy(const QString &source, const QString &target, const std::function<bool(const QString &)> &accept)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcDefinitions).noquote() << "Cannot read" << source << ":" << in.errorString();
        return false;
    }
    // Hidden, so that a scan of the folder never takes it for a definition.
    QTemporaryFile out(QFileInfo(target).absolutePath() + QLatin1Char('/') + QLatin1String(installFilePrefix)
                       + QStringLiteral("XXXXXX"));
    if (!out.open()) {
        qCWarning(lcDefinitions).noquote() << "Cannot write beside" << target << ":" << out.errorString();
        return false;
    }
    constexpr qint64 chunk = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(bytes) != bytes.size())
            return false;
    }
    if (in.error() != QFileDevice::NoError || !out.flush())
        return false;
    out.close();
    if (accept && !accept(out.fileName()))
        return false;
    if (!syncFileToDisk(out.fileName()) || !replaceFileAtomically(out.fileName(), target)) {
        qCWarning(lcDefinitions).noquote() << "Cannot replace" << target;
        return false;
    }
    out.setAutoRemove(false);
    return true;
}

} // namespace Pxl
