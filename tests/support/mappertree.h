#pragma once

#include <QSet>
#include <QtEndian>
#include <functional>
#include <QStringList>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/imagebytes.h"

// Tree helpers of the image mapper tests.
namespace MapperTree {

// The message of the exception of type E that f throws, or "<no failure>".
template<typename E>
QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

inline void dump(const Pxa::TreeItem *item, const QString &prefix, const QSet<QString> &skipped, QStringList &out)
{
    if (skipped.contains(item->xmlTag()))
        return;
    const QString here = prefix + QLatin1Char('/') + item->xmlTag() + QLatin1Char('[')
                         + QString::number(item->indexAmongSiblings()) + ']';
    const QVariant v = item->value();
    if (v.userType() == Pxa::floatVectorTypeId()) {
        const FloatVector f = v.value<FloatVector>();
        QString text = QStringLiteral("FloatVector(%1)").arg(f.size());
        for (float x : f)
            text += QLatin1Char(' ') + QString::number(double(x), 'g', 9);
        out.append(here + QLatin1Char('=') + text);
    } else {
        out.append(here + QLatin1Char('=') + item->valueToString());
    }
    for (const Pxa::TreeItem *c : item->children())
        dump(c, here, skipped, out);
}

// Every value under "device" but those of the skipped tags (and their
// subtrees), sorted: reading appends children in its own order.
inline QStringList dumpOf(const Pxa::DPreset &preset, const QSet<QString> &skipped = {})
{
    QStringList out;
    dump(preset.item(Pxa::TIAddr{QStringLiteral("device")}), QString(), skipped, out);
    out.sort();
    return out;
}

// Moves every leaf value but FIR vectors off its default by one or two
// binary steps (flags flipped, list indexes moved, texts filled), so that no
// field can pass a round trip by staying zero.
inline void perturb(Pxa::TreeItem *item, int salt)
{
    const Pxa::TreeItemDescription *d = item->description();
    const QString tag = item->xmlTag();
    if (d->valueType() == QMetaType::Bool) {
        item->setValue(!item->value().toBool());
    } else if (d->isEnum() || !d->valueList().isEmpty()) {
        const int n = d->valueList().size();
        const int b = d->binaryValueFromVariant(item->value());
        item->setBinaryValue(b + 1 < n ? b + 1 : b - 1);
    } else if (d->valueType() == QMetaType::Int || d->valueType() == QMetaType::Double) {
        const int b = d->binaryValueFromVariant(item->value());
        item->setBinaryValue(b > 0 ? b - 1 - salt % 2 : b + 1 + salt % 2);
    } else if (d->valueType() == QMetaType::QString) {
        item->setValue(QStringLiteral("%1 %2").arg(tag.left(8)).arg(salt % 10000));
    }
    int i = 0;
    for (Pxa::TreeItem *c : item->children())
        perturb(c, (salt * 7 + ++i) % 100000);
}

// Taps that are not zero and differ per salt.
inline FloatVector taps(int n, int salt)
{
    FloatVector t(n);
    for (int i = 0; i < n; ++i)
        t[i] = float(0.001 * (i % 97) - 0.03 * salt);
    return t;
}

// Sets a filter item: order, active, characteristic index, filter type index.
inline void setFilter(Pxa::TreeItem *filter, int order, bool active, int characteristic = 2, int type = 0)
{
    filter->child(QStringLiteral("order"))->setBinaryValue(order - 1);
    filter->setChildValue(QStringLiteral("active"), active);
    filter->child(QStringLiteral("characteristic"))->setBinaryValue(characteristic);
    filter->child(QStringLiteral("filtertype"))->setBinaryValue(type);
}

} // namespace MapperTree

#include "pxa/image/binarymapperbase.h"
#include "pxa/converter/presetimagemappers.h"
#include "pxa/repo/deviceconfigrepo.h"

namespace MapperTree {

// A repository that knows one preset type, its description and the mapper
// the library registers for it.
class OneTypeRepo : public Pxa::DeviceConfigRepo
{
public:
    OneTypeRepo(int presetTypeId, Pxa::PresetDescription *description)
        : m_presetTypeId(presetTypeId), m_description(description)
    {
    }
    Pxa::PresetDescription *presetDescriptionForPti(int pti) const override
    {
        return pti == m_presetTypeId ? m_description : nullptr;
    }
    Pxa::BinaryMapperBase *binaryMapperForPti(int pti) const override
    {
        return Pxa::createPresetImageMapper(pti, presetDescriptionForPti(pti));
    }
    Pxa::AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int) const override { return nullptr; }

private:
    int m_presetTypeId;
    Pxa::PresetDescription *m_description;
};

} // namespace MapperTree
