#include "preset/routingmatrix.h"

namespace Pxa {

bool RoutingItem::operator==(const RoutingItem &other) const
{
    return active == other.active && exclude == other.exclude && gain == other.gain
           && delay == other.delay;
}

RoutingMatrix::RoutingMatrix(QObject *parent)
    : QObject(parent)
{
    static const int typeId = qRegisterMetaType<RoutingItem>("Pxa::RoutingItem");
    Q_UNUSED(typeId)
}

void RoutingMatrix::resize(int inputCount, int outputCount)
{
    inputCount = qMax(0, inputCount);
    outputCount = qMax(0, outputCount);
    m_rows.resize(inputCount);
    for (QVector<RoutingItem> &row : m_rows)
        row.resize(outputCount);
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
