#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "pxa/tree/eqband.h"

namespace Pxa {

class TreeItem;
class TreeItemDescription;

// Helpers over tree nodes. A child named by tag is always the first child with
// that tag; a missing one throws ChildNotFoundError.

// The band type of an "eq" node; outside 0..10 throws TreeItemDataOutOfRange.
int eqTypeOf(const TreeItem *band);
EqBand readEqBand(const TreeItem *band);
QList<EqBand> readEqBands(const TreeItem *node);
void writeEqToItem(const EqBand &band, TreeItem *bandNode);
// The value tags of an EQ band, in the order they are compared and copied.
const QStringList &eqBandValueTags();
bool eqBandsEqual(const TreeItem *a, const TreeItem *b);
// Containers compare child by child along their description's rules, leaves by
// their (binary) values.
bool subtreesEqual(const TreeItem *a, const TreeItem *b);
// Where two trees of one description differ, compared as subtreesEqual does:
// one line per leaf whose value changed ("address: old -> new"), per node
// only after has ("address: added") and per node only before has ("address:
// removed"), in tree order. A long value (FIR taps) reads "(changed)".
QStringList subtreeDifferences(const TreeItem *before, const TreeItem *after);
void copyChildValue(const TreeItem *source, TreeItem *destination, const QString &tag);
// True when no node's "active" child is true (and for an empty list).
bool allInactive(const QList<TreeItem *> &nodes);
// The nodes of the subtree, in pre-order, for which the predicate holds.
QList<TreeItem *> collectItems(TreeItem *node, const std::function<bool(const TreeItem *)> &predicate);
// The sum over the groups (sets of indexes into nodes) of the largest f within
// each group, an empty group or negative results counting 0.
int sumOfGroupMaxima(const QList<TreeItem *> &nodes, const QList<QSet<int>> &groups,
                     const std::function<int(const TreeItem *)> &f);
// The taps of the active "crossover-fir" children of an output node.
int activeFirTaps(const TreeItem *output);
// Whether an EQ parameter matters for its band's type (quality and gain are not
// used by every type); every other node is relevant.
bool isEqParameterRelevant(const TreeItem *node);
// Rewrites every invalid value of the subtree with its normalised form.
void repairInvalidValues(TreeItem *node);
// The number after a round trip through the description's binary form.
double quantize(double number, const TreeItemDescription *description);
// Sets the count of a tag's children; for kinds with an "active" flag, keeps at
// least the minimum and switches the surplus off.
void setActiveChildCount(TreeItem *node, const QString &tag, int n);

} // namespace Pxa
