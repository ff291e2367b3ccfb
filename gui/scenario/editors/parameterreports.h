#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVector>

#include <vector>

#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxa {
class TreeItem;
}

// HTML reports of a device-parameter tree's values for the cells of the
// preset limiter viewer. A value that differs from what the speaker
// definition expects is printed bold with the expected value beside it. The
// functions read the tree and never change it.

// One parameter of a report: the xml tag of the child that holds it and,
// when hasExpected is set, the value the definition expects.
struct ParameterCheck
{
    QLatin1String name;
    double expected = 0.0;
    bool hasExpected = false;
};

// Lists of checks are built once and read (std::vector: no shared copy whose
// detach GCC's overflow analysis cannot follow into element writes).
using ParameterChecks = std::vector<ParameterCheck>;
using ParameterNames = QVector<QLatin1String>;
using PeakLimiterRecords = QVector<Pxl::SpeakerComponentDescription::Limiter::Band>;
using RmsLimiterRecords = QVector<Pxl::SpeakerComponentDescription::Limiter::RmsBand>;

// Equal within the definition's tolerance: |a - b| * 1e12 <= min(|a|, |b|);
// two zeros are equal, zero and any other value are not.
bool isFuzzyEqualToDefinition(double a, double b);

// One bullet per check, in order.
QString parameterReport(const Pxa::TreeItem *item, const ParameterChecks &checks);
// The children with the tag whose own "active" child is true, in tree order.
QList<const Pxa::TreeItem *> activeChildren(const Pxa::TreeItem *item, const QString &tag);
// Every active child with the tag under a numbered heading, values only.
QString childReport(const Pxa::TreeItem *item, const QString &tag, const ParameterNames &names);
QString peakLimiterReport(const Pxa::TreeItem *item, const QString &tag, const PeakLimiterRecords &definition,
                          const ParameterNames &names);
QString rmsLimiterReport(const Pxa::TreeItem *item, const QString &tag, const RmsLimiterRecords &definition,
                         const ParameterNames &names);

ParameterChecks uncheckedParameters(const ParameterNames &names);
ParameterChecks peakLimiterChecks(const ParameterNames &names, const PeakLimiterRecords &definition, int index);
ParameterChecks rmsLimiterChecks(const ParameterNames &names, const RmsLimiterRecords &definition, int index);
