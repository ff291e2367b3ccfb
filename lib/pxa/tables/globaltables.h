#pragma once

#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/tables/scenariocolumnlist.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeutils.h"

namespace Pxa {

// Constant tables shared by the device model, the windows and the scenario
// tool. Each is built once, on first use, and never changes; any thread may
// read them.

// The value tags of a filter, in this order.
const QStringList &filterValueTags();

// The address pattern /device/input[*]/inputtype.
const TIAddr &inputTypePattern();

// Name patterns; a name is valid when the whole name matches (the patterns
// themselves are not anchored). Printable is ASCII 0x20 to 0x7E, visible the
// same without the blank.
// 1 to 22 visible ASCII or U+00C0..U+00FF characters, blanks only inside.
const QRegularExpression &latin1NamePattern();
// 1 to 22 printable ASCII characters, blanks only inside.
const QRegularExpression &asciiNamePattern();
// 1 to 31 printable ASCII characters, blanks only inside.
const QRegularExpression &asciiLongNamePattern();
// 1 to 22 printable ASCII characters without "*", blanks only inside.
const QRegularExpression &asciiNoStarNamePattern();

// Input sources by id, and the ids of the sources that take the input as set
// on the device.
const QMap<int, QString> &userInputNames();
const QVector<int> &deviceSettingInputs();

// Step tables of spin boxes: (bound, step) pairs; see stepForValue.
const QVector<QPair<double, double>> &frequencyStepTable();
const QVector<QPair<double, double>> &scalarStepTable();
// The step of the first pair whose bound is greater than the value.
double stepForValue(const QVector<QPair<double, double>> &table, double value);

// Column lists of the scenario database by table name.
const QMap<QString, ScenarioColumnList> &scenarioColumnLists();

// Filter characteristics by number (0 to 3) as speaker definitions give them.
const QStringList &filterCharacteristicNames();

} // namespace Pxa
