#pragma once

#include <QAbstractListModel>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>

namespace Pxl {
class AutoEqObject;
}

// The warnings of one subsystem, each with the warning icon; the texts are
// HTML, with every name from the scenario escaped.
class AutoEqWarningListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit AutoEqWarningListModel(QObject *parent = nullptr);

    void setAutoEqObject(Pxl::AutoEqObject *object);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void refresh();

    QPointer<Pxl::AutoEqObject> m_object;
    QMetaObject::Connection m_connection;
    QStringList m_warnings;
};
