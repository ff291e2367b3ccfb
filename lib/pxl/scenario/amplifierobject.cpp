/*
 * Ties a working preset of user changes to the base preset it refers to, and answers port and
 * routing questions from that base and the DSP definition. The constructor shares a
 * UserPresetContext with the working preset and fills it through takeBasePreset; the presetChanged
 * signal repeats that step, so the base follows the address in the preset. Patching, validation
 * and outputSources read the base back through basePreset(), while the port lists come from
 * dspDefinition(). A missing preset, base or definition leads to a null, false or empty result
 * that callers have to handle.
 */
#include "pxl/scenario/amplifierobject.h"

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/childspec.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/scenario/portids.h"
#include "pxl/userpresets/pup.h"

#include <algorithm>
#include <limits>

namespace Pxl {

AmplifierObject::AmplifierObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row)
    : AmplifierGenericObject(model, row)
{
    // Without a working preset no context is created here, which is why the accessors below test
    // for a null context.
    if (!m_workingPreset)
        return;
    m_context = QSharedPointer<UserPresetContext>::create();
    m_workingPreset->setContext(m_context);
    takeBasePreset(makeBaseForIndex(Pup::basePresetAddr(*m_workingPreset).index));
    // Passing this as the context object ends the connection with the amplifier, so the lambda
    // can't run on a destroyed one. The address is read again because the changed preset may name
    // another base index.
    connect(m_workingPreset, &Pxa::DPreset::presetChanged, this, [this]() {
        takeBasePreset(makeBaseForIndex(Pup::basePresetAddr(*m_workingPreset).index));
    });
    setUpWriteBack();
}

UserPresetContext *AmplifierObject::userContext() const
{
    // The unchecked cast relies on the constructor having stored a UserPresetContext in m_context.
    return static_cast<UserPresetContext *>(m_context.data());
}

void AmplifierObject::takeBasePreset(std::unique_ptr<Pxa::DPreset> base)
{
    // release() hands the base over to the context. Without a context the unique_ptr still owns it
    // and deletes it on return.
    if (UserPresetContext *context = userContext())
        context->setBasePreset(base.release());
}

Pxa::DPreset *AmplifierObject::basePreset() const
{
    UserPresetContext *context = userContext();
    return context ? context->basePreset() : nullptr;
}

std::unique_ptr<Pxa::DPreset> AmplifierObject::patchedPreset()
{
    Pxa::DPreset *base = basePreset();
    if (!base || !m_workingPreset)
        return nullptr;
    // The changes go into a clone, so the base held by the context stays as it was even when
    // applying throws halfway.
    std::unique_ptr<Pxa::DPreset> patched(base->clone());
    try {
        Pup::applyToBasePreset(*m_workingPreset, *patched);
    } catch (const Pxa::Exception &e) {
        qCWarning(lcScenario).noquote() << "Failed to build patched preset:" << e.message();
        return nullptr;
    }
    return patched;
}

bool AmplifierObject::isPresetValid()
{
    Pxa::DPreset *base = basePreset();
    // An empty string from verifyStructure means no problem. A missing working preset is reported
    // with the same text as a missing base.
    const QString problem =
        base && m_workingPreset ? Pup::verifyStructure(*m_workingPreset, *base) : QStringLiteral("no base preset");
    if (problem.isEmpty())
        return true;
    qCWarning(lcScenario).noquote() << "Error while validating preset" << problem;
    return false;
}

QStringList AmplifierObject::outputPorts()
{
    DbManager *definition = dspDefinition();
    if (!definition) {
        qCWarning(lcScenario).noquote() << name() << "has no definition";
        return {};
    }
    const Pxa::AmplifierCharacteristic &hardware = definition->ampHardware();
    QStringList ports;
    // With a flagged id the count comes from the preset description and the ids are hardware
    // outputs; otherwise the DAC count decides and the ids are amplifier outputs. A missing
    // description or device item leaves the count at 0.
    if (hardware.isFlaggedId()) {
        int outputs = 0;
        if (Pxa::PresetDescription *description = definition->globalPresetDescription()) {
            if (Pxa::TreeItemDescription *device = description->itemDescription(QStringLiteral("device")))
                outputs = device->childSpec(QStringLiteral("output")).maxCount;
        }
        // The smaller number wins: a maxCount of 8 with a limit of 4 gives ids for 0 to 3.
        outputs = std::min(outputs, hardware.outputCountLimit());
        for (int i = 0; i < outputs; ++i)
            ports.append(hardwareOutputId(i));
        return ports;
    }
    for (int i = 0; i < hardware.dacOutputCount(); ++i)
        ports.append(amplifierOutputId(i));
    return ports;
}

