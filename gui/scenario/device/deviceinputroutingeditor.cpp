/*
 * Shows the inputs of one device as rows of a grid, each with a box for the source device and one
 * for its port, both tied to the input's routing object by a connector. Changes of the routing
 * model, the end of a transition and certain changes of the device throw the rows away and build
 * them anew. Filling down writes to the routing objects and not to the boxes, so the display
 * follows from the objects' change signals. The models are to be set before the object, since
 * setting them builds no rows by itself.
 */
#include "scenario/device/deviceinputroutingeditor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>

#include "common/inputs/cautiouscombobox.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/routingobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/systemgeometry.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenariologcategories.h"

namespace {

const QString kRoutingOutDeviceKey = QStringLiteral("out_device_id");
const QString kRoutingOutPortKey = QStringLiteral("out_port_id");

// The name shown for a port of a device; the id itself when it has none.
QString routingPortName(const QString &portId, Pxl::DeviceObject *device)
{
    // Riggable devices bring their own naming of outputs; for other devices, or a null one, the
    // port is named without it.
    if (auto *system = qobject_cast<Pxl::RiggableDeviceObject *>(device)) {
        const Pxl::SystemOutputNaming naming = Pxl::systemOutputNaming(system);
        return Pxl::portDisplayName(portId, portId, &naming);
    }
    return Pxl::portDisplayName(portId, portId, nullptr);
}

} // namespace

DeviceInputRoutingEditor::DeviceInputRoutingEditor(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
}

DeviceInputRoutingEditor::~DeviceInputRoutingEditor()
{
    // The line structs are not owned by Qt's parent tree, so they are released by hand here.
    while (!m_lines.isEmpty())
        destroyLine(m_lines.takeLast());
}

void DeviceInputRoutingEditor::setModels(Pxl::ScenarioDbManager *manager)
{
    m_manager = manager;
    m_routing = manager ? qobject_cast<Pxl::RoutingModel *>(manager->routingModel()) : nullptr;
    if (m_routing) {
        connect(m_routing, &QAbstractItemModel::modelReset, this, &DeviceInputRoutingEditor::resetInputLines);
        connect(m_routing, &QAbstractItemModel::rowsInserted, this, &DeviceInputRoutingEditor::resetInputLines);
        connect(m_routing, &QAbstractItemModel::rowsRemoved, this, &DeviceInputRoutingEditor::resetInputLines);
    }
    // A rebuild asked for during a transition leaves the grid empty, so the rows are made when the
    // transition ends.
    if (manager)
        connect(manager, &Pxl::ScenarioDbManager::transitionFinished, this,
                &DeviceInputRoutingEditor::resetInputLines);
}

void DeviceInputRoutingEditor::setObject(Pxl::DeviceObject *object)
{
    if (object == m_object.data())
        return;
    // Without this, changes of the device shown before would go on rebuilding the rows of the new
    // one.
    if (m_object)
        disconnect(m_object, nullptr, this, nullptr);
    m_object = object;
    if (object) {
        // A rebuild replaces all the widgets, so of the device's own changes just these two keys
        // cause one.
        connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this, [this](const QString &key) {
            if (key == QLatin1String("calc.n_components_wo_baseframe") || key == QLatin1String("calc.base_setup"))
                resetInputLines();
        });
        if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(object))
            connect(system, &Pxl::LoudspeakerSystemObject::somethingChangedOnComponent, this,
                    [this](const QString &key, int) {
                        if (key == QLatin1String("component_type"))
                            resetInputLines();
                    });
    }
    resetInputLines();
}

void DeviceInputRoutingEditor::resetInputLines()
{
    while (!m_lines.isEmpty())
        destroyLine(m_lines.takeLast());
    // Grid rows count from 0 again, so that a line's row equals its index in m_lines. The
    // fill-down buttons rely on this, and a port without a route is skipped before it takes a row
    // number.
    m_nextRow = 0;
    // The old rows are gone by now, so a missing or dying device, no routing model or a running
    // transition leaves the grid empty.
    if (!m_object || !Pxl::AbstractPersistentObject::isAlive(m_object) || !m_routing
        || (m_manager && m_manager->transitionDepth() > 0))
        return;
    const QStringList inPorts = m_object->inputPorts();
    for (const QString &port : inPorts) {
        Pxl::RoutingObject *route = m_routing->routingForInPort(m_object, port);
        if (!route) {
            qCWarning(lcScenarioEditors) << "resetInputLines: no route for" << port << "on" << m_object->name();
            continue;
        }
        appendLine(route);
    }
    for (int i = 0; i < m_lines.size(); ++i) {
        QPushButton *button = m_lines[i]->fillDown;
        if (!button)
            continue;
        if (i == m_lines.size() - 1)
            button->hide();
        else
            button->setEnabled(m_lines[i + 1]->deviceBox->count() > 1);
    }
}

