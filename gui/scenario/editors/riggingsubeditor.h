#pragma once

#include <QGridLayout>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "pxl/scenario/riggabledeviceobject.h"

class QAction;
class QLabel;
class QPushButton;
class ActionPushButton;
class CautiousComboBox;
class CautiousDoubleSpinBox;
class CautiousSpinBox;
class WidgetModelConnector;

namespace Pxl {
class LoudspeakerSystemObject;
class ScenarioSpeakerLibrary;
} // namespace Pxl

// Where the rigging editor finds the splay actions of an object; the device
// editor's action manager provides them. Either may answer null.
class RiggingSplayActions
{
public:
    virtual ~RiggingSplayActions() = default;
    virtual QAction *resetSplayAction(QObject *object) const = 0;
    virtual QAction *autoSplayAction(QObject *object) const = 0;
};

// The rigging section of the editors of a riggable loudspeaker system or a
// speaker group: the number of components, weight and angle delta, the pin
// point with its manual or automatic choice, the splay actions, and one row
// per component in a grid where each angle sits between the two components
// it joins. A group is edited through its keys for all members.
class RiggingSubEditor : public QWidget
{
    Q_OBJECT
public:
    class ComponentRow;

    // A grid of two columns (component types and angles) whose cells span
    // two grid rows, so that angle cells sit between type cells.
    class StaggeredLayout : public QGridLayout
    {
    public:
        enum Direction { TopDown = 0, BottomUp = 1 };

        StaggeredLayout(const QString &typeTitle, const QString &angleTitle);

        void setDirection(Direction direction) { m_direction = direction; }
        Direction direction() const { return m_direction; }
        int rowCounter() const { return m_counter; }

        void addRow(QWidget *typeWidget, QWidget *angleWidget);
        // Takes the cells of the last row placed out of the grid.
        void removeLastRow();
        void insertAt(QWidget *widget, int row, int column);
        void removeAt(int row, int column);

    private:
        void moveCell(int from, int to, int column);

        int m_counter = 1;
        Direction m_direction = TopDown;
    };

    explicit RiggingSubEditor(QWidget *parent = nullptr);
    ~RiggingSubEditor() override;

    void setContext(RiggingSplayActions *actions) { m_actions = actions; }
    void setObject(Pxl::RiggableDeviceObject *object);
    Pxl::RiggableDeviceObject *object() const { return m_object; }
    void refreshComponentTypes();

    // For the rows.
    bool isLocked() const;
    Pxl::ScenarioSpeakerLibrary *speakerLibrary() const;
    Pxl::ScenarioSpeakerLibrary::SystemInfo systemDescription() const;

    int rowCount() const { return int(m_rows.size()); }
    ComponentRow *row(int index) const { return m_rows.at(size_t(index)).get(); }
    StaggeredLayout *componentGrid() const { return m_grid; }
    WidgetModelConnector *connector() const { return m_connector; }

private:
    void refresh();
    void rebuildRows();
    void relayoutRows();
    void syncRowCount();
    void appendRow();
    void removeLastRow();
    void updateDirection();
    void onObjectChanged(const QString &key);
    void onComponentChanged(const QString &key, int index);
    void updatePinpointMode();
    void updatePinpointChoices();
    void updateLock();

    CautiousSpinBox *m_componentCount = nullptr;
    CautiousDoubleSpinBox *m_weight = nullptr;
    CautiousDoubleSpinBox *m_delta = nullptr;
    CautiousSpinBox *m_pinpoint = nullptr;
    QPushButton *m_manualPinpoint = nullptr;
    ActionPushButton *m_autoSplay = nullptr;
    ActionPushButton *m_resetSplay = nullptr;
    QVector<QWidget *> m_pinpointWidgets;
    StaggeredLayout *m_grid = nullptr;
    std::vector<std::unique_ptr<ComponentRow>> m_rows;
    WidgetModelConnector *m_connector = nullptr;
    RiggingSplayActions *m_actions = nullptr;
    QPointer<Pxl::RiggableDeviceObject> m_object;
    QVector<QMetaObject::Connection> m_connections;
    bool m_writingPinpoint = false;
};

// One component of the rigging editor: its type (cabinet or frame), filter
// setting and gain, and its mount angle against the component before it.
// Only the types that may follow the previous component and the angles their
// connection allows are offered.
class RiggingSubEditor::ComponentRow
{
public:
    ComponentRow(RiggingSubEditor *editor, ComponentRow *previous,
                 std::unique_ptr<Pxl::RiggableDeviceObject::ComponentProxy> proxy);
    ~ComponentRow();
    ComponentRow(const ComponentRow &) = delete;
    ComponentRow &operator=(const ComponentRow &) = delete;

    void onOwnTypeChanged();
    void onPreviousTypeChanged();
    void refreshTypes();
    void updateLock();
    // The allowed angles (degrees) of the next component's type and their labels.
    QVector<std::pair<double, QString>> angleChoices(const QString &nextKey) const;
    std::optional<Pxl::ComponentGeometry> componentGeometry() const;

    QWidget *typeWidget() const { return m_typeWidget; }
    QWidget *angleWidget() const { return m_angleWidget; }
    CautiousComboBox *typeBox() const { return m_typeBox; }
    CautiousComboBox *filterSettingBox() const { return m_filterSettingBox; }
    CautiousDoubleSpinBox *gainBox() const { return m_gainBox; }
    // The spin box of component 0, null for the others.
    CautiousDoubleSpinBox *angleSpinBox() const { return m_angleSpinBox; }
    CautiousComboBox *angleComboBox() const { return m_angleComboBox; }

private:
    void refillTypes();
    void refillAngles();
    void refillFilterSettings();
    void updateGainVisibility();
    void writeValues();
    void selectType(const QVariant &value);
    void onTypeChosen(int index);

    RiggingSubEditor *m_editor;
    ComponentRow *m_previous;
    std::unique_ptr<Pxl::RiggableDeviceObject::ComponentProxy> m_proxy;
    QPointer<QWidget> m_typeWidget;
    CautiousComboBox *m_typeBox = nullptr;
    CautiousComboBox *m_filterSettingBox = nullptr;
    CautiousDoubleSpinBox *m_gainBox = nullptr;
    QPointer<QWidget> m_angleWidget;
    CautiousDoubleSpinBox *m_angleSpinBox = nullptr;
    CautiousComboBox *m_angleComboBox = nullptr;
    WidgetModelConnector *m_connector = nullptr;
};