QStringList AmplifierObject::inputPorts()
{
    DbManager *definition = dspDefinition();
    if (!definition) {
        qCWarning(lcScenario).noquote() << name() << "has no definition";
        return {};
    }
    QStringList ports;
    for (int type : definition->ampHardware().restrictedInputSources())
        ports.append(hardwareInputId(type));
    return ports;
}

QVector<AmplifierGenericObject::Source> AmplifierObject::outputSources(const QString &portId)
{
    const QStringList parts = portId.split(QLatin1Char('.'));
    bool number = false;
    // The size test comes first, so parts[1] is read only when it exists. "hwo.2" gives 2; "amp.x"
    // leaves number false and is rejected below.
    const int n = parts.size() == 2 ? parts[1].toInt(&number) : -1;
    const bool known = parts.size() == 2 && (parts[0] == QLatin1String("amp") || parts[0] == QLatin1String("hwo"));
    if (!known || !number || n < 0) {
        qCWarning(lcScenario).noquote() << "Unsupported port type for AmplifierObject:" << name() << "/" << portId
                                        << " - not implemented!";
        return {};
    }
    Pxa::DPreset *base = basePreset();
    if (!base) {
        qCWarning(lcScenario).noquote() << "Preset for" << name() << "misses base - ignoring";
        return {};
    }
    int output = n;
    // An "amp" number is the output index itself, while a "hwo" number is looked up in the
    // output-map of the base. A missing map gives -1.
    if (parts[0] == QLatin1String("hwo")) {
        const Pxa::TIAddr map =
            Pxa::TIAddr::deviceRoot().child(QStringLiteral("hardwareoutput"), n).child(QStringLiteral("output-map"));
        output = base->exists(map) ? base->value(map).toInt() : -1;
    }
    // std::max keeps the address well formed when output is -1, so that the warning below can
    // print it.
    const Pxa::TIAddr typeAddress =
        Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), std::max(output, 0)).child(QStringLiteral("inputtype"));
    if (output < 0 || !base->exists(typeAddress)) {
        qCWarning(lcScenario).noquote() << "Preset for" << name() << "lacks addr" << typeAddress.toString();
        return {};
    }
    const int type = base->value(typeAddress).toInt();
    const int inputs = base->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"));
    // The position in this list is the input index, which the search below turns back into an
    // address.
    QVector<int> inputTypes;
    for (int k = 0; k < inputs; ++k)
        inputTypes.append(base->value(Pxa::TIAddr::deviceRoot()
                                          .child(QStringLiteral("input"), k)
                                          .child(QStringLiteral("inputtype")))
                              .toInt());
    QVector<Source> sources;
    for (int elementary : elementaryInputTypes(type)) {
        // The first input of a matching type is taken: with input types 4 and 7, elementary type 7
        // gives input 1. A type without an input is skipped and the others are kept.
        const int k = inputTypes.indexOf(elementary);
        if (k < 0) {
            qCWarning(lcScenario).noquote() << "Inconsistent Preset:" << elementary << "not found in inputs!";
            continue;
        }
        sources.append({Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), k), elementary});
    }
    return sources;
}

QVariant AmplifierObject::calcValue(const QString &name)
{
    if (name == QLatin1String("device_type")) {
        DbManager *definition = dspDefinition();
        return definition ? projectModelName(definition->projectSettings(), false) : QString();
    }
    return AmplifierGenericObject::calcValue(name);
}

} // namespace Pxl
