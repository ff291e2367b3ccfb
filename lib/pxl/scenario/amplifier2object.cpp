#include "pxl/scenario/amplifier2object.h"

#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxl/context/globalpresetcontext.h"
#include "pxl/core/logcategories.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

#include <QCoreApplication>

namespace Pxl {

QVector<Pxa::XoverPresetInfoList::Key> amplifier2InputSpeakerPresetKeys(const Pxa::DPreset &preset)
{
    QVector<Pxa::XoverPresetInfoList::Key> keys;
    const int inputs = preset.childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"));
    for (int i = 0; i < inputs; ++i) {
        const Pxa::TIAddr ref = Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), i).child(
            QStringLiteral("speaker-preset-ref"));
        if (!preset.exists(ref))
            continue;
        // An input without a speaker preset names nothing to look for.
        const Pxa::XoverPresetInfoList::Key key = speakerPresetKey(preset.item(ref));
        if (!key.presetId.isEmpty())
            keys.append(key);
    }
    return keys;
}

Amplifier2Object::Amplifier2Object(AbstractPersistentObjectsModel *model, const QSqlRecord &row)
    : AmplifierGenericObject(model, row)
{
    if (!m_workingPreset)
        return;
    DevicesModel *devices = devicesModel();
    DCRUniversal *registry = devices ? devices->registry() : nullptr;
    auto context = QSharedPointer<GlobalPresetContext>::create(registry ? registry->modelLimits() : nullptr);
    m_context = context;
    m_workingPreset->setContext(m_context);
    context->setDeviceInfo(deviceSpec());
    setUpWriteBack();
}

QVector<AmplifierGenericObject::Source> Amplifier2Object::outputSources(const QString &portId)
{
    const QStringList parts = portId.split(QLatin1Char('.'));
    bool number = false;
    const int n = parts.size() == 2 ? parts[1].toInt(&number) : -1;
    if (parts.size() != 2 || parts[0] != QLatin1String("amp") || !number || n < 0) {
        qCWarning(lcScenario).noquote() << "Unsupported port type for Amplifier2Object:" << name() << "/" << portId
                                        << " - not implemented!";
        return {};
    }
    if (!m_workingPreset)
        return {};
    const Pxa::TIAddr ref =
        Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), n).child(QStringLiteral("input-ref"));
    const int input = m_workingPreset->exists(ref) ? m_workingPreset->value(ref).toInt() : -1;
    if (input < 0)
        return {};
    const Pxa::TIAddr inputAddress = Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), input);
    const Pxa::TIAddr typeAddress = inputAddress.child(QStringLiteral("inputtype"));
    const int type = m_workingPreset->exists(typeAddress) ? m_workingPreset->value(typeAddress).toInt() : 16;
    QVector<Source> sources;
    for (int elementary : elementaryInputTypes(type))
        sources.append({inputAddress, elementary});
    return sources;
}

QStringList Amplifier2Object::outputPorts()
{
    QStringList ports;
    const int outputs =
        m_workingPreset ? m_workingPreset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output")) : 0;
    for (int i = 0; i < outputs; ++i)
        ports.append(amplifierOutputId(i));
    return ports;
}

QStringList Amplifier2Object::inputPorts()
{
    QStringList ports;
    const Pxa::AmplifierCharacteristic hardware(deviceTypeId(), 0);
    for (int type : hardware.restrictedInputSources())
        ports.append(hardwareInputId(type));
    return ports;
}

QString Amplifier2Object::verifyPreset(Pxa::DPreset *preset)
{
    if (!preset)
        return QString();
    DevicesModel *devices = devicesModel();
    ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
    const QVector<Pxa::XoverPresetInfoList::Key> keys = amplifier2InputSpeakerPresetKeys(*preset);
    const bool installed = library ? library->containsAllSpeakerPresets(keys) : keys.isEmpty();
    return installed ? QString() : QCoreApplication::translate("Pxl::Amplifier2Object", "Missing speaker definition");
}

} // namespace Pxl
