/*
 * Declares the window that ties a repository, a database and a preset manager, all handed in as
 * raw pointers, to the panels, pages, menus and plots it keeps as members. Plain getters expose
 * those members, public slots take the requests that change or export something, and one signal
 * reports a new input selection. Dialogs run through a replaceable function, so code that opens
 * one can be driven without a user. The widget, menu and action pointers start as null and mean
 * nothing until the window has been built.
 */
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

#include "designer/signalflow/signalflowtypes.h"
#include "designer/window/configurationpages.h"
#include "pxa/tree/tiaddr.h"

// Forward declarations are enough for types held or passed by pointer. DesignerConfigurationPages
// is different: it is a member by value, so its full definition has to be included above.
class AbstractConfigurationWidget;
class DemoDeviceEditorDialog;
class ExportMv7GroupBox;
class PlotGroup;
class PresetManager;
class PresetOverviewWidget;
class ProjectManagementUI;
class QAction;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QMenu;
class QScrollArea;
class QTabWidget;
class ResourceOverviewWidget;
class SelectedInputSource;
class SignalFlowWindow;
class ZorChannelEditor;
class ZorDevGlassOverlay;

namespace Pxl {
class CurveSimulation;
class CurveWriter;
class DCRUniversal;
class DbManager;
struct ProjectSummary;
} // namespace Pxl

