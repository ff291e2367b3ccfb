#pragma once

#include <QIdentityProxyModel>

// Passes its source through and centres every cell's text.
class CenteringProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit CenteringProxyModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