void DeviceInputRoutingEditor::appendLine(Pxl::RoutingObject *route)
{
    auto *line = new InputLine;
    line->route = route;
    line->label = new QLabel(routingPortName(route->inPortId(), route->inDevice()), this);
    line->deviceBox = new CautiousComboBox(this);
    line->deviceBox->setObjectName(QStringLiteral("sourceDevice"));
    line->portBox = new CautiousComboBox(this);
    line->portBox->setObjectName(QStringLiteral("sourcePort"));
    line->connector = new WidgetModelConnector(this);
    const int row = m_nextRow++;
    m_grid->addWidget(line->label, row, 0);
    m_grid->addWidget(line->deviceBox, row, 1);
    m_grid->addWidget(line->portBox, row, 2);
    line->connector->addComboBoxByData(kRoutingOutDeviceKey, line->deviceBox);
    line->connector->addComboBoxByData(kRoutingOutPortKey, line->portBox);
    // The boxes are still empty at this point; fillBoxes at the end fills them and has the
    // connector update them from the route.
    line->connector->setObject(route);
    // The connection is kept because the lambda holds a raw pointer to the line, and destroyLine
    // has to cut it before the line is deleted.
    line->routeConnection =
        connect(route, &Pxl::AbstractPersistentObject::somethingChanged, this, [this, line](const QString &key) {
            // Another port of the same source leaves the list of ports as it is; other changes,
            // such as a new source device, may need a different list.
            if (key != kRoutingOutPortKey)
                fillPortBox(line);
        });
    if (m_object && m_object->category() == Pxl::DeviceObject::LoudspeakerSystem) {
        line->fillDown = new QPushButton(this);
        line->fillDown->setObjectName(QStringLiteral("fillDown"));
        if (GlobalStyleParams *style = GlobalStyleParams::instance())
            line->fillDown->setIcon(style->icon(QStringLiteral("downtoline32")));
        line->fillDown->setFixedWidth(28);
        m_grid->addWidget(line->fillDown, row, 3);
        connect(line->fillDown, &QPushButton::clicked, this, [this, row] { fillDown(row); });
    }
    m_lines.append(line);
    fillBoxes(line);
}

void DeviceInputRoutingEditor::fillBoxes(InputLine *line)
{
    line->candidates.clear();
    if (line->route) {
        const QList<QPair<Pxl::DeviceObject *, QStringList>> choices = line->route->sourceChoices();
        for (const auto &choice : choices)
            line->candidates.append({choice.first, choice.second});
    }
    {
        // Clearing and refilling would otherwise emit index changes that look like a choice made
        // by the user.
        const QSignalBlocker blocker(line->deviceBox);
        line->deviceBox->clear();
        for (const auto &candidate : qAsConst(line->candidates))
            if (candidate.first)
                line->deviceBox->addItem(QIcon(), candidate.first->name(), candidate.first->id());
    }
    line->deviceBox->setEnabled(line->deviceBox->count() > 1);
    fillPortBox(line);
}

// Lists the ports that the candidates hold for the route's current source. When there is no
// source, or it is not among the candidates, the box ends up empty and disabled.
void DeviceInputRoutingEditor::fillPortBox(InputLine *line)
{
    Pxl::DeviceObject *source = line->route ? line->route->outDevice() : nullptr;
    QStringList ports;
    for (const auto &candidate : qAsConst(line->candidates)) {
        if (source && candidate.first.data() == source) {
            ports = candidate.second;
            break;
        }
    }
    {
        const QSignalBlocker blocker(line->portBox);
        line->portBox->clear();
        for (const QString &port : qAsConst(ports))
            line->portBox->addItem(QIcon(), routingPortName(port, source), port);
    }
    line->portBox->setEnabled(line->portBox->count() > 1);
    // Refilling leaves the box on its first entry, whatever the route says, so the widgets are
    // updated from the route afterwards.
    line->connector->updateWidgets();
}

// Widgets are deleted later because a rebuild can start from a signal of one of them, such as the
// click on a fill-down button. Until then they are hidden and out of the grid, so they don't
// overlap the new rows.
void DeviceInputRoutingEditor::destroyLine(InputLine *line)
{
    disconnect(line->routeConnection);
    for (QWidget *widget : {static_cast<QWidget *>(line->label), static_cast<QWidget *>(line->deviceBox),
                            static_cast<QWidget *>(line->portBox), static_cast<QWidget *>(line->fillDown)}) {
        if (!widget)
            continue;
        m_grid->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    line->candidates.clear();
    delete line->connector;
    delete line;
}

// Gives the lines below the source device of this line, with its following ports in order. If this
// line uses port index 0 of a source with four ports, the next three lines get indexes 1, 2 and 3,
// and further lines keep their routes.
void DeviceInputRoutingEditor::fillDown(int index)
{
    if (index < 0 || index >= m_lines.size() - 1)
        return;
    Pxl::RoutingObject *route = m_lines[index]->route;
    if (!route) {
        qCCritical(lcScenarioEditors) << "No route for row" << index;
        return;
    }
    Pxl::DeviceObject *source = route->outDevice();
    if (!source)
        return;
    const QStringList ports = source->outputPorts();
    if (ports.isEmpty())
        return;
    // The lines below may be rebuilt by the writes: take their routes first.
    QList<QPointer<Pxl::RoutingObject>> below;
    for (int i = index + 1; i < m_lines.size(); ++i)
        below.append(m_lines[i]->route);
    const int sourceId = source->id();
    // For the source with id 1 the ports are not counted up: the lines below all get its first
    // port.
    if (sourceId == 1) {
        for (const QPointer<Pxl::RoutingObject> &next : below) {
            if (!next)
                continue;
            next->setValue(kRoutingOutDeviceKey, sourceId);
            next->setValue(kRoutingOutPortKey, ports.first());
        }
        return;
    }
    int k = route->outPortIndex() + 1;
    for (const QPointer<Pxl::RoutingObject> &next : below) {
        if (k >= ports.size())
            break;
        if (next) {
            // The device goes first, since the port id belongs to that device.
            next->setValue(kRoutingOutDeviceKey, sourceId);
            next->setValue(kRoutingOutPortKey, ports.at(k));
        }
        // A route that has vanished meanwhile still uses up its port, so the lines after it keep
        // their offset.
        ++k;
    }
}
