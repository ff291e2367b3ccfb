#include "pxa/core/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Pxa {

QString toSafeFileName(const QString &text)
{
    static const QRegularExpression refused(QStringLiteral("[><:/\\\\|?*\"[:cntrl:]]"));
    return text.simplified().replace(refused, QStringLiteral("_"));
}

QString suggestedFilePath(const QString &location, const QString &baseName, const QString &suffix)
{
    const QFileInfo info(location);
    const QDir folder = info.isDir() ? QDir(location) : info.dir();
    return folder.filePath(toSafeFileName(baseName + QLatin1Char('.') + suffix));
}

std::string toStdFileName(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace Pxa
