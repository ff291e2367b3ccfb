#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "pxa/tree/itemgroup.h"
#include "pxl/rules/presetrepair.h"

namespace Pxl {

// What a repair of presets changed and why, for the user: per preset its
// name, the causes of its findings and the values the repair changed; and
// the presets whose repair could not be stored, with the reason.
class PresetRepairReport
{
public:
    void addPreset(const QString &name, const QList<Pxa::ItemGroup> &findings, const QStringList &changes);
    void addFailure(const QString &name, const QString &reason);

    // Nothing repaired and no repair failed.
    bool isEmpty() const { return m_presets.isEmpty() && m_failures.isEmpty(); }
    bool hasRepairs() const { return !m_presets.isEmpty(); }
    bool hasFailures() const { return !m_failures.isEmpty(); }
    // The repaired presets.
    QStringList presetNames() const;
    // One line per preset whose repair was not stored: "\"A\": reason".
    QStringList failureLines() const;
    // One line per cause, the presets it concerns first: "\"A\", \"B\": did
    // not fit the project's amplifier (...)". Causes in the order of
    // RepairCause.
    QStringList causeLines() const;
    // Per preset: its name and causes, then each changed value on its own line.
    QString details() const;

private:
    struct Entry
    {
        QString name;
        QList<RepairCause> causes;
        QStringList changes;
    };

    static QString causeText(RepairCause cause);

    QList<Entry> m_presets;
    QStringList m_failures;
};

} // namespace Pxl
