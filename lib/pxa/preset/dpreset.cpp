#include "pxa/preset/dpreset.h"
#include "pxa/core/metatypes.h"

#include <limits>

#include "pxa/core/exception.h"
#include "pxa/limits/modellimits.h"
#include "pxa/preset/presetcontext.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

namespace {

const QString contextTag = QStringLiteral("context");
const QString matrixTag = QStringLiteral("matrix");

bool isContextAddress(const TIAddr &address)
{
    return !address.isEmpty() && address.at(0).tag == contextTag;
}

bool isMatrixAddress(const TIAddr &address)
{
    return !address.isEmpty() && address.at(0).tag == matrixTag;
}

} // namespace

int maxPresetNameLength()
{
    return 22;
}

DPreset::DPreset(PresetDescription *description, QObject *parent)
    : QObject(parent)
    , m_description(description)
{
    registerMetaTypes();
    m_root = buildRoot();
    m_routingMatrix = new RoutingMatrix(this);
    bindMatrix();
}

DPreset::DPreset(PresetDescription *description, const QStringList &replacedDeviceChildren, QObject *parent)
    : QObject(parent)
    , m_description(description)
{
    registerMetaTypes();
    m_root = buildRoot(replacedDeviceChildren);
    m_routingMatrix = new RoutingMatrix(this);
    // The counts that the left-out defaults would have had.
    const TreeItem *device = deviceItem();
    auto defaultCount = [&](const QString &tag) {
        if (!replacedDeviceChildren.contains(tag))
            return device->childCount(tag);
        const ChildSpec spec = device->description()->childSpec(tag);
        return qMax(0, qMin(spec.minCount, spec.maxCount));
    };
    m_routingMatrix->resize(defaultCount(QStringLiteral("input")), defaultCount(QStringLiteral("output")));
    connect(m_routingMatrix, &RoutingMatrix::entryChanged, this, &DPreset::onMatrixEntryChanged,
            Qt::UniqueConnection);
}

DPreset::~DPreset()
{
    m_context.reset();
    delete m_root;
}

TreeItem *DPreset::buildRoot(const QStringList &replacedDeviceChildren)
{
    const TreeItemDescription *configuration = m_description->itemDescription(QStringLiteral("configuration"));
    TreeItem *root = replacedDeviceChildren.isEmpty()
        ? new TreeItem(configuration, true)
        : TreeItem::defaultTreeWithout(configuration, QStringLiteral("device"), replacedDeviceChildren);
    root->setObserver(this);
    return root;
}

void DPreset::bindMatrix()
{
    m_routingMatrix->resizeToDevice(deviceItem());
    connect(m_routingMatrix, &RoutingMatrix::entryChanged, this, &DPreset::onMatrixEntryChanged,
            Qt::UniqueConnection);
}

TreeItem *DPreset::deviceItem() const
{
    return m_root->child(QStringLiteral("device"), 0);
}

TreeItemDescription *DPreset::itemDescription(const QString &tag) const
{
    return m_description->itemDescription(tag);
}

TreeItem *DPreset::item(const TIAddr &address) const
{
    TreeItem *node = m_root;
    for (const TIAddr::Part &part : address.parts())
        node = node->child(part.tag, part.index);
    return node;
}

TreeItem *DPreset::findItem(const TIAddr &address) const
{
    TreeItem *node = m_root;
    for (const TIAddr::Part &part : address.parts()) {
        node = node->findChild(part.tag, part.index);
        if (!node)
            return nullptr;
    }
    return node;
}

bool DPreset::exists(const TIAddr &address) const
{
    if (address.isEmpty())
        return false;
    if (isContextAddress(address))
        return m_context && m_context->accepts(address);
    if (isMatrixAddress(address))
        return m_description->hasRoutingMatrix() && m_routingMatrix->exists(address);
    const TreeItem *node = m_root;
    for (const TIAddr::Part &part : address.parts()) {
        if (part.index < 0 || part.index >= node->childCount(part.tag))
            return false;
        node = node->child(part.tag, part.index);
    }
    return true;
}

QVariant DPreset::value(const TIAddr &address) const
{
    if (isContextAddress(address))
        return m_context ? m_context->value(address) : QVariant();
    if (isMatrixAddress(address))
        return m_routingMatrix->value(address);
    return item(address)->value();
}

int DPreset::childCount(const TIAddr &address, const QString &tag) const
{
    return item(address)->childCount(tag);
}

bool DPreset::setValue(const TIAddr &address, const QVariant &value, bool adjust)
{
    QVariant v = value;
    if (adjust) {
        const TreeItemDescription *description = m_description->itemDescription(address.lastTag());
        if (description && !description->isEnum()) {
            v = description->normalizedValue(v);
            if (description->valueType() == QMetaType::QString) {
                if (description->maximum <= double(std::numeric_limits<int>::max())
                    && description->maximum >= 0)
                    v = v.toString().left(int(description->maximum));
            } else if (description->valueType() == QMetaType::Double) {
                bool ok = false;
                const double number = v.toDouble(&ok);
                if (ok) {
                    const QPair<double, double> range = valueRange(address);
                    v = qBound(range.first, number, range.second);
                }
            }
        }
    }
    return m_description->setValue(*this, address, v);
}

