#pragma once

// Clicks into the lists of a speaker-preset finder, as a user picks a product
// line, a speaker and a preset: the entries are found by their labels.

#include <QAbstractItemModel>
#include <QListView>
#include <QtTest>

#include "pxl/libraries/xoverpresetlistmodel.h"

namespace HalcyraTest {

// False when the list shows no entry with the label.
inline bool clickFinderEntry(QListView *list, const QString &label)
{
    const QAbstractItemModel *model = list->model();
    for (int r = 0; r < model->rowCount(list->rootIndex()); ++r) {
        const QModelIndex index = model->index(r, 0, list->rootIndex());
        if (index.data(Pxl::XoverPresetListModel::LabelRole).toString() != label)
            continue;
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return true;
    }
    return false;
}

} // namespace HalcyraTest
