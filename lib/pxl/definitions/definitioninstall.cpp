#include "pxl/definitions/definitioninstall.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "pxl/core/logcategories.h"
#include "pxl/db/sqlhelpers.h"

namespace Pxl {

bool installFileCopy(const QString &source, const QString &target, const std::function<bool(const QString &)> &accept)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcDefinitions).noquote() << "Cannot read" << source << ":" << in.errorString();
        return false;
    }
    // Hidden, so that a scan of the folder never takes it for a definition.
    QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.install-XXXXXX"));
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
