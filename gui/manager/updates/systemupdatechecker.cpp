#include "manager/updates/systemupdatechecker.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#include "common/core/logcategories.h"

using PxaGui::lcUpdates;

namespace {

const char *const kOversizedProperty = "halcyraOversized";

QStringList stringList(const QJsonValue &value)
{
    QStringList texts;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        texts.append(element.toString());
    return texts;
}

} // namespace

const char *const SystemUpdateChecker::kAddressKey = "updateAddress";

SystemUpdateChecker::SystemUpdateChecker(const QString &runningVersion, const QString &baseAddress, QObject *parent)
    : QObject(parent)
    , m_baseAddress(baseAddress)
    , m_runningVersion(runningVersion)
    , m_network(new QNetworkAccessManager(this))
{
    if (!m_baseAddress.endsWith(QLatin1Char('/')))
        m_baseAddress.append(QLatin1Char('/'));
    connect(m_network, &QNetworkAccessManager::finished, this, &SystemUpdateChecker::onReplyFinished);
}

QString SystemUpdateChecker::configuredAddress()
{
    return QSettings().value(QLatin1String(kAddressKey)).toString().trimmed();
}

bool SystemUpdateChecker::isAcceptedAddress(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    QHostAddress host;
    return host.setAddress(address.host()) && host.isLoopback();
}

void SystemUpdateChecker::check()
{
    const QUrl history(m_baseAddress + QStringLiteral("version_history.json"));
    if (m_baseAddress == QLatin1String("/"))
        return;
    if (!isAcceptedAddress(history)) {
        qCWarning(lcUpdates).noquote() << "Update address is neither HTTPS nor loopback, no update check:"
                                       << m_baseAddress;
        return;
    }
    qCDebug(lcUpdates).noquote() << "Checking for updates on" << m_baseAddress << "...";
    QNetworkReply *reply = m_network->get(QNetworkRequest(history));
    // Stop reading as soon as the reply grows beyond the cap.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxReplySize || total > kMaxReplySize) {
            reply->setProperty(kOversizedProperty, true);
            reply->abort();
        }
    });
    m_state = 1;
}

void SystemUpdateChecker::onReplyFinished(QNetworkReply *reply)
{
    qCDebug(lcUpdates) << "Got reply:" << reply->bytesAvailable() << "bytes";
    if (m_state == 1) {
        QByteArray bytes;
        if (reply->property(kOversizedProperty).toBool() || reply->bytesAvailable() > kMaxReplySize) {
            qCWarning(lcUpdates) << "Reply exceeds" << kMaxReplySize << "bytes, dropped.";
        } else if (reply->error() != QNetworkReply::NoError) {
            qCDebug(lcUpdates).noquote() << "Update check failed:" << reply->errorString();
        } else {
            bytes = reply->readAll();
        }
        processReply(bytes);
    } else {
        qCDebug(lcUpdates) << "Got some NetworkReply in state" << m_state;
    }
    reply->deleteLater();
}

void SystemUpdateChecker::processReply(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonArray versions;
    if (document.isArray())
        versions = document.array();
    else
        qCWarning(lcUpdates) << "Reply is not a json-array:" << bytes;

    for (const QJsonValue &element : qAsConst(versions)) {
        if (element.isObject())
            qCDebug(lcUpdates) << "Found version:" << element.toObject().value(QLatin1String("name")).toString();
        else
            qCDebug(lcUpdates) << "Found a non-object element";
    }
    qCDebug(lcUpdates) << "Current version is" << m_runningVersion;

    // The objects after the first one that names the running version, by text equality.
    QList<QJsonObject> newer;
    bool runningFound = false;
    for (const QJsonValue &element : qAsConst(versions)) {
        if (!element.isObject())
            continue;
        const QJsonObject version = element.toObject();
        if (runningFound)
            newer.append(version);
        else if (version.value(QLatin1String("name")).toString() == m_runningVersion)
            runningFound = true;
    }
    if (newer.isEmpty()) {
        qCDebug(lcUpdates) << "No updates found.";
        return;
    }

    History history;
    bool installerRequired = false;
    QString message;
    for (const QJsonObject &version : qAsConst(newer)) {
        history.append({version.value(QLatin1String("name")).toString(),
                        stringList(version.value(QLatin1String("description"))),
                        stringList(version.value(QLatin1String("description_designer"))),
                        stringList(version.value(QLatin1String("description_orv")))});
        installerRequired = installerRequired || version.value(QLatin1String("installer_required")).toBool(false);
        if (message.isEmpty())
            message = version.value(QLatin1String("message")).toString();
    }

    for (const QJsonObject &version : qAsConst(newer)) {
        const QString name = version.value(QLatin1String("name")).toString();
        if (name.isEmpty()) {
            qCWarning(lcUpdates) << "Found version without name in history. Skipping.";
            continue;
        }
        const QJsonArray files = version.value(QLatin1String("files_changed")).toArray();
        for (const QJsonValue &file : files) {
            const QString path = file.toString();
            if (path.isEmpty())
                qCWarning(lcUpdates) << "Found unnamed file in history. Skipping.";
            else
                m_changedFiles.insert(path, QUrl(m_baseAddress + name + QLatin1Char('/') + path));
        }
        if (!files.isEmpty())
            m_changedFiles.insert(QStringLiteral("cats/%1.cat").arg(name),
                                  QUrl(m_baseAddress + name + QStringLiteral("/files.cat")));
    }

    qCDebug(lcUpdates) << "files:" << m_changedFiles;
    emit updateAvailable(history, installerRequired, message);
}
