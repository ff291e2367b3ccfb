#pragma once

#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class CautiousComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class WidgetModelConnector;

namespace Pxl {
class DeviceObject;
class RoutingModel;
class RoutingObject;
class ScenarioDbManager;
} // namespace Pxl

// The sources of the shown device's in ports, one line per port: the device
// and its out port that feed it, chosen among those that can. It edits the
// scenario's routing objects and makes or removes none. Lines of a
// loudspeaker system can fill down: the lines below take the following
// ports of the same source.
class DeviceInputRoutingEditor : public QWidget
{
    Q_OBJECT
public:
    struct InputLine
    {
        QPointer<Pxl::RoutingObject> route;
        QLabel *label = nullptr;
        CautiousComboBox *deviceBox = nullptr;
        CautiousComboBox *portBox = nullptr;
        QPushButton *fillDown = nullptr;
        WidgetModelConnector *connector = nullptr;
        QList<QPair<QPointer<Pxl::DeviceObject>, QStringList>> candidates;
        QMetaObject::Connection routeConnection;
    };

    explicit DeviceInputRoutingEditor(QWidget *parent = nullptr);
    ~DeviceInputRoutingEditor() override;

    // Once, at construction of the device editor.
    void setModels(Pxl::ScenarioDbManager *manager);
    void setObject(Pxl::DeviceObject *object);

    void resetInputLines();
    void fillDown(int line);

    int lineCount() const { return m_lines.size(); }
    const InputLine &line(int index) const { return *m_lines.at(index); }

private:
    void appendLine(Pxl::RoutingObject *route);
    void fillBoxes(InputLine *line);
    void fillPortBox(InputLine *line);
    void destroyLine(InputLine *line);

    QGridLayout *m_grid;
    int m_nextRow = 0;
    QList<InputLine *> m_lines;
    QPointer<Pxl::DeviceObject> m_object;
    QPointer<Pxl::ScenarioDbManager> m_manager;
    QPointer<Pxl::RoutingModel> m_routing;
};
