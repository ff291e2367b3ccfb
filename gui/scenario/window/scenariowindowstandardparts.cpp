/*
 * Builds the scenario tool's editors and dialogs from the services and callbacks in a Context.
 * Each factory first checks the services it cannot do without and answers null, or an Editor
 * without a widget, when one is absent. An editor factory then creates its page, connects the
 * page's signals to those callbacks that are set, and returns functions through which the window
 * reaches the page. Functions that use the page hold it by QPointer, so they may outlive it and
 * then answer null or empty values.
 */
#include "scenario/window/scenariowindowparts.h"

#include <QComboBox>
#include <QPointer>

#include "common/models/dynamiceqtablemodel.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/editors/addconnecteddevicesdialog.h"
#include "scenario/editors/addspeakersystemdialog.h"
#include "scenario/editors/listenerobjecteditor.h"
#include "scenario/editors/presetlibraryeditor.h"
#include "scenario/editors/scenarioeditor.h"
#include "scenario/editors/scenariopropertiesdialog.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "scenario/beamsteering/beamsteeringdialog.h"
#include "scenario/device/deviceactionmanager.h"
#include "scenario/device/deviceeditor.h"
#include "scenario/autoeq/autoeqeditor.h"
#include "scenario/editors/objecteditorheader.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "scenario/sync/orvsyncwidget.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/soundfield/simulation.h"
#include "common/models/eqtablemodel.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/dsp/filter.h"

