#include "pxl/userpresets/userpresetnames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalBlocker>

#include "pxa/devices/presetlistsyncer.h"
#include "pxa/tables/globaltables.h"
#include "pxl/registry/devicecapabilities.h"

namespace Pxl {

namespace Pup {

QString defaultUserPresetName()
{
    return QCoreApplication::translate("Pxl::Pup", "Preset %1")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd HH:mm")));
}

} // namespace Pup

UserPresetNameValidator::UserPresetNameValidator(QObject *parent)
    : QRegularExpressionValidator(Pxa::asciiNamePattern(), parent)
{
}

void UserPresetNameValidator::setPresetListSyncer(Pxa::PresetListSyncer *syncer)
{
    if (syncer == m_syncer)
        return;
    if (m_syncer)
        disconnect(m_syncer, nullptr, this, nullptr);
    m_syncer = syncer;
    if (syncer)
        connect(syncer, &Pxa::PresetListSyncer::retrievedPresetList, this, &QValidator::changed);
    setPattern(syncer ? deviceNameRegex(syncer->deviceData()) : Pxa::latin1NamePattern());
    emit changed();
}

void UserPresetNameValidator::setPattern(const QRegularExpression &pattern)
{
    if (pattern == regularExpression())
        return;
    // The one change signal of a new binding is emitted by the caller.
    {
        const QSignalBlocker blocker(this);
        setRegularExpression(pattern);
    }
    emit regularExpressionChanged(pattern);
}

QValidator::State UserPresetNameValidator::validate(QString &input, int &pos) const
{
    const State result = QRegularExpressionValidator::validate(input, pos);
    if (m_syncer && result == Acceptable && m_syncer->presetList().containsName(input))
        return Intermediate;
    return result;
}

} // namespace Pxl