// The preset designer's main window: the project panel, the output routing,
// the MV7 export and the preset status on the left, the configuration pages
// of the working preset in the middle and the response plots on the right,
// with the designer's menus (project files, device parameters and flashing,
// views, virtual outputs, developer exports), the busy overlay, the
// signal-flow window and the designer's rescue points.
class ZorDeveloperWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Runs a dialog modally and returns its result; tests replace it.
    using DialogRunner = std::function<int(QDialog *dialog)>;
    // The size the window opens with, in unscaled pixels.
    static constexpr int DefaultWidth = 1380;
    static constexpr int DefaultHeight = 740;

    // dataFolder holds the start-up marker and the rescue folder; empty for
    // the per-user local application data.
    ZorDeveloperWindow(Pxl::DCRUniversal *repository, Pxl::DbManager *database, PresetManager *presetManager,
                       QWidget *managerWindow, QWidget *parent = nullptr, const QString &dataFolder = QString());
    ~ZorDeveloperWindow() override;

    static bool isDesignerProjectFile(const QString &path);

    int currentlySelectedInput() const;
    void openProjectFile(const QString &path);
    // 0 or 1; -1 when the user cancelled the question.
    int chooseHardwareVersion();
    // Keeps a copy of the function. Whatever the function captures by reference or pointer must
    // stay alive for as long as this window may open a dialog.
    void setDialogRunner(const DialogRunner &runner) { m_runDialog = runner; }
    QString startupMarkerPath() const;
    QString rescueFolder() const;

    // The pointer getters hand out members without giving up ownership, so callers must not delete
    // what they get.
    ProjectManagementUI *projectManagement() const { return m_projectManagement; }
    PresetOverviewWidget *presetOverview() const { return m_presetOverview; }
    ResourceOverviewWidget *presetStatus() const { return m_presetStatus; }
    QTabWidget *pageTabs() const { return m_pageTabs; }
    // The reference points into this window and is valid just as long as the window exists.
    const DesignerConfigurationPages &configurationPages() const { return m_pages; }
    QGroupBox *outputRoutingBox() const { return m_outputRoutingBox; }
    ExportMv7GroupBox *mv7ExportBox() const { return m_mv7ExportBox; }
    QWidget *leftColumn() const { return m_leftColumn; }
    PlotGroup *plotGroup() const { return m_plotGroup; }
    ZorDevGlassOverlay *glassOverlay() const { return m_glassOverlay; }
    SignalFlowWindow *signalFlowWindow() const { return m_signalFlowWindow; }
    Pxl::CurveWriter *curveWriter() const { return m_curveWriter; }
    QAction *saveAction() const { return m_saveAction; }
    QAction *flashAction() const { return m_flashAction; }
    QAction *exportBinaryAction() const { return m_exportBinaryAction; }
    QAction *exportDddAction() const { return m_exportDddAction; }
    QAction *projectViewAction() const { return m_projectViewAction; }
    QAction *presetEditorViewAction() const { return m_presetEditorViewAction; }
    QAction *plotViewAction() const { return m_plotViewAction; }
    QAction *signalFlowAction() const { return m_signalFlowAction; }
    QAction *addAboveAction() const { return m_addAboveAction; }
    QAction *addBelowAction() const { return m_addBelowAction; }
    QAction *removeAboveAction() const { return m_removeAboveAction; }
    QAction *removeBelowAction() const { return m_removeBelowAction; }
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *deviceMenu() const { return m_deviceMenu; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QMenu *presetMenu() const { return m_presetMenu; }
    QMenu *developerMenu() const { return m_developerMenu; }

    // Static, so it can work on menus without a window instance. A default-constructed
    // QKeySequence is empty, which Qt treats as no shortcut.
    static QAction *addMenuAction(QMenu *menu, const QIcon &icon, const QString &text, QObject *receiver,
                                  const std::function<void()> &member, const QKeySequence &shortcut = QKeySequence());

public slots:
    void updateTitle();
    void updateUiStructure();
    void updateDddExportAction();
    void updateVirtualOutputActions();
    void selectComponentTab(const SignalFlow::ComponentId &id);
    void syncComponent();
    void flashProject();
    void exportProjectToBinary();
    void exportPresetBinary();
    void exportPresetXml();
    void exportCurves();
    void openRescuePoints();
    // The flag names the side: true for above, false for below. The same convention holds for
    // removeVirtualOutput, and each side has its own add and remove action.
    void addVirtualOutput(bool above);
    void removeVirtualOutput(bool above);

signals:
    // Carries no index, so a receiver has to call currentlySelectedInput() to learn the new value.
    void currentlySelectedInputChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Qt delivers a drop to a widget after the drag was accepted there, so what this handler
    // accepts decides which drops dropEvent gets to see. Change the two together.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenus();
    void adjustWindowSize();
    void markStartupComplete();
    void onPresetValueChanged(const Pxa::TIAddr &address);

    // This pointer and the next two, as well as m_signalFlow, have no default value. The
    // constructor must set all four, otherwise they hold garbage rather than null.
    Pxl::DCRUniversal *m_repository;
    Pxl::DbManager *m_database;
    PresetManager *m_presetManager;
    Pxl::CurveSimulation *m_signalFlow;
    Pxl::CurveWriter *m_curveWriter = nullptr;
    // Guarded because the manager window is owned elsewhere: the pointer turns null when that
    // window is destroyed, so test it before each use.
    QPointer<QWidget> m_managerWindow;
    QString m_dataFolder;
    ProjectManagementUI *m_projectManagement = nullptr;
    DesignerConfigurationPages m_pages;
    AbstractConfigurationWidget *m_limiterPage = nullptr;
    QGroupBox *m_outputRoutingBox = nullptr;
    ZorChannelEditor *m_channelEditor = nullptr;
    ExportMv7GroupBox *m_mv7ExportBox = nullptr;
    QGroupBox *m_projectBox = nullptr;
    PresetOverviewWidget *m_presetOverview = nullptr;
    ResourceOverviewWidget *m_presetStatus = nullptr;
    QTabWidget *m_pageTabs = nullptr;
    QWidget *m_leftColumn = nullptr;
    QScrollArea *m_leftColumnScroll = nullptr;
    SelectedInputSource *m_selectedInput = nullptr;
    PlotGroup *m_plotGroup = nullptr;
    QHBoxLayout *m_mainLayout = nullptr;
    ZorDevGlassOverlay *m_glassOverlay = nullptr;
    DemoDeviceEditorDialog *m_demoDeviceEditor = nullptr;
    SignalFlowWindow *m_signalFlowWindow = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_flashAction = nullptr;
    QAction *m_exportBinaryAction = nullptr;
    QAction *m_exportDddAction = nullptr;
    QAction *m_projectViewAction = nullptr;
    QAction *m_presetEditorViewAction = nullptr;
    QAction *m_plotViewAction = nullptr;
    QAction *m_signalFlowAction = nullptr;
    QAction *m_addAboveAction = nullptr;
    QAction *m_addBelowAction = nullptr;
    QAction *m_removeAboveAction = nullptr;
    QAction *m_removeBelowAction = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_deviceMenu = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_presetMenu = nullptr;
    QMenu *m_developerMenu = nullptr;
    // Handle to one single connection, which lets it be cut without touching other connections
    // between the same objects. Default-constructed it refers to nothing.
    QMetaObject::Connection m_startupConnection;
    // An empty std::function throws when called, so a runner has to be in place before the first
    // dialog opens.
    DialogRunner m_runDialog;
};
