#pragma once

#include <QAbstractListModel>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

namespace Pxl {
class AbstractPersistentObject;
}

// The warnings of one device object, one row each: the text (which may be
// HTML) and the icon of its severity. It follows the object's
// "calc.warnings" and is empty without an object.
class DeviceWarningListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit DeviceWarningListModel(QObject *parent = nullptr);
    ~DeviceWarningListModel() override;

    // Null unbinds; anything but a device object has no warnings.
    void setObject(QObject *object);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void reload();

    QPointer<Pxl::AbstractPersistentObject> m_object;
    QVector<QPair<int, QString>> m_warnings;
};
