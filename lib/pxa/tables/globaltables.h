#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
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

// Value tags that belong together, in this order.
const QStringList &filterValueTags();
const QStringList &ampOutputValueTags();
const QStringList &rmsLimiterValueTags();
const QStringList &peakLimiterValueTags();

// Tags that may change during a live synchronisation: preset type 4001 uses
// liveTagsPti4001, every other preset type liveTags.
const QSet<QString> &liveTagsPti4001();
const QSet<QString> &liveTags();

// Single address patterns: /device/output[*]/input-ref and /device/input[*]/inputtype.
const TIAddr &outputInputRefPattern();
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

// 1000 logarithmically spaced frequencies from 20 Hz to 20 kHz.
const QVector<double> &plotFrequencyAxis();

// The model ids of the generic DSP amplifier of the scenario tool.
const QVector<quint16> &genericAmpModelIds();
// Vendors whose models carry no model id: 255, then 1.
const QVector<quint8> &vendorsWithoutModelId();
// 0xFFFF for a vendor without model ids, 1 for every other vendor.
quint16 defaultModelId(quint8 vendor);

// Column lists of the scenario database by table name.
const QMap<QString, ScenarioColumnList> &scenarioColumnLists();

// Persistent-value keys whose change makes a beam-steering loudspeaker
// system rebuild its preset.
const QStringList &beamSystemPresetKeys();

// Filter characteristics by number (0 to 3) as speaker definitions give them.
const QStringList &filterCharacteristicNames();

// Expected content of bytes 16 to 47 of a firmware file's header: AA 55 sixteen times.
const QByteArray &firmwareHeaderFiller();

const QString &genericPresetLibId();
const QString &scenarioResourceRoot();
const QString &virtualMatrixDirectPort();
// Default of the project setting "model_name".
const QString &defaultModelName();

} // namespace Pxa
