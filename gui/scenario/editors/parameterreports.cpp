/*
 * Turns parameter trees into HTML by pairing each wanted tag with an optional expected value. The
 * check builders produce these pairs, parameterReport looks up the children and formats one bullet
 * per pair, and the limiter reports repeat this for each active limiter and its active EQs.
 * Limiters and EQs are matched with the definition purely by position, so the order of the tree
 * and that of the records must agree.
 */
#include "scenario/editors/parameterreports.h"

#include <QStringList>

#include <cmath>
#include <memory>

#include "pxa/dsp/biquadfilter.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "common/utils/guiutils.h"

namespace {

// Six significant digits, so 1234567 prints as 1.23457e+06. The comparison is much finer than the
// print: 1.0000001 against an expected 1 is marked as different, yet both print as 1.
QString reportNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// Looks at direct children only and returns the first match, or null. The item itself must not be
// null; parameterReport checks that beforehand.
const Pxa::TreeItem *reportChildNamed(const Pxa::TreeItem *item, QLatin1String name)
{
    for (const Pxa::TreeItem *child : item->children()) {
        if (child->xmlTag() == name)
            return child;
    }
    return nullptr;
}

// The EQs of a limiter band: the four parameters, the last three expected
// from the definition's EQ when there is one.
ParameterChecks reportEqChecks(const std::shared_ptr<Pxa::BiquadFilter> &definition)
{
    // The order is fixed by the indices used below: 1 to 3 receive expected values, while eqtype
    // at 0 is always printed without a comparison.
    ParameterChecks checks{{QLatin1String("eqtype")},
                                   {QLatin1String("frequency")},
                                   {QLatin1String("quality")},
                                   {QLatin1String("gain")}};
    if (definition) {
        checks[1].expected = definition->frequency();
        checks[2].expected = definition->q();
        checks[3].expected = definition->gain();
        for (int i = 1; i < 4; ++i)
            checks[i].hasExpected = true;
    }
    return checks;
}

// Positions count active limiters only: if the tree's first limiter is inactive, the second one is
// headed Lim #1 and compared with record 0.
template <typename Records, typename MakeChecks>
QString reportLimiters(const Pxa::TreeItem *item, const QString &tag, const Records &definition,
                       const ParameterNames &names, MakeChecks makeChecks)
{
    const QList<const Pxa::TreeItem *> limiters = activeChildren(item, tag);
    QString text;
    // A mismatch is announced but does not stop the report. With 3 records and 2 active limiters
    // both limiters are compared and the third record goes unmentioned; with 2 records and 3
    // limiters the last one is printed unchecked.
    if (definition.size() != limiters.size()) {
        text += QStringLiteral("<h3>Size mismatch!</h3>");
        text += QStringLiteral("<p>DSD: %1, Preset: %2</p>").arg(definition.size()).arg(limiters.size());
    }
    for (int i = 0; i < limiters.size(); ++i) {
        const bool described = i < definition.size();
        text += QStringLiteral("<h4>Lim #%1</h4>").arg(i + 1);
        text += parameterReport(limiters[i], described ? makeChecks(names, definition, i) : uncheckedParameters(names));
        const QList<const Pxa::TreeItem *> eqs = activeChildren(limiters[i], QStringLiteral("eq"));
        // A limiter without a record gets an empty EQ list, so all its EQs fall through to the
        // null definition below and are printed without expectations. The decltype operand is not
        // evaluated, so it does not index past the end.
        const auto definedEqs = described ? definition[i].eqs : decltype(definition[i].eqs)();
        for (int j = 0; j < eqs.size(); ++j) {
            text += QStringLiteral("-- EQ #") + QString::number(j + 1);
            text += parameterReport(eqs[j], reportEqChecks(j < definedEqs.size() ? definedEqs[j] : nullptr));
        }
    }
    return text;
}

} // namespace

