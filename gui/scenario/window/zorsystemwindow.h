#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>

#include "scenario/window/scenariowindowparts.h"

class DelayAlignmentAnalyser;
class DelayAlignmentWidget;
class ExtendedBusyAnimation;
class QAction;
class QDialog;
class QMenu;
class QMimeData;
class QSplitter;
class QTabWidget;
class RiggingPlot;
class RoutingEditor;
class ScenarioSpeakerGroups;
class SideViewWidget;
class SimulationAlignment;
class SimulationVenue;
class Spectrum;
class SystemProjectManagementUI;
class TopViewWidget;

namespace Pxa {
class Device;
} // namespace Pxa

// The scenario tool's window ("ORV"): the editor tabs on the left, the view
// from above with the plots below it on the right, the File, View and
// Developer menus, the actions that add scenario objects and the project
// management. It models nothing itself: the working scenario and everything
// around it are handed in and outlive it. Closing it only hides it.
class ZorSystemWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The size the window opens with, in unscaled pixels.
    static constexpr int DefaultWidth = 1380;
    static constexpr int DefaultHeight = 740;
    ZorSystemWindow(const ScenarioWindowServices &services,
                    const ScenarioWindowParts &parts = ScenarioWindowParts::placeholders(),
                    QWidget *parent = nullptr);
    ~ZorSystemWindow() override;

    // The base of the window title.
    static QString baseTitle() { return QStringLiteral("ORV"); }

    // Opens a project file as the user's project (asks about unsaved changes first).
    void openProjectFile(const QString &path, bool temporary);
    // The rescue points of the scenario tool, listed and restored in their dialog.
    void manageRescuePoints();

    SystemProjectManagementUI *projectManagement() const { return m_projectManagement; }
    QTabWidget *editorTabs() const { return m_leftTabs; }
    QTabWidget *plotTabs() const { return m_bottomTabs; }
    TopViewWidget *topView() const { return m_topView; }
    RiggingPlot *riggingPlot() const { return m_riggingPlot; }
    // Null outside developer mode.
    RoutingEditor *routingEditor() const { return m_routingEditor; }
    SideViewWidget *sideView() const { return m_sideView; }
    QList<QAction *> deviceActions() const { return m_deviceActions; }
    QList<QAction *> listenerActions() const { return m_listenerActions; }
    QAction *saveProjectAction() const { return m_saveAction; }
    QDialog *addConnectedDevicesDialog() const { return m_addConnectedDialog; }
    QDialog *addSpeakerSystemDialog() const { return m_addSpeakerDialog; }
    QDialog *propertiesDialog() const { return m_propertiesDialog; }
    ExtendedBusyAnimation *busyAnimation() const { return m_busy; }
    Spectrum *spectrum() const { return m_spectrum; }
    DelayAlignmentWidget *delayAlignmentWidget() const { return m_delayAlignment; }
    DelayAlignmentAnalyser *delayAlignmentAnalyser() const { return m_analyser; }
    // "Show Delay Alignment Analyser" of the Developer menu; null outside developer mode.
    QAction *analyserAction() const { return m_analyserAction; }

    // A file the window takes when it is dropped: one local file whose
    // suffix is "hyp" or "hysd" in any letter case.
    static bool acceptsDrop(const QMimeData *data);

signals:
    void upmRequestedForDevice(Pxa::Device *device);
    void deviceDoctorRequested(Pxa::Device *device);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createActions();
    void createMenus();
    // The spectrum and delay alignment plots and the analyser.
    void createAnalysisViews();
    // The spectrum shows the EQ and FIR of the device editor while its tab is current.
    void updateSpectrumCurves();
    void addReportAndSpeakerExport(QMenu *file);
    void addPresetExports(QMenu *developer);
    void generateReport();
    void updateExportActions();
    void showDevice(Pxl::DeviceObject *object);
    void showListener(Pxl::ListenerObject *object);
    void showAddConnectedDevices();
    void updateSelection();
    void buildRiggingAndRouting(Pxl::ScenarioDbManager *scenario);
    void updateRiggingPlot();
    void addDeveloperEntries(QMenu *developer);
    void updateTitle();
    void placeAutoEqEditor(const ScenarioWindowParts &parts, const ScenarioWindowParts::Context &context);
    int tabIndexOf(QWidget *widget) const;
    void giveTheTopViewItsRoom();

    ScenarioWindowServices m_services;
    QAction *m_propertiesAction;
    QDialog *m_propertiesDialog = nullptr;
    SystemProjectManagementUI *m_projectManagement = nullptr;
    QSplitter *m_centralSplitter = nullptr;
    QSplitter *m_plotSplitter = nullptr;
    bool m_roomGiven = false;
    QTabWidget *m_leftTabs = nullptr;
    QTabWidget *m_bottomTabs = nullptr;
    SimulationVenue *m_venue = nullptr;
    // The top view's speaker groups; the view is given them and lets go of
    // them when the window goes.
    std::unique_ptr<ScenarioSpeakerGroups> m_speakerGroups;
    TopViewWidget *m_topView = nullptr;
    SideViewWidget *m_sideView = nullptr;
    RiggingPlot *m_riggingPlot = nullptr;
    RoutingEditor *m_routingEditor = nullptr;
    ExtendedBusyAnimation *m_busy = nullptr;
    SimulationAlignment *m_alignment = nullptr;
    Spectrum *m_spectrum = nullptr;
    DelayAlignmentWidget *m_delayAlignment = nullptr;
    DelayAlignmentAnalyser *m_analyser = nullptr;
    QAction *m_analyserAction = nullptr;
    QAction *m_saveAction = nullptr;
    // "Export current Speaker to XGLC..." and, in developer mode, the two
    // preset exports; their enabled state follows the shown device.
    QAction *m_xglcAction = nullptr;
    QAction *m_binaryAction = nullptr;
    QAction *m_xmlAction = nullptr;
    QList<QAction *> m_deviceActions;
    QList<QAction *> m_listenerActions;
    QDialog *m_addConnectedDialog = nullptr;
    QDialog *m_addSpeakerDialog = nullptr;
    ScenarioWindowParts::Editor m_scenarioEditor;
    ScenarioWindowParts::Editor m_listenerEditor;
    ScenarioWindowParts::Editor m_deviceEditor;
    ScenarioWindowParts::Editor m_autoEqEditor;
};
