#pragma once

#include <QAbstractListModel>
#include <QList>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
class TreeItem;
}

// The siblings of a channel (the other outputs of an output, the other inputs
// of an input) to which its EQ elements can be copied. The copy mode chooses
// the elements: 0 all, 1 the special ("Room EQ") ones, 2 the others. A
// sibling that cannot take them is listed greyed and cannot be selected.
class SiblingListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum CopyMode { AllEqs = 0, SpecialEqs = 1, NonSpecialEqs = 2 };
    enum Role { SiblingIndexRole = Qt::UserRole };

    // The preset is not owned.
    SiblingListModel(Pxa::DPreset *preset, const Pxa::TIAddr &baseAddress, int mode, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<Pxa::TIAddr> &siblings() const { return m_siblings; }
    // Whether the sibling can take the copied elements.
    bool canReceive(const Pxa::TIAddr &sibling) const;
    int elementsToCopy() const { return m_elementsToCopy; }

    // Whether an element takes part in a copy of the mode.
    static bool isCopied(const Pxa::TreeItem *element, int mode);

private:
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_baseAddress;
    int m_mode;
    QList<Pxa::TIAddr> m_siblings;
    int m_elementsToCopy = 0;
};
