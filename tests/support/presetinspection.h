#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/preseterror.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"

// Helpers that let tests compare whole presets and error lists.

// Every item of the preset's tree by its address text, with its value.
inline QMap<QString, QVariant> presetSnapshot(const Pxa::DPreset &preset)
{
    QMap<QString, QVariant> values;
    QList<const Pxa::TreeItem *> pending{preset.root()};
    while (!pending.isEmpty()) {
        const Pxa::TreeItem *node = pending.takeLast();
        values.insert(Pxa::TIAddr::fromTreeItem(node).toString(), node->value());
        for (const Pxa::TreeItem *child : node->children())
            pending.append(child);
    }
    return values;
}

// Tags of a whole tree in order, one line per node, depth first, indented
// by depth.
inline QStringList tagLines(const Pxa::TreeItem *node, const QString &indent = QString())
{
    QStringList lines{indent + node->xmlTag()};
    for (const Pxa::TreeItem *c : node->children())
        lines += tagLines(c, indent + QLatin1String("  "));
    return lines;
}

// The address texts whose values differ between two snapshots, or that only
// one of them holds, sorted.
inline QStringList snapshotDifferences(const QMap<QString, QVariant> &before,
                                       const QMap<QString, QVariant> &after)
{
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    QStringList differences;
    for (const QString &key : qAsConst(keys)) {
        if (!before.contains(key) || !after.contains(key) || before.value(key) != after.value(key))
            differences.append(key);
    }
    differences.sort();
    return differences;
}

// One line per error record: the code, then the address texts.
inline QStringList errorTexts(const QList<Pxa::PresetError> &errors)
{
    QStringList lines;
    for (const Pxa::PresetError &error : errors) {
        QString line = QString::number(error.code);
        for (const Pxa::TIAddr &address : error.addresses)
            line += QLatin1Char(' ') + address.toString();
        lines.append(line);
    }
    return lines;
}

// errorTexts of the records whose first address ends in one of the tags.
inline QStringList errorTextsAbout(const QList<Pxa::PresetError> &errors, const QStringList &tags)
{
    QList<Pxa::PresetError> selected;
    for (const Pxa::PresetError &error : errors) {
        if (!error.addresses.isEmpty() && tags.contains(error.addresses.first().lastTag()))
            selected.append(error);
    }
    return errorTexts(selected);
}

// Compares two lists of texts and shows both in full when they differ (for
// use in Qt Test functions).
#define COMPARE_TEXTS(actual, ...)                                                                 \
    QCOMPARE((actual).join(QStringLiteral(" | ")), QStringList(__VA_ARGS__).join(QStringLiteral(" | ")))
