#pragma once

#include <QIdentityProxyModel>
#include <QList>
#include <QMap>
#include <QVariantList>

#include "pxl/beam/mom.h"

namespace Pxl {
class AbstractPersistentObject;
class AbstractPersistentObjectsModel;
} // namespace Pxl

// The "Area Settings" table of beam steering: the audience areas in sight of
// the array (the rows of the source model, an AudienceInSightOfSpeakerModel)
// with the role of each in the optimisation. Column 0 is the source's column
// 2 (the area's name), column 1 the role, edited through a value list. Roles
// are kept by area id, so they survive reordering and filtering of the rows.
//
// An area without a stored role counts as Sound, but setAreaTypes (restoring
// stored settings) enters Ignore for every row the given map does not mention:
// stored settings rely on both.
class BeamsteeringAreaModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    // Item roles of the role column that tell the table's delegate to offer
    // a value list: the editor kind, the texts shown and the values stored.
    enum { EditorKindRole = Qt::UserRole + 256, ValueTextsRole, ValuesRole };

    // The listener objects model turns ids into objects; it is not owned.
    BeamsteeringAreaModel(QAbstractItemModel *source, Pxl::AbstractPersistentObjectsModel *listeners,
                          QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex buddy(const QModelIndex &index) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void setSourceModel(QAbstractItemModel *source) override;

    int areaIdAt(int row) const;
    Pxl::Mom::AreaType areaType(int id) const;
    Pxl::Mom::AreaType areaTypeOf(Pxl::AbstractPersistentObject *area) const;
    // Every current row's id with its role (Sound when it has none); ids that
    // are no longer rows are left out.
    QMap<int, Pxl::Mom::AreaType> areaTypes() const;
    // Replaces the stored roles (ids that are not rows included); then every
    // current row the map does not mention gets Ignore.
    void setAreaTypes(const QMap<int, Pxl::Mom::AreaType> &types);

    // The area objects of all rows, in row order.
    QList<Pxl::AbstractPersistentObject *> allAreas() const;
    QList<Pxl::AbstractPersistentObject *> silenceAreas() const;
    // The Sound areas and those without a stored role.
    QList<Pxl::AbstractPersistentObject *> soundAreas() const;

    // "Sound", "Silence", "Ignored" (translated) for 0, 1, 2; "?" otherwise.
    static QString areaTypeName(int type);
    static QList<Pxl::Mom::AreaType> areaTypeValues();

private:
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    Pxl::AbstractPersistentObjectsModel *m_listeners;
    QMap<int, Pxl::Mom::AreaType> m_types;
};
