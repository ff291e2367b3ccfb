#include "scriptrunner.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "logcategories.h"

namespace Ovu {

ScriptRunner::ScriptRunner(Pxl::DCRUniversal *registry)
    : m_registry(registry)
{
}

void ScriptRunner::reportNoSpeakerLibraries(const char *option)
{
    const QString text = QStringLiteral("--%1: speaker libraries are not available in this version yet")
                             .arg(QLatin1String(option));
    qCCritical(lcStartup).noquote() << text;
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    emit finished(1);
}

void ScriptRunner::buildSpeakerLibraryIndex(const QString &)
{
    reportNoSpeakerLibraries("xovIdx");
}

void ScriptRunner::generateDefinitions(const QString &)
{
    reportNoSpeakerLibraries("dsdgen");
}

QByteArray ScriptRunner::fileSuffixesJson()
{
    QJsonObject suffixes;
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
