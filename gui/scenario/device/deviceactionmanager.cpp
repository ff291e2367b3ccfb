/*
 * Gives loudspeaker systems and speaker groups their menu actions and keeps them enabled or
 * disabled to match the model. createActions() runs for each object when the devices model resets
 * or inserts top-level rows, and stores the set in m_actions under the object's address. Changes
 * of a system's position or component count, and signals from the splay algorithm, then refresh
 * the stored actions. Triggered actions act through guarded pointers, since a dialog or an event
 * may outlive the object.
 */
#include "scenario/device/deviceactionmanager.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWidget>

#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/autosplay.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/beamsteering/autosplaydialog.h"
#include "scenario/views/scenariologcategories.h"

namespace {

const QString kActionComponentCountKey = QStringLiteral("calc.n_components_wo_baseframe");

// The action icons, made once for the whole run.
struct DeviceActionIcons
{
    QIcon plus;
    QIcon minus;
    QIcon wand;
    QIcon recycle;
};

const DeviceActionIcons &deviceActionIcons()
{
    // Built on the first call and kept. If the style instance does not exist by then, the icons
    // stay empty for the rest of the run, so the style must be set up before the first action is
    // made.
    static const DeviceActionIcons icons = [] {
        DeviceActionIcons made;
        if (GlobalStyleParams *style = GlobalStyleParams::instance()) {
            made.plus = style->icon(QStringLiteral("plus32"));
            made.minus = style->icon(QStringLiteral("minus32"));
            made.wand = style->icon(QStringLiteral("wand32"));
            made.recycle = style->icon(QStringLiteral("recycle32"));
        }
        return made;
    }();
    return icons;
}

QAction *deviceActionSeparator(QObject *owner)
{
    auto *separator = new QAction(owner);
    separator->setSeparator(true);
    return separator;
}

} // namespace

DeviceActionManager::DeviceActionManager(Pxl::ScenarioDbManager *manager, QWidget *parent)
    : QObject(parent)
    , m_parentWidget(parent)
    , m_manager(manager)
    , m_devices(manager ? manager->devicesModel() : nullptr)
{
    // The manager may be null, and the cast fails for a model of another class; the algorithm is
    // then given a null listener model.
    auto *listeners = manager ? qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel()) : nullptr;
    m_splay = new Pxl::AutoSplayAlgorithm(listeners, this);
    if (m_devices) {
        connect(m_devices, &QAbstractItemModel::modelReset, this, &DeviceActionManager::rebuild);
        connect(m_devices, &QAbstractItemModel::rowsInserted, this, &DeviceActionManager::onRowsInserted);
    }
    // createActions() sets the first enabled state of a system's actions itself, so the
    // availability signal need not be connected yet.
    rebuild();
    connect(m_splay, &Pxl::AutoSplayAlgorithm::availabilityMayHaveChanged, this,
            &DeviceActionManager::refreshAllAutoSplay);
}

DeviceActionManager::~DeviceActionManager() = default;

QAction *DeviceActionManager::actionOf(QObject *object, ActionIndex which) const
{
    const auto found = m_actions.constFind(object);
    // Null means either that the object has no set, as with categories that get none, or that the
    // action itself has been deleted, which the guarded pointer in the set reports.
    return found == m_actions.constEnd() ? nullptr : found->at(which).data();
}

QAction *DeviceActionManager::addComponentAction(QObject *object) const
{
    return actionOf(object, AddComponent);
}

QAction *DeviceActionManager::removeComponentAction(QObject *object) const
{
    return actionOf(object, RemoveComponent);
}

QAction *DeviceActionManager::autoSplayAction(QObject *object) const
{
    return actionOf(object, AutoSplay);
}

QAction *DeviceActionManager::resetSplayAction(QObject *object) const
{
    return actionOf(object, ResetSplay);
}

// Can be run any number of times, because createActions() replaces an existing set. Sets of
// objects that have gone are not looked for here; they leave the map through the destroyed signal.
void DeviceActionManager::rebuild()
{
    if (!m_devices)
        return;
    for (Pxl::LoudspeakerSystemObject *system : m_devices->loudspeakerSystems())
        createActions(system);
    for (Pxl::SpeakerGroupObject *group : m_devices->speakerGroups())
        createActions(group);
}

