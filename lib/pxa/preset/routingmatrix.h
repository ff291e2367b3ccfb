#pragma once

#include <QMetaType>
#include <QObject>
#include <QVariant>
#include <QVector>

#include "pxa/tree/tiaddr.h"

namespace Pxa {

class TreeItem;

// One connection of the routing grid: from one input of a preset's device to
// one of its outputs.
struct RoutingItem
{
    bool active = false;
    bool exclude = false;
    double gain = 0.0;
    double delay = 0.0;

    bool operator==(const RoutingItem &other) const;
    bool operator!=(const RoutingItem &other) const { return !(*this == other); }
};

// The per-preset grid of input-to-output connections. One row per input, each
// row holding one entry per output. The grid is not part of the parameter tree;
// the preset sizes it to its device item and reaches its entries through
// addresses of the form /matrix/input[i]/output[j]/matrix.
class RoutingMatrix : public QObject
{
    Q_OBJECT

public:
    explicit RoutingMatrix(QObject *parent = nullptr);

    // One row per "input" child of the device item, one entry per "output" child.
    void resizeToDevice(const TreeItem *device);

    // Sets the grid to the given size. Entries inside both the old and the new
    // size keep their values; new entries take the defaults.
    void resize(int inputCount, int outputCount);

    int inputCount() const;
    int outputCount() const;

    // The entry at (input, output); a default entry outside the grid.
    RoutingItem entry(int input, int output) const;

    // Writes one entry and emits entryChanged once, also when nothing changed.
    // Refuses (returns false, changes nothing) an index outside the grid.
    bool setEntry(int input, int output, double gain, double delay, bool active, bool exclude);

    // The address of an entry: /matrix/input[input]/output[output]/matrix.
    static TIAddr entryAddress(int input, int output);
    // True for a four-part address that begins and ends with "matrix" and whose
    // "input" and "output" parts lie inside the grid.
    bool exists(const TIAddr &address) const;
    // The entry at the address as a Pxa::RoutingItem; invalid when the address
    // does not exist.
    QVariant value(const TIAddr &address) const;

    RoutingMatrix *clone(QObject *newParent) const;

    // Takes over all entries and the size of the other grid, without a signal.
    void copyFrom(const RoutingMatrix &other);

signals:
    void entryChanged(int input, int output);

private:
    bool contains(int input, int output) const;

    QVector<QVector<RoutingItem>> m_rows;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::RoutingItem)
