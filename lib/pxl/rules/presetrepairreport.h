#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "pxa/tree/itemgroup.h"
#include "pxl/rules/presetrepair.h"

namespace Pxl {

// What a repair of presets changed and why, for the user: per preset its
// name, the causes of its findings and the values the repair changed.
class PresetRepairReport
{
public:
    void addPreset(const QString &name, const QList<Pxa::ItemGroup> &findings, const QStringList &changes);

    bool isEmpty() const { return m_presets.isEmpty(); }
    QStringList presetNames() const;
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
};

} // namespace Pxl
