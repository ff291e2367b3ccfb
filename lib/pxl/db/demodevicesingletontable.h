#pragma once

#include <QVector>

#include "pxa/db/sqlsingeltontable.h"

namespace Pxl {

// The one-row table "demo_devices" of a designer project: the demo device
// the designer uses in place of hardware, its name and its input options.
class DemoDeviceSingletonTable : public Pxa::SqlSingeltonTable
{
    Q_OBJECT
public:
    explicit DemoDeviceSingletonTable(const QSqlDatabase &database, QObject *parent = nullptr);
    ~DemoDeviceSingletonTable() override;

    // Writes the four columns in one statement (only those that changed).
    bool setDevice(const QString &name, bool hasAnalog2, bool hasAes, bool hasDante);
    // The input types the demo device offers: 1, then 2 with AES, 3 with Dante.
    QVector<quint8> inputTypes() const;
};

} // namespace Pxl
