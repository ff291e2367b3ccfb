/*
 * Collects what was repaired in each preset, and which presets failed, and turns this into
 * translated text for the user. addPreset reduces the findings to their distinct causes through
 * repairCause; causeLines then groups the presets by cause, while details lists causes and changes
 * preset by preset. Failures are kept apart and appear only in failureLines.
 */
#include "pxl/rules/presetrepairreport.h"

#include <QCoreApplication>

#include <algorithm>

namespace Pxl {

namespace {

// The order here is the order of the lines from causeLines. A new cause must be added here too, or
// its presets would not show up there.
const QList<RepairCause> &allRepairCauses()
{
    static const QList<RepairCause> causes{RepairCause::AmplifierMismatch, RepairCause::OutOfRange,
                                           RepairCause::MissingReference, RepairCause::FormatRule};
    return causes;
}

QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(QStringLiteral("\"%1\"").arg(name));
    return quoted.join(QStringLiteral(", "));
}

} // namespace

void PresetRepairReport::addPreset(const QString &name, const QList<Pxa::ItemGroup> &findings,
                                   const QStringList &changes)
{
    Entry entry{name, {}, changes};
    for (const Pxa::ItemGroup &finding : findings) {
        const RepairCause cause = repairCause(finding);
        // Several findings with the same cause count once.
        if (!entry.causes.contains(cause))
            entry.causes.append(cause);
    }
    // Sorts by the order of the enumerators, so findings reported as FormatRule, OutOfRange,
    // OutOfRange end up as OutOfRange, FormatRule. Moving an enumerator changes the order in
    // details.
    std::sort(entry.causes.begin(), entry.causes.end());
    m_presets.append(entry);
}

void PresetRepairReport::addFailure(const QString &name, const QString &reason)
{
    // Passing both texts in one arg() call fills the places together, so a "%2" inside the name is
    // kept as text.
    m_failures.append(QStringLiteral("\"%1\": %2").arg(name, reason));
}

QStringList PresetRepairReport::failureLines() const
{
    return m_failures;
}

QStringList PresetRepairReport::presetNames() const
{
    QStringList names;
    for (const Entry &entry : m_presets)
        names.append(entry.name);
    return names;
}

QString PresetRepairReport::causeText(RepairCause cause)
{
    switch (cause) {
    case RepairCause::AmplifierMismatch:
        return QCoreApplication::translate(
            "Pxl::PresetRepairReport",
            "did not fit the project's amplifier (its device type or bridging mode) and were adapted to it");
    case RepairCause::OutOfRange:
        return QCoreApplication::translate("Pxl::PresetRepairReport",
                                           "held values outside their allowed range, which were brought into it");
    case RepairCause::MissingReference:
        return QCoreApplication::translate("Pxl::PresetRepairReport",
                                           "named items that do not exist (such as a missing measurement)");
    case RepairCause::FormatRule:
        return QCoreApplication::translate("Pxl::PresetRepairReport",
                                           "broke rules of the current preset format, probably because an older "
                                           "software version made them");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

// Gives one line for each cause that occurs, so a preset with two causes is named in two lines and
// an unused cause gives none.
QStringList PresetRepairReport::causeLines() const
{
    QStringList lines;
    for (const RepairCause cause : allRepairCauses()) {
        QStringList names;
        for (const Entry &entry : m_presets)
            if (entry.causes.contains(cause))
                names.append(entry.name);
        if (!names.isEmpty())
            lines.append(QStringLiteral("%1: %2.").arg(quotedNames(names), causeText(cause)));
    }
    return lines;
}

// Each preset gives a line with its causes, followed by its changes indented by two spaces. A
// preset without recorded changes gets a note instead, so its heading never stands alone.
QString PresetRepairReport::details() const
{
    QStringList lines;
    for (const Entry &entry : m_presets) {
        QStringList causes;
        for (const RepairCause cause : entry.causes)
            causes.append(causeText(cause));
        lines.append(QStringLiteral("\"%1\": %2").arg(entry.name, causes.join(QStringLiteral("; "))));
        if (entry.changes.isEmpty())
            lines.append(QStringLiteral("  ")
                         + QCoreApplication::translate("Pxl::PresetRepairReport", "(no value changed)"));
        for (const QString &change : entry.changes)
            lines.append(QStringLiteral("  ") + change);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace Pxl
