#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include "pxa/tree/changetype.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
} // namespace Pxa

// The input types the working preset uses, one row each, distinct and in
// ascending order: the name of the type in the display role, its id in the
// user role. It follows the preset row by row, so rows that stay keep their
// identity and a selector keeps its choice when other inputs change.
class EditInputSelectorModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit EditInputSelectorModel(Pxa::DPreset *preset, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<int> &inputTypes() const { return m_types; }

public slots:
    void refresh();

private:
    void onValueChanged(const Pxa::TIAddr &address);
    void onStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &child);

    QPointer<Pxa::DPreset> m_preset;
    QList<int> m_types;
};
