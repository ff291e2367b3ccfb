#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class LisoAreaGeomPageAnnularSector;
class LisoAreaGeomPageRect;
class LisoAreaGeomPageSector;
class LisoAreaGeomPageTrapez;
class LisoAveragePage;
class ObjectEditorHeader;
class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QStackedWidget;
class WidgetModelConnector;

namespace Pxl {
class AutoEqsModel;
class ListenerObject;
class ListenerObjectsModel;
class ScenarioDbManager;
} // namespace Pxl

// The editor of the scenario's listener positions, audience areas and
// averaging groups, one object at a time: the header selects, renames, adds
// and removes objects; below it the position and orientation, the page of
// the object's shape or the group's members, the computed total level, the
// colour and the subsystem judged at the object. Every field writes into the
// object at once and shows its changes.
class ListenerObjectEditor : public QWidget
{
    Q_OBJECT
public:
    // The actions add listener objects (the window's); the editor appends a
    // separator and its clone action for the header's add menu.
    ListenerObjectEditor(Pxl::ScenarioDbManager *db, QList<QAction *> addActions, QWidget *parent = nullptr);
    ~ListenerObjectEditor() override;

    // Selects the object's row in the header, which shows it.
    void showObject(Pxl::ListenerObject *object);
    Pxl::ListenerObject *currentObject() const;
    QAction *cloneAction() const { return m_cloneAction; }
    ObjectEditorHeader *header() const { return m_header; }

signals:
    void showingObject(Pxl::ListenerObject *object);

private:
    void buildForm();
    void showRow(int row);
    void updatePages();
    void updateColourIcon();
    void changeColour();
    void createAutoEq();
    void removeCurrent();

    QPointer<Pxl::ListenerObjectsModel> m_model;
    QPointer<Pxl::AutoEqsModel> m_autoEqs;
    QAction *m_cloneAction;
    QPointer<Pxl::ListenerObject> m_object;
    QList<QMetaObject::Connection> m_objectConnections;
    WidgetModelConnector *m_connector;

    ObjectEditorHeader *m_header = nullptr;
    QWidget *m_basicControlsWidget = nullptr;
    QDoubleSpinBox *m_xBox = nullptr;
    QDoubleSpinBox *m_yBox = nullptr;
    QDoubleSpinBox *m_zBox = nullptr;
    QDoubleSpinBox *m_phiBox = nullptr;
    QStackedWidget *m_extraStack = nullptr;
    LisoAreaGeomPageRect *m_rectPage = nullptr;
    LisoAreaGeomPageSector *m_sectorPage = nullptr;
    LisoAreaGeomPageAnnularSector *m_annulPage = nullptr;
    LisoAreaGeomPageTrapez *m_trapezPage = nullptr;
    LisoAveragePage *m_averagePage = nullptr;
    QWidget *m_soundFieldWidget = nullptr;
    QDoubleSpinBox *m_splBox = nullptr;
    QCheckBox *m_isComputedBox = nullptr;
    QPushButton *m_colourButton = nullptr;
    QPushButton *m_createAutoEqButton = nullptr;
};
