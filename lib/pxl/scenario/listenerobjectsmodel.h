#pragma once

#include <QVector>

#include "pxl/scenario/scenariolistenermodel.h"

namespace Pxl {

class ListenerAreaObject;
class ListenerLevelSource;
class ListenerObject;
class ListenerPosition;
class Scenario;

// The table model over listener_object: one listener object per row, made by
// its object_type (0 position, 1 rectangle, 2 trapezium, 3 right trapezium,
// 4 circular sector, 5 annular sector, 6 averaging group). New objects get
// default geometry and the next colour of the scenario's colour cycle; clones
// copy their source's rows. Columns: id, object_type, name, pos_x, pos_y,
// pos_z, dir_phi, colour.
class ListenerObjectsModel : public ScenarioListenerModel
{
    Q_OBJECT
public:
    // The row's object as a ListenerObject pointer.
    enum { ListenerObjectRole = Qt::UserRole + 2 };

    ListenerObjectsModel(Scenario *scenario, ScenarioDbManager *manager);
    ~ListenerObjectsModel() override;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QString tableName() const override;
    QStringList columns() const override;

    ListenerObject *listenerObjectAt(int row) const;
    QVector<ListenerAreaObject *> listenerAreas() const;
    QVector<ListenerPosition *> listenerPositions() const;
    bool areAllAreasComplete() const;
    // Takes the object out of every average, then tells the manager.
    void removeFromAverages(ListenerObject *object);
    // The level source of the open scenario; null without one.
    ListenerLevelSource *simulation() const;

    // Adds an object of the type (0 to 6) with its default name; answers the
    // new id, or -1 when the database refused it (nothing is stored then).
    int addListenerObject(int type);
    // Adds a copy of a live object of this model; -1 for a null, removed or
    // foreign source (nothing is written then) or when the database refused.
    int cloneObject(ListenerObject *source);

    static QString typeName(int type);
    static QString defaultName(int type);

    // The scenario database manager's questions.
    int listenerAreaCount() override;
    bool areListenerAreasValid() override;
    bool isListenerArea(AbstractPersistentObject *object) override;

protected:
    AbstractPersistentObject *createObject(const QSqlRecord &row) override;

private:
    int insertNewObject(QSqlQuery &query, int type);
    int insertClone(QSqlQuery &query, ListenerObject *source);

    Scenario *m_scenario;
};

} // namespace Pxl
