#pragma once

#include "common/models/abstractextrarowproxymodel.h"

// The areas in sight of a loudspeaker system under one first row, "All
// Areas" (in italics), for the SPL distribution's area selector.
class AreasInSightPlusExtraRowProxyModel : public PxaGui::AbstractExtraRowProxyModel
{
    Q_OBJECT
public:
    explicit AreasInSightPlusExtraRowProxyModel(QAbstractItemModel *source, QObject *parent = nullptr);

protected:
    QVariant extraRowData(const QModelIndex &index, int role) const override;
};
