/*
 * Reads a whole JSON file and hands its bytes to parseJsonObject, which parses them and wraps the
 * top object with a path rooted at the file name.
 */
#include "pxa/json/jsonfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include "pxa/json/jsonerrors.h"

namespace Pxa {

JsonPathObject loadJsonFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigFileNotFoundError(fileName);
    return parseJsonObject(file.readAll(), fileName);
}

JsonPathObject parseJsonObject(const QByteArray &bytes, const QString &fileName)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw ConfigurationErrorJP(JsonPath().toString(),
                                   QStringLiteral("Failed parsing JSON:\n") + error.errorString());
    // Valid JSON may still have an array at the top, such as [1, 2], which has no keys to read by.
    if (!doc.isObject())
        throw ConfigurationErrorJP(JsonPath().toString(), QStringLiteral("File is not a JSON object."));
    return JsonPathObject(doc.object(), JsonPath(fileName));
}

} // namespace Pxa