void DeviceActionManager::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    // Only top-level rows are handled; rows inserted under a parent are ignored.
    if (parent.isValid() || !m_devices)
        return;
    for (int row = first; row <= last; ++row) {
        if (auto *riggable = qobject_cast<Pxl::RiggableDeviceObject *>(m_devices->deviceObjectAt(row)))
            createActions(riggable);
    }
}

// Order matters here: the old set and the old connections go first, then the new actions are made
// and stored, and the refresh calls come last because they look the actions up in m_actions.
void DeviceActionManager::createActions(Pxl::RiggableDeviceObject *object)
{
    if (!object)
        return;
    QVector<QObject *> context;
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(object);
    QPointer<Pxl::RiggableDeviceObject> guarded(object);

    const auto old = m_actions.constFind(object);
    if (old != m_actions.constEnd()) {
        // A new set replaces the old one, which goes with its connections.
        for (const QPointer<QAction> &action : *old)
            delete action.data();
        m_actions.remove(object);
    }
    // One connection per object and signal, whatever the number of rebuilds.
    disconnect(object, nullptr, this, nullptr);

    // Only categories 0 and 3 get the component and splay actions. A system of another category
    // still gets its removal action below, and the refresh methods find no set for it and return.
    if (object->isSystemCategory0Or3()) {
        const DeviceActionIcons &icons = deviceActionIcons();
        auto *add = new QAction(icons.plus, tr("Add Component"), object);
        auto *remove = new QAction(icons.minus, tr("Remove Component"), object);
        auto *autoSplay = new QAction(icons.wand, tr("Auto Splay..."), object);
        auto *reset = new QAction(icons.recycle, tr("Reset Splay"), object);
        // The actions are children of the object, but the guarded pointer is still tested, so that
        // a trigger never reaches a deleted object.
        connect(reset, &QAction::triggered, this, [this, guarded] {
            if (guarded)
                resetSplay(guarded);
        });
        if (system) {
            QPointer<Pxl::LoudspeakerSystemObject> guardedSystem(system);
            connect(autoSplay, &QAction::triggered, this, [this, guardedSystem] {
                if (guardedSystem)
                    runAutoSplay(guardedSystem);
            });
            connect(add, &QAction::triggered, this, [this, guardedSystem] {
                if (guardedSystem)
                    changeComponentCount(guardedSystem, +1);
            });
            connect(remove, &QAction::triggered, this, [this, guardedSystem] {
                if (guardedSystem)
                    changeComponentCount(guardedSystem, -1);
            });
        } else {
            // What these would do for a group is not settled; they are not
            // offered.
            add->setEnabled(false);
            remove->setEnabled(false);
            autoSplay->setEnabled(false);
        }
        // The order must match ActionIndex, since the set is read by that index.
        m_actions.insert(object, ActionSet{add, remove, autoSplay, reset});
        // The raw pointer serves only as a key here and is not dereferenced, which matters because
        // the object is already being destroyed. Without the removal, a new object at the same
        // address would find the old set.
        connect(object, &QObject::destroyed, this, [this, object] { m_actions.remove(object); });
        context << deviceActionSeparator(object) << add << remove << deviceActionSeparator(object) << autoSplay
                << reset;
    }

    if (system) {
        auto *removeSystem = new QAction(deviceActionIcons().minus, tr("Remove Speaker System"), system);
        QPointer<Pxl::LoudspeakerSystemObject> guardedSystem(system);
        connect(removeSystem, &QAction::triggered, this, [this, guardedSystem] {
            if (guardedSystem)
                confirmRemoval(guardedSystem);
        });
        context << deviceActionSeparator(system) << removeSystem;
        system->setExtraActions(context);
        connect(system, &Pxl::AbstractPersistentObject::somethingChanged, this,
                [this, guardedSystem](const QString &key) {
                    if (!guardedSystem)
                        return;
                    // Moving a system can change whether its aim line meets an area, so position
                    // keys trigger a new check. The height key is left out. A changed component
                    // count affects only the add and remove actions.
                    if (Pxl::LoudspeakerSystemObject::isPositionKey(key) && key != QLatin1String("ls.pos_z"))
                        refreshAutoSplay(guardedSystem);
                    else if (key == kActionComponentCountKey)
                        refreshComponentActions(guardedSystem);
                });
        refreshAutoSplay(system);
        refreshComponentActions(system);
    }
}

