#pragma once

#include <QColor>
#include <QPointer>

#include "pxl/scenario/scenarioautoeqsmodel.h"

namespace Pxl {

class AutoEqCurveSource;
class AutoEqObject;

// The scenario's auto-EQs (table auto_eq), one object per row in id order.
// Output i of the virtual matrix belongs to the auto-EQ of row i: adding an
// auto-EQ adds the last output, removing one removes its output.
class AutoEqsModel : public ScenarioAutoEqsModel
{
    Q_OBJECT
public:
    explicit AutoEqsModel(ScenarioDbManager *owner);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QString tableName() const override;
    QStringList columns() const override;

    AutoEqObject *autoEqAt(int row) const;
    // "My Subsystem" without listener object, in the given colour (the
    // application style's primary curve colour).
    AutoEqObject *createDefaultAutoEq(const QColor &colour);
    // "Subsystem for <name>" judged at the listener object, in its colour
    // made lighter.
    AutoEqObject *createAutoEqForListener(AbstractPersistentObject *listenerObject);
    AutoEqObject *addAutoEq(const QString &name, const QVariant &listenerObjectId, const QColor &colour);
    void removeVirtualMatrixOutput(int row);
    void reloadIfListenerUsed(AbstractPersistentObject *listenerObject);

    void setSimulation(QObject *simulation) override;
    void listenerObjectRemoved(AbstractPersistentObject *object) override { reloadIfListenerUsed(object); }
    AutoEqCurveSource *curveSource() const;

protected:
    AbstractPersistentObject *createObject(const QSqlRecord &row) override;

private:
    QPointer<QObject> m_simulation;
};

} // namespace Pxl
