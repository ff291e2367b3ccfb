/*
 * Cuts a preset into one preset per device component and joins such parts again. split() clones
 * the whole preset for each entry of the out-division and gives the clone that component's run of
 * outputs; preprocess() adds the check against the component count from the repository.
 * unprocess() goes the other way: it appends the outputs of the later parts to a copy of the first
 * and records the output counts as the out-division of a new PresetContext.
 */
#include "pxa/rqbin/rqbinpresetpreprocessor.h"

#include <QDebug>
#include <memory>

#include "pxa/image/imageerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/identity/devicedata.h"
#include "pxa/image/presetvalues.h"
#include "pxa/rqbin/rqbinpresetcontext.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"

using Pxa::DPreset;
using Pxa::TIAddr;

namespace RqBin {

namespace {

const TIAddr &componentIdxAddr()
{
    static const TIAddr a{"device", "component-spec-mini", "component-idx"};
    return a;
}

// Skips an address that is absent, so a preset without a component index passes through unchanged.
void trySet(DPreset &preset, const TIAddr &address, const QVariant &value)
{
    if (preset.exists(address))
        preset.setValue(address, value);
}

// Takes the division as a vector of int or as a list of variants. If it is absent, or one list
// entry does not convert to int, the result is empty and split() makes no parts.
QVector<int> outDivisionOf(const DPreset &preset)
{
    static const TIAddr at{"context", "out-division"};
    if (!preset.exists(at))
        return {};
    const QVariant v = preset.value(at);
    if (v.canConvert<QVector<int>>())
        return v.value<QVector<int>>();
    QVector<int> out;
    if (v.canConvert<QVariantList>()) {
        for (const QVariant &e : v.value<QVariantList>()) {
            bool ok = false;
            const int n = e.toInt(&ok);
            if (!ok)
                return {};
            out.append(n);
        }
    }
    return out;
}

// Owns the parts until release(), so an exception during splitting or from the count check deletes
// those already made.
struct PartsGuard
{
    QList<DPreset *> parts;
    ~PartsGuard() { qDeleteAll(parts); }
    QList<DPreset *> release()
    {
        QList<DPreset *> r = parts;
        parts.clear();
        return r;
    }
};

} // namespace

PresetPreprocessor::PresetPreprocessor(const Pxa::DeviceConfigRepo *repository) : m_repository(repository)
{
}

PresetPreprocessor::~PresetPreprocessor() = default;

QList<DPreset *> PresetPreprocessor::split(const DPreset &preset)
{
    const QVector<int> division = outDivisionOf(preset);
    qCDebug(Pxa::lcImage) << "split Out Division:" << division;
    PartsGuard guard;
    int offset = 0;
    for (int i = 0; i < division.size(); ++i) {
        std::unique_ptr<DPreset> part(preset.clone());
        trySet(*part, componentIdxAddr(), i);
        Pxa::TreeItem *device = part->deviceItem();
        // The clone still holds the outputs of all components, so they go before this component's
        // own are appended.
        device->removeChildren(QStringLiteral("output"));
        for (int k = 0; k < division.at(i); ++k) {
            // With a division of {2, 2}, part 0 copies outputs 0 and 1; offset is then 2 and part
            // 1 copies outputs 2 and 3.
            const Pxa::TreeItem *source = preset.item(TIAddr{"device", "output", offset + k});
            Pxa::TreeItem *copy = source->clone();
            device->appendChild(copy);
            qCDebug(Pxa::lcImage) << "part" << i << ", output:" << k + 1 << ", delay:"
                     << copy->childValue(QStringLiteral("delay")).toDouble();
        }
        part->setPresetTypeId(preset.presetTypeId());
        guard.parts.append(part.release());
        offset += division.at(i);
    }
    return guard.release();
}

QList<DPreset *> PresetPreprocessor::preprocess(const DPreset &preset, const Pxa::DeviceData &deviceData) const
{
    const int n = m_repository->ddeCount(deviceData);
    // An empty list means that no split is needed, not that it failed.
    if (n <= 1)
        return {};
    PartsGuard guard;
    guard.parts = split(preset);
    if (guard.parts.size() == n)
        return guard.release();
    throw Pxa::PresetIncompatible(Pxa::presetDeviceName(preset), deviceData.name(),
                                  QStringLiteral("Component number mismatch: %1 in device, %2 in preset")
                                      .arg(n)
                                      .arg(guard.parts.size()));
}

// A single part is changed in place and returned itself. Two or more give a new preset with the
// parent of the first part, and the parts stay unchanged, so the caller must tell these cases
// apart before deleting parts.
DPreset *PresetPreprocessor::unprocess(const QList<DPreset *> &parts, const Pxa::DeviceData &deviceData) const
{
    if (parts.isEmpty())
        throw Pxa::PresetUnprocessingError(0, QStringLiteral("Need at least one preset part"));
    QVector<int> counts{parts.first()->childCount(TIAddr{"device"}, QStringLiteral("output"))};
    // Captures counts by reference, so the context gets the entries that the loop below adds
    // before the call.
    auto installContext = [&](DPreset &joined) {
        // A joined preset belongs to no single component; -1 is also the value that the index
        // checks below let pass.
        trySet(joined, componentIdxAddr(), -1);
        auto context = QSharedPointer<PresetContext>::create(int(deviceData.deviceTypeId()));
        context->setOutDivision(counts);
        joined.setContext(context);
    };
    if (parts.size() == 1) {
        installContext(*parts.first());
        return parts.first();
    }
    std::unique_ptr<DPreset> joined(parts.first()->clone());
    const int first = Pxa::intValueOr(joined.get(), componentIdxAddr(), -1);
    if (first != -1 && first != 0)
        throw Pxa::PresetUnprocessingError(parts.size(),
                                           QStringLiteral("Wrong component idx: %1 (on initial component)").arg(first));
    for (int k = 1; k < parts.size(); ++k) {
        const DPreset *part = parts.at(k);
        // A part without an index, or with -1, is taken at its place in the list. Another index
        // must equal that place: parts numbered 0, 2, 1 fail at k = 1 with index 2.
        const int idx = part->exists(componentIdxAddr()) ? part->value(componentIdxAddr()).toInt() : -1;
        if (idx != -1 && idx != k)
            throw Pxa::PresetUnprocessingError(
                parts.size(), QStringLiteral("Wrong component idx: %1 (on component %2)").arg(idx).arg(k));
        const QList<Pxa::TreeItem *> outputs = part->deviceItem()->children(QStringLiteral("output"));
        for (const Pxa::TreeItem *o : outputs)
            joined->deviceItem()->appendChild(o->clone());
        counts.append(outputs.size());
    }
    installContext(*joined);
    joined->setParent(parts.first()->parent());
    return joined.release();
}

} // namespace RqBin
