#include "pxa/preset/routingmatrix.h"
#include "pxa/core/metatypes.h"

#include "pxa/tree/treeitem.h"

namespace Pxa {

namespace {

const QString routingMatrixTag = QStringLiteral("matrix");
const QString inputTag = QStringLiteral("input");
const QString outputTag = QStringLiteral("output");

} // namespace

bool RoutingItem::operator==(const RoutingItem &other) const
{
    return active == other.active && exclude == other.exclude && gain == other.gain
           && delay == other.delay;
}

RoutingMatrix::RoutingMatrix(QObject *parent)
    : QObject(parent)
{
    registerMetaTypes();
}

void RoutingMatrix::resize(int inputCount, int outputCount)
{
    inputCount = qMax(0, inputCount);
    outputCount = qMax(0, outputCount);
    m_rows.resize(inputCount);
    for (QVector<RoutingItem> &row : m_rows)
        row.resize(outputCount);
}

void RoutingMatrix::resizeToDevice(const TreeItem *device)
{
    resize(device->childCount(inputTag), device->childCount(outputTag));
}

int RoutingMatrix::inputCount() const
{
    return m_rows.size();
}

int RoutingMatrix::outputCount() const
{
    return m_rows.isEmpty() ? 0 : m_rows.first().size();
}

bool RoutingMatrix::contains(int input, int output) const
{
    return input >= 0 && input < inputCount() && output >= 0 && output < outputCount();
}

RoutingItem RoutingMatrix::entry(int input, int output) const
{
    if (!contains(input, output))
        return RoutingItem();
    return m_rows.at(input).at(output);
}

bool RoutingMatrix::setEntry(int input, int output, double gain, double delay, bool active,
                             bool exclude)
{
    if (!contains(input, output))
        return false;
    RoutingItem &item = m_rows[input][output];
    item.gain = gain;
    item.delay = delay;
    item.active = active;
    item.exclude = exclude;
    emit entryChanged(input, output);
    return true;
}

TIAddr RoutingMatrix::entryAddress(int input, int output)
{
    return TIAddr{routingMatrixTag, inputTag, input, outputTag, output, routingMatrixTag};
}

bool RoutingMatrix::exists(const TIAddr &address) const
{
    if (address.size() != 4 || address.at(0).tag != routingMatrixTag || address.at(3).tag != routingMatrixTag)
        return false;
    if (!address.containsTag(inputTag) || !address.containsTag(outputTag))
        return false;
    return contains(address.indexOfTag(inputTag), address.indexOfTag(outputTag));
}

QVariant RoutingMatrix::value(const TIAddr &address) const
{
    if (!exists(address))
        return QVariant();
    const RoutingItem item =
        m_rows.at(address.indexOfTag(inputTag)).at(address.indexOfTag(outputTag));
    return QVariant::fromValue(item);
}

RoutingMatrix *RoutingMatrix::clone(QObject *newParent) const
{
    auto *copy = new RoutingMatrix(newParent);
    copy->m_rows = m_rows;
    return copy;
}

void RoutingMatrix::copyFrom(const RoutingMatrix &other)
{
    m_rows = other.m_rows;
}

} // namespace Pxa
