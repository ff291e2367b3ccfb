#include "pxl/scenario/autoeqsmodel.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/autoeqrow.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariopresetsmodel.h"

namespace Pxl {

namespace {

// The virtual matrix's preset object (id 1 of the presets model).
PresetObject *autoEqsMatrixPreset(ScenarioDbManager *manager)
{
    ScenarioPresetsModel *presets = manager ? manager->presetsModel() : nullptr;
    if (!presets)
        return nullptr;
    return qobject_cast<PresetObject *>(presets->objectAt(presets->rowOfId(1)));
}

} // namespace

AutoEqsModel::AutoEqsModel(ScenarioDbManager *owner)
    : ScenarioAutoEqsModel(owner)
{
}

int AutoEqsModel::columnCount(const QModelIndex &) const
{
    return 12;
}

QString AutoEqsModel::tableName() const
{
    return QStringLiteral("auto_eq");
}

QStringList AutoEqsModel::columns() const
{
    return {QStringLiteral("id"),
            QStringLiteral("name"),
            QStringLiteral("listener_object_id"),
            QStringLiteral("low_cut_off_filter_char"),
            QStringLiteral("low_cut_off_freq"),
            QStringLiteral("low_cut_off_order"),
            QStringLiteral("high_cut_off_filter_char"),
            QStringLiteral("high_cut_off_freq"),
            QStringLiteral("high_cut_off_order"),
            QStringLiteral("slope_db_octave"),
            QStringLiteral("log_smooth_bw_oct_fraction"),
            QStringLiteral("max_boost_db")};
}

AbstractPersistentObject *AutoEqsModel::createObject(const QSqlRecord &row)
{
    return new AutoEqObject(this, row);
}

AutoEqObject *AutoEqsModel::autoEqAt(int row) const
{
    return qobject_cast<AutoEqObject *>(objectAt(row));
}

AutoEqObject *AutoEqsModel::createDefaultAutoEq(const QColor &colour)
{
    qCDebug(lcScenario) << "Creating default Subsystem";
    return addAutoEq(QCoreApplication::translate("Pxl::AutoEqsModel", "My Subsystem"), QVariant(), colour);
}

AutoEqObject *AutoEqsModel::createAutoEqForListener(AbstractPersistentObject *listenerObject)
{
    if (!listenerObject)
        return nullptr;
    const QString name = listenerObject->name();
    qCDebug(lcScenario) << "Creating Subsystem for" << name << "(#" << listenerObject->id() << ")";
    const QColor colour = QColor(listenerObject->value(QStringLiteral("colour")).toString()).lighter(130);
    return addAutoEq(QCoreApplication::translate("Pxl::AutoEqsModel", "Subsystem for %1").arg(name),
                     listenerObject->id(), colour);
}

AutoEqObject *AutoEqsModel::addAutoEq(const QString &name, const QVariant &listenerObjectId, const QColor &colour)
{
    const int outputs = rowCount() + 1;
    ScenarioDbManager *manager = owner();
    const int id = addObject(
        [&](QSqlQuery &query) {
            const int newId = insertAutoEqRow(query, name, listenerObjectId, colour);
            if (PresetObject *matrix = autoEqsMatrixPreset(manager)) {
                matrix->preset()->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), outputs);
                matrix->flushPending();
            }
            return newId;
        },
        [](AbstractPersistentObject *) {}, [](int) {});
    return id < 0 ? nullptr : autoEqAt(rowOfId(id));
}

void AutoEqsModel::removeVirtualMatrixOutput(int row)
{
    PresetObject *matrix = autoEqsMatrixPreset(owner());
    if (!matrix || row < 0)
        return;
    Pxa::TreeItem *root = matrix->preset()->item(Pxa::TIAddr::deviceRoot());
    const QList<Pxa::TreeItem *> outputs = root->children(QStringLiteral("output"));
    if (row >= outputs.size())
        return;
    root->removeChild(outputs.at(row));
    matrix->flushPending();
}

void AutoEqsModel::reloadIfListenerUsed(AbstractPersistentObject *listenerObject)
{
    if (!listenerObject)
        return;
    const int listenerId = listenerObject->id();
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant used = objectAt(row)->value(QStringLiteral("listener_object_id"));
        if (used.isValid() && !used.isNull() && used.toInt() == listenerId) {
            reload();
            return;
        }
    }
}

void AutoEqsModel::setSimulation(QObject *simulation)
{
    m_simulation = simulation;
}

AutoEqCurveSource *AutoEqsModel::curveSource() const
{
    return dynamic_cast<AutoEqCurveSource *>(m_simulation.data());
}

} // namespace Pxl