bool DPreset::setValueMatching(const TIBA &patterns, const QVariant &value)
{
    bool changed = false;
    const QList<TreeItem *> nodes = itemsMatching(patterns);
    for (TreeItem *node : nodes) {
        if (node->setValue(value))
            changed = true;
    }
    return changed;
}

QList<TreeItem *> DPreset::itemsMatching(const TIBA &patterns) const
{
    QList<TreeItem *> result;
    for (const TIAddr &pattern : patterns) {
        QList<TreeItem *> current{m_root};
        for (const TIAddr::Part &part : pattern.parts()) {
            QList<TreeItem *> next;
            for (TreeItem *node : qAsConst(current)) {
                if (part.index == -1) {
                    next += node->children(part.tag);
                } else if (TreeItem *c = node->findChild(part.tag, part.index)) {
                    next.append(c);
                }
            }
            current = next;
        }
        result += current;
    }
    return result;
}

QList<TIAddr> DPreset::addressesMatching(const TIBA &patterns) const
{
    QList<TIAddr> result;
    const QList<TreeItem *> nodes = itemsMatching(patterns);
    for (const TreeItem *node : nodes)
        result.append(TIAddr::fromTreeItem(node));
    return result;
}

QPair<double, double> DPreset::valueRange(const TIAddr &address) const
{
    QPair<double, double> range = m_description->valueRange(address.lastTag());
    const ModelLimits *limits = m_description->modelLimits();
    if (limits && m_context) {
        const DeviceIdentity identity = m_context->deviceIdentity();
        if (identity.vendor != VendorId::NotSet) {
            if (const auto limited = limits->valueRange(m_presetTypeId, identity, address))
                range = *limited;
        }
    }
    return range;
}

QList<PresetError> DPreset::presetErrors() const
{
    return m_description->presetErrors(*this);
}

QPair<double, double> DPreset::recommendedRange(const TIAddr &address) const
{
    return m_description->recommendedRange(*this, address);
}

QList<ItemGroup> DPreset::itemGroups() const
{
    return m_description->itemGroups(*this);
}

void DPreset::setChildCount(const TIAddr &parentAddress, const QString &tag, int n)
{
    m_description->setChildCount(*this, parentAddress, tag, n);
}

DPreset *DPreset::clone() const
{
    auto *copy = new DPreset(m_description);
    copy->m_context = m_context;
    copy->m_presetTypeId = m_presetTypeId;
    copy->replaceDeviceQuiet(deviceItem()->clone());
    // Copied after the device swap, which sized the copy's matrix to the same device.
    copy->m_routingMatrix->copyFrom(*m_routingMatrix);
    return copy;
}

void DPreset::copyFrom(const DPreset &other, bool keepContext)
{
    emit presetAboutToChange();
    if (other.m_description != m_description) {
        m_description = other.m_description;
        TreeItem *oldRoot = m_root;
        m_root = buildRoot();
        delete oldRoot;
    }
    if (!keepContext)
        takeContext(other.m_context);
    m_presetTypeId = other.m_presetTypeId;
    replaceDeviceQuiet(other.deviceItem()->clone());
    m_routingMatrix->copyFrom(*other.m_routingMatrix);
    emit presetChanged();
}

void DPreset::replaceDevice(TreeItem *device)
{
    emit presetAboutToChange();
    replaceDeviceQuiet(device);
    emit presetChanged();
}

void DPreset::replaceDeviceQuiet(TreeItem *device)
{
    delete deviceItem();
    m_root->adoptChild(device);
    m_root->fixChildCounts();
    m_routingMatrix->resizeToDevice(deviceItem());
}

void DPreset::setContext(const QSharedPointer<PresetContext> &context)
{
    takeContext(context);
}

void DPreset::takeContext(const QSharedPointer<PresetContext> &context)
{
    if (m_context)
        disconnect(m_context.data(), nullptr, this, nullptr);
    m_context = context;
    if (m_context)
        connect(m_context.data(), &PresetContext::valueChanged, this, &DPreset::valueChanged);
}

void DPreset::treeItemChanged(const QList<TreeItem *> &chain)
{
    const TIAddr address = TIAddr::fromItemChain(chain);
    emit valueChanged(address);
    const TIBA dependents = m_description->rangeDependents(address);
    if (dependents.isEmpty())
        return;
    const QList<TIAddr> addresses = addressesMatching(dependents);
    for (const TIAddr &a : addresses)
        emit recommendedRangeChanged(a);
}

void DPreset::treeStructureChanged(TreeItem *node, ChangeType type, const QString &tag, int index)
{
    emit structureChanged(TIAddr::fromTreeItem(node), type, TIAddr{}.child(tag, index));
}

void DPreset::onMatrixEntryChanged(int input, int output)
{
    emit valueChanged(RoutingMatrix::entryAddress(input, output));
}

} // namespace Pxa