ScenarioWindowParts ScenarioWindowParts::standard()
{
    ScenarioWindowParts parts;
    parts.propertiesDialog = [](const Context &context, QWidget *parent) -> QDialog * {
        if (!context.services || !context.services->scenario)
            return nullptr;
        return new ScenarioPropertiesDialog(context.services->scenario, parent);
    };
    parts.addConnectedDevicesDialog = [](const Context &context, QWidget *parent) -> QDialog * {
        if (!context.services || !context.services->connectedDevices)
            return nullptr;
        return new AddConnectedDevicesDialog(context.services->connectedDevices, parent);
    };
    parts.addSpeakerSystemDialog = [](const Context &context, QWidget *parent) -> QDialog * {
        const ScenarioWindowServices *services = context.services;
        if (!services || !services->scenario || !services->configuration)
            return nullptr;
        // The dialog needs a SpeakerLibraryModel itself; when the configuration's model is null or
        // of another class, the dialog is left out.
        auto *library = dynamic_cast<Pxl::SpeakerLibraryModel *>(services->configuration->speakerLibraryModel());
        if (!library)
            return nullptr;
        auto *dialog = new AddSpeakerSystemDialog(library, services->scenario->devicesModel(), parent);
        // The connections store copies of these functions and do not read the services struct
        // again. The tests below keep an empty std::function out of a connection, where the first
        // signal would throw std::bad_function_call.
        const auto install = services->installSpeakerDefinition;
        const auto manage = services->manageSpeakerDefinitions;
        if (install)
            QObject::connect(dialog, &AddSpeakerSystemDialog::installDefinitionsRequested, dialog, install);
        if (manage)
            QObject::connect(dialog, &AddSpeakerSystemDialog::manageDefinitionsRequested, dialog, manage);
        return dialog;
    };
    parts.scenarioEditor = [](const Context &context, QWidget *parent) {
        Editor editor;
        if (!context.services || !context.services->scenario)
            return editor;
        auto *page = new ScenarioEditor(context.services->scenario, context.listenerActions, context.deviceActions,
                                        context.propertiesAction, parent);
        // The connection keeps its own copy of the callback and ends when the page is destroyed.
        if (context.showDevice)
            QObject::connect(page, &ScenarioEditor::deviceDoubleClicked, page, context.showDevice);
        if (context.showListener)
            QObject::connect(page, &ScenarioEditor::listenerDoubleClicked, page, context.showListener);
        editor.widget = page;
        // This tab reports no object of its own: showObject ignores its argument and currentObject
        // answers null. Both are set so that a caller can use them like those of the other
        // editors.
        editor.showObject = [](Pxl::AbstractPersistentObject *) {};
        editor.currentObject = []() -> Pxl::AbstractPersistentObject * { return nullptr; };
        return editor;
    };
    parts.listenerObjectEditor = [](const Context &context, QWidget *parent) {
        Editor editor;
        if (!context.services || !context.services->scenario)
            return editor;
        auto *page = new ListenerObjectEditor(context.services->scenario, context.listenerActions, parent);
        if (context.shownObjectChanged) {
            // Copied because context is a reference that may be gone when the signal arrives; the
            // lambda must not capture it.
            const auto changed = context.shownObjectChanged;
            QObject::connect(page, &ListenerObjectEditor::showingObject, page, [changed] { changed(); });
        }
        const QPointer<ListenerObjectEditor> guarded(page);
        editor.widget = page;
        // An object of another class, such as a device, becomes null in the cast, so the editor is
        // then asked to show null.
        editor.showObject = [guarded](Pxl::AbstractPersistentObject *object) {
            if (guarded)
                guarded->showObject(qobject_cast<Pxl::ListenerObject *>(object));
        };
        editor.currentObject = [guarded]() -> Pxl::AbstractPersistentObject * {
            return guarded ? guarded->currentObject() : nullptr;
        };
        return editor;
    };
    parts.deviceEditor = [](const Context &context, QWidget *parent) {
        Editor editor;
        const ScenarioWindowServices *services = context.services;
        if (!services || !services->scenario)
            return editor;
        // Unlike the scenario, the connected devices are optional here: without them the editor is
        // built with a null mapper.
        Pxl::DeviceMapper *mapper = services->connectedDevices ? services->connectedDevices->mapper() : nullptr;
        // The action manager has to exist before the editor, whose constructor takes it, so it
        // starts out under the same parent as the page.
        auto *actions = new DeviceActionManager(services->scenario, parent);
        auto *page = new DeviceEditor(services->scenario, mapper, services->configuration, actions,
                                      services->controllerWindows, context.deviceActions, services->developer, parent);
        // Now that the page exists it becomes the manager's owner, and the two are destroyed
        // together.
        actions->setParent(page);
        // The sync strip follows the device shown.
        auto *strip = new OrvSyncWidget(page);
        // Gets a null pointer when there are no connected devices, as the mapper does.
        strip->setup(services->connectedDevices);
        page->setSyncWidget(strip);
        QObject::connect(strip, &OrvSyncWidget::deviceDoctorRequested, page, &DeviceEditor::deviceDoctorRequested);
        QObject::connect(strip, &OrvSyncWidget::upmRequestedForDevice, page, &DeviceEditor::upmRequestedForDevice);
        const QPointer<OrvSyncWidget> guardedStrip(strip);
        const auto changed = context.shownObjectChanged;
        // The strip is updated first, so it already has the new device when the window's callback
        // runs. The callback is tested inside the lambda, not around the connection, because the
        // strip must follow the device even when no callback is set.
        QObject::connect(page, &DeviceEditor::showingObject, page, [guardedStrip, changed](Pxl::DeviceObject *object) {
            if (guardedStrip)
                guardedStrip->setObject(object);
            if (changed)
                changed();
        });
        // A device that the page chose during its construction was announced before the connection
        // above existed, so the strip is given it here.
        strip->setObject(page->currentObject());
        page->setSpectrum(context.spectrum);
        // The cast passes null on when the scenario's simulation is absent or of another class.
        page->setSimulation(qobject_cast<Pxl::Simulation *>(services->scenario->simulation()));
        // A new EQ and a new FIR lead to the same callback, which gets no hint of which one
        // changed.
        if (context.curvesChanged) {
            const auto curvesChanged = context.curvesChanged;
            QObject::connect(page, &DeviceEditor::currentEqChanged, page, [curvesChanged] { curvesChanged(); });
            QObject::connect(page, &DeviceEditor::currentFirChanged, page, [curvesChanged] { curvesChanged(); });
        }
        if (context.riggingPlotMayChange)
            QObject::connect(page, &DeviceEditor::deviceMayBeDisplayedInPlotChanged, page,
                             context.riggingPlotMayChange);
        // The editor's one beam-steering dialog, re-bound on every request.
        auto *beamDialog = new BeamsteeringDialog(services->scenario, page);
        beamDialog->setObjectName(QStringLiteral("beamsteeringDialog"));
        // The dialog is also the context object, so the connection ends with it and the captured
        // plain pointer is not used afterwards. A device that is no beam loudspeaker system
        // reaches showFor() as null.
        QObject::connect(page, &DeviceEditor::beamSteeringRequested, beamDialog, [beamDialog](Pxl::DeviceObject *object) {
            beamDialog->showFor(qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(object));
        });
        const QPointer<DeviceEditor> guarded(page);
        editor.widget = page;
        // Through the editor's selector, so that it always names the device shown.
        editor.showObject = [guarded](Pxl::AbstractPersistentObject *object) {
            if (guarded)
                guarded->selectObject(object);
        };
        editor.currentObject = [guarded]() -> Pxl::AbstractPersistentObject * {
            return guarded ? guarded->currentObject() : nullptr;
        };
        editor.currentEqModel = [guarded]() -> QAbstractItemModel * {
            return guarded ? guarded->currentEqModel() : nullptr;
        };
        // After the page is destroyed the title is empty and the filter null, which a caller reads
        // as having no EQ or FIR.
        editor.currentEqTitle = [guarded] { return guarded ? guarded->currentEqTitle() : QString(); };
        editor.currentFir = [guarded] { return guarded ? guarded->currentFir() : std::shared_ptr<Pxa::Filter>(); };
        return editor;
    };
    parts.autoEqEditor = [](const Context &context, QWidget *parent) {
        Editor editor;
        const ScenarioWindowServices *services = context.services;
        if (!services || !services->scenario)
            return editor;
        // The connected devices are passed on even when null; only the scenario is required.
        auto *page = new AutoEqEditor(services->scenario, services->connectedDevices, parent);
        if (context.showDevice)
            QObject::connect(page, &AutoEqEditor::deviceDoubleClicked, page, context.showDevice);
        const QPointer<AutoEqEditor> guarded(page);
        editor.widget = page;
        // Selects by row: the object's id is looked up in the selector's model, and the row found
        // becomes the header's current index. A null object, a destroyed page or a selector with
        // another class of model leaves the selection as it is, whereas the device editor's
        // showObject passes null on.
        editor.showObject = [guarded](Pxl::AbstractPersistentObject *object) {
            auto *autoEqs = guarded ? qobject_cast<Pxl::AutoEqsModel *>(
                                          guarded->header()->objectSelector()->model())
                                    : nullptr;
            if (autoEqs && object)
                guarded->header()->setCurrentIndex(autoEqs->rowOfId(object->id()));
        };
        editor.currentObject = [guarded]() -> Pxl::AbstractPersistentObject * {
            return guarded ? guarded->currentObject() : nullptr;
        };
        // The virtual matrix EQ is what this tab offers for the plot. currentFir is left unset, so
        // a caller must test it before calling.
        editor.currentEqModel = [guarded]() -> QAbstractItemModel * {
            return guarded ? guarded->virtualMatrixEqModel() : nullptr;
        };
        editor.currentEqTitle = [guarded] { return guarded ? guarded->plotTitle() : QString(); };
        if (context.curvesChanged) {
            // Here the switch to another object triggers the curve callback, since the EQ model
            // and title are read from the object shown. shownObjectChanged is not connected for
            // this tab.
            const auto curvesChanged = context.curvesChanged;
            QObject::connect(page, &AutoEqEditor::showingObject, page, [curvesChanged] { curvesChanged(); });
        }
        return editor;
    };
    parts.presetLibraryEditor = [](const Context &context, QWidget *parent) -> QWidget * {
        if (!context.services || !context.services->scenario)
            return nullptr;
        // A bare widget rather than an Editor: the window gets no functions to select or read an
        // object in this tab.
        return new PresetLibraryEditor(context.services->scenario, context.services->connectedDevices, parent);
    };
    return parts;
}