// For 100 and 100.000001 the left side is about 1e6 and the right side 100, so they differ. A NaN
// on either side makes the comparison false and thus counts as a difference.
bool isFuzzyEqualToDefinition(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// A null item or a missing child gives "name: -", even where a value was expected. A mismatch
// takes precedence over the value list, so a deviating enumerated value appears as numbers: 120
// against an expected 100 with unit W gives a bold "powerthreshold: 120 (~100) W".
QString parameterReport(const Pxa::TreeItem *item, const ParameterChecks &checks)
{
    QStringList lines;
    for (const ParameterCheck &check : checks) {
        const QString name = check.name;
        const Pxa::TreeItem *child = item ? reportChildNamed(item, check.name) : nullptr;
        if (!child) {
            lines << name + QStringLiteral(": -");
            continue;
        }
        const double value = child->value().toDouble();
        const Pxa::TreeItemDescription *description = child->description();
        const QString unit = description ? description->unit() : QString();
        if (check.hasExpected && !isFuzzyEqualToDefinition(value, check.expected)) {
            lines << QStringLiteral("<b>%1: %2 (~%3) %4</b>")
                         .arg(name, reportNumber(value), reportNumber(check.expected), unit.toHtmlEscaped());
        } else if (!description || description->valueList().isEmpty()) {
            lines << QStringLiteral("%1: %2 %3").arg(name, reportNumber(value), unit.toHtmlEscaped());
        } else {
            lines << name + QStringLiteral(": ") + child->valueToString().toHtmlEscaped();
        }
    }
    return PxaGui::toHtmlBulletList(lines);
}

// A null item gives an empty list, and a child lacking "active" is left out. The pointers still
// belong to the tree and must not outlive it.
QList<const Pxa::TreeItem *> activeChildren(const Pxa::TreeItem *item, const QString &tag)
{
    QList<const Pxa::TreeItem *> list;
    if (!item)
        return list;
    for (const Pxa::TreeItem *child : item->children()) {
        if (child->xmlTag() != tag)
            continue;
        const Pxa::TreeItem *active = child->findChild(QStringLiteral("active"));
        if (active && active->value().toBool())
            list << child;
    }
    return list;
}

// The numbers count active children from 1, so they can differ from the position in the tree.
QString childReport(const Pxa::TreeItem *item, const QString &tag, const ParameterNames &names)
{
    QString text;
    const QList<const Pxa::TreeItem *> children = activeChildren(item, tag);
    for (int i = 0; i < children.size(); ++i) {
        text += QStringLiteral("<h4>%1 #%2</h4>").arg(tag.toHtmlEscaped(), QString::number(i + 1));
        text += parameterReport(children[i], uncheckedParameters(names));
    }
    return text;
}

QString peakLimiterReport(const Pxa::TreeItem *item, const QString &tag, const PeakLimiterRecords &definition,
                          const ParameterNames &names)
{
    return reportLimiters(item, tag, definition, names, &peakLimiterChecks);
}

QString rmsLimiterReport(const Pxa::TreeItem *item, const QString &tag, const RmsLimiterRecords &definition,
                         const ParameterNames &names)
{
    return reportLimiters(item, tag, definition, names, &rmsLimiterChecks);
}

// The checks start with hasExpected false. QLatin1String does not own its characters, so the names
// must point to text that outlives the checks, such as literals.
ParameterChecks uncheckedParameters(const ParameterNames &names)
{
    ParameterChecks checks;
    checks.reserve(size_t(names.size()));
    for (QLatin1String name : names)
        checks.push_back({name});
    return checks;
}

// An index outside the records returns the checks without expectations. Only a name present in the
// list can receive one; the order of the names is kept.
ParameterChecks peakLimiterChecks(const ParameterNames &names, const PeakLimiterRecords &definition, int index)
{
    ParameterChecks checks = uncheckedParameters(names);
    if (index < 0 || index >= definition.size())
        return checks;
    for (ParameterCheck &check : checks) {
        if (check.name == QLatin1String("powerthreshold"))
            check = {check.name, definition[index].powerThreshold, true};
    }
    return checks;
}

// Works like peakLimiterChecks but fills three expectations from the RMS band. Names other than
// these three stay unchecked.
ParameterChecks rmsLimiterChecks(const ParameterNames &names, const RmsLimiterRecords &definition, int index)
{
    ParameterChecks checks = uncheckedParameters(names);
    if (index < 0 || index >= definition.size())
        return checks;
    const Pxl::SpeakerComponentDescription::Limiter::RmsBand &band = definition[index];
    for (ParameterCheck &check : checks) {
        if (check.name == QLatin1String("powerthreshold"))
            check = {check.name, band.powerThreshold, true};
        else if (check.name == QLatin1String("timeconstant"))
            check = {check.name, band.timeConstant, true};
        else if (check.name == QLatin1String("release-rate"))
            check = {check.name, band.releaseRate, true};
    }
    return checks;
}
