#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <optional>
#include <vector>

#include "pxl/geometry/scenariogeometry.h"

// The line and extent questions of the scenario views asked of the listener
// objects of a scenario: the same functions as over plain outlines, taking the
// areas' outlines and surface heights.
namespace Pxl {

class ListenerAreaObject;
class ListenerObjectsModel;
class ScenarioDbManager;

// The outline and surface height of an area as the plain functions take them.
AreaOutline areaOutlineOf(ListenerAreaObject *area);

QVector<QPointF> lineAreaIntersections(const QLineF &line, const QVector<ListenerAreaObject *> &areas);
std::optional<QPointF> farthestAreaIntersection(const QLineF &line, const QVector<ListenerAreaObject *> &areas);
double maxAreaHeightAlongLine(const QLineF &line, const QVector<ListenerAreaObject *> &areas);
// The areas of the model (in row order) whose outline the line crosses.
QVector<ListenerAreaObject *> areasCrossedByLine(const QLineF &line, const ListenerObjectsModel *model);
std::vector<AreaLineSegment> listenerAreaLineSegments(ListenerAreaObject *area, const QLineF &line);
// The top-view extent of the manager's scenario: every listener object's
// bounding rectangle and a 0.1 m square at every loudspeaker system;
// (-10, -10, 20, 20) when that is empty.
QRectF scenarioBoundingRect(const ScenarioDbManager *manager);

} // namespace Pxl