void DeviceActionManager::refreshComponentActions(Pxl::LoudspeakerSystemObject *system)
{
    const auto found = m_actions.constFind(system);
    if (found == m_actions.constEnd())
        return;
    // Adding is allowed below the type's maximum, removing above one: with a maximum of 12, a
    // count of 12 disables adding and a count of 1 disables removing. Without a library the
    // maximum is 0, so adding is disabled.
    const int n = system->value(kActionComponentCountKey).toInt();
    const int m = m_manager && m_manager->speakerLibrary()
                      ? m_manager->speakerLibrary()->systemInfo(system->speakerSystemType()).maxComponents
                      : 0;
    if (QAction *add = found->at(AddComponent))
        add->setEnabled(n < m);
    if (QAction *remove = found->at(RemoveComponent))
        remove->setEnabled(n > 1);
}

void DeviceActionManager::refreshAutoSplay(Pxl::LoudspeakerSystemObject *system)
{
    const auto found = m_actions.constFind(system);
    if (found == m_actions.constEnd())
        return;
    if (QAction *autoSplay = found->at(AutoSplay))
        autoSplay->setEnabled(m_splay->isAvailable(system));
}

void DeviceActionManager::refreshAllAutoSplay()
{
    // Every array's aim line against the areas as they are now: their
    // outlines are taken once for all arrays, not once per array.
    const QVector<Pxl::AreaOutline> areas = m_splay->areaOutlines();
    // The map also holds speaker groups, for which the cast gives null; their auto splay action
    // stays disabled as createActions() left it.
    for (auto it = m_actions.constBegin(); it != m_actions.constEnd(); ++it) {
        auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(it.key());
        if (!system)
            continue;
        if (QAction *autoSplay = it->at(AutoSplay))
            autoSplay->setEnabled(Pxl::AutoSplayAlgorithm::isAvailable(system, areas));
    }
}

// A system is left to the splay algorithm. Any other riggable object, such as a group, is reset
// here: the manual pinpoint flag is cleared first, under the object's own key prefix, and then
// each component's mount angle is set to 0.
void DeviceActionManager::resetSplay(Pxl::RiggableDeviceObject *object)
{
    if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(object)) {
        m_splay->reset(system);
        return;
    }
    object->setValue(object->systemKeyPrefix() + QStringLiteral("ls.is_manual_pinpoint"), false);
    for (int i = 0; i < object->componentCount(); ++i)
        object->setComponentMountAngle(0.0, i);
}

void DeviceActionManager::runAutoSplay(Pxl::LoudspeakerSystemObject *system)
{
    auto *listeners = m_manager ? qobject_cast<Pxl::ListenerObjectsModel *>(m_manager->listenerObjectsModel())
                                : nullptr;
    // The dialog runs its own event loop, in which the system can be deleted, so the pointer is
    // tested again after exec(). The chosen areas are read while the dialog still exists on the
    // stack.
    QPointer<Pxl::LoudspeakerSystemObject> guarded(system);
    AutoSplayDialog dialog(listeners, system, m_parentWidget);
    dialog.setObjectName(QStringLiteral("autoSplayDialog"));
    if (dialog.exec() != QDialog::Accepted || !guarded)
        return;
    m_splay->run(guarded, dialog.selectedAreas());
}

// Applies the step without checking limits: a count of 4 with -1 becomes 3. The limits hold
// because refreshComponentActions() disables the action that would cross them, so another caller
// has to check them itself.
void DeviceActionManager::changeComponentCount(Pxl::LoudspeakerSystemObject *system, int delta)
{
    const int n = system->value(kActionComponentCountKey).toInt();
    if (delta > 0)
        qCDebug(lcScenarioEditors) << "addComponent: old=" << n;
    system->setValue(kActionComponentCountKey, n + delta);
}

void DeviceActionManager::confirmRemoval(Pxl::LoudspeakerSystemObject *system)
{
    // The prompt can outlast the system. The name is therefore read before it opens, and the
    // guarded pointer is tested before the removal. Cancel is the default button, as the removal
    // cannot be undone.
    QPointer<Pxl::LoudspeakerSystemObject> guarded(system);
    const QString text = tr("Are you sure you want to remove \"%1\" from this scenario? This cannot be undone.")
                             .arg(system->name());
    const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().messageWithButtonTexts(
        m_parentWidget, QMessageBox::Question, tr("Remove Speaker System"), text,
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
        {{QMessageBox::Ok, tr("Remove")}, {QMessageBox::Cancel, tr("Cancel")}});
    if (answer == QMessageBox::Ok && guarded)
        guarded->removeFromDb();
}
