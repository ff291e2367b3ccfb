/*
 * Presents the speaker systems of a speaker library as a flat list model and answers a scenario's
 * questions about systems, components and frames by id. The rows come from m_systemIds, a copy of
 * the library's system ids taken at each rescan, while names and details are looked up in the
 * library's maps on demand. Importing or uninstalling changes a file in the user folder first and
 * then rescans inside a model reset, so rows and maps change together. Most lookups answer an
 * unknown id with an empty or default value instead of failing.
 */
#include "pxl/definitions/speakerlibrarymodel.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "pxa/core/exception.h"
#include "pxa/image/idcheck.h"
#include "pxl/core/logcategories.h"
#include "pxl/definitions/definitionid.h"
#include "pxl/definitions/definitioninstall.h"
#include "pxl/definitions/devicespecs.h"
#include "pxl/definitions/librarypresetsource.h"
#include "pxl/definitions/safepath.h"
#include "pxl/speakers/radiatorfactory.h"

#include <QFutureInterface>

namespace Pxl {

namespace {

// The file of a definition id in the user folder, or empty when the id may
// not name a file there (it fails the id rule or leads out of the folder).
QString speakerModelTargetOf(const QDir &userFolder, const QString &id)
{
    // Codes 0 and 7 both let the id through. With any other code the caller gets an empty string,
    // which importDsd takes as a refusal.
    const int code = Pxa::idCheck(id, QString());
    if (code != 0 && code != 7) {
        qCWarning(lcDefinitions).noquote() << "Refusing definition id:" << definitionIdMessage(code, id);
        return QString();
    }
    // absoluteFilePath neither resolves ".." nor confines an absolute id: "../x" becomes
    // "<folder>/../x", and "/x" stays "/x". The folder test therefore has to look at the joined
    // path. The file is named exactly as the id, with nothing appended.
    const QString target = userFolder.absoluteFilePath(id);
    if (!isPathInsideFolder(userFolder.absolutePath(), target)) {
        qCWarning(lcDefinitions).noquote() << "Refusing definition id" << id << ": it leads out of"
                                           << userFolder.absolutePath();
        return QString();
    }
    return target;
}

// Whether the entry (a file or a link, not what a link points to) lies
// directly in the user folder.
bool speakerModelEntryInFolder(const QDir &userFolder, const QString &path)
{
    // absoluteDir drops the entry's own name before links are resolved, so a link is judged by
    // where it lies. Canonical paths on both sides make the comparison hold when the user folder
    // is itself reached through a link.
    return QFileInfo(path).absoluteDir().canonicalPath() == userFolder.canonicalPath();
}

} // namespace

SpeakerLibraryModel::SpeakerLibraryModel(const QDir &dataFolder, DCRUniversal *registry, QObject *parent,
                                         const QString &builtInRoot)
    : QAbstractListModel(parent)
    , m_library(new ProperSpeakerLibrary(dataFolder, registry, this, builtInRoot))
    , m_registry(registry)
{
    // No view can be attached during construction, so the scan runs without the reset signals that
    // resetWithRescan sends.
    rescan();
}

SpeakerLibraryModel::~SpeakerLibraryModel() = default;

int SpeakerLibraryModel::rowCount(const QModelIndex &parent) const
{
    // In a flat list only the invalid root index has children; answering 0 for a valid parent
    // keeps views from treating rows as a tree.
    if (parent.isValid())
        return 0;
    return m_systemIds.size();
}

QVariant SpeakerLibraryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return QVariant();
    const SpeakerSystemDescription system = systemAt(index.row());
    if (role == Qt::UserRole)
        return system.systemId;
    return system.name.isEmpty() ? QStringLiteral("-- unknown --") : system.name;
}

SpeakerSystemDescription SpeakerLibraryModel::systemAt(int row) const
{
    // Rows index m_systemIds rather than the map. A row out of range, such as the -1 of an invalid
    // index, becomes a null id, and value() answers an id it lacks with a default description, so
    // callers need no range check.
    const QString id = row >= 0 && row < m_systemIds.size() ? m_systemIds.at(row) : QString();
    return m_library->speakerSystems().value(id);
}

void SpeakerLibraryModel::rescan()
{
    // The scan has to come before the keys are taken, otherwise the rows would list the systems of
    // the previous scan.
    m_library->scan();
    // The map's keys are sorted by UTF-16 code units already.
    m_systemIds = m_library->speakerSystems().keys();
}

void SpeakerLibraryModel::resetWithRescan()
{
    // Views must drop their indexes before m_systemIds changes, so the whole scan sits between the
    // two reset calls. Code that changes definition files at run time should come through here,
    // not call rescan directly.
    beginResetModel();
    rescan();
    endResetModel();
}

// A false result does not always mean that nothing changed. A refused id or a failed copy returns
// early with the library untouched, but when only the removal of an older copy fails, the new file
// is installed, the model is reset and false is still returned.
bool SpeakerLibraryModel::importDsd(const QString &sourcePath, const DsdId::Dsd &id)
{
    const QDir &userFolder = m_library->userFolder();
    const QString target = speakerModelTargetOf(userFolder, id.str());
    if (target.isEmpty())
        return false;
    // Whether the id is known, its old path and its built-in state are all read before the copy
    // and the rescan, because afterwards the library describes the new file.
    const bool replacing = m_library->entries().contains(id.str());
    qCDebug(lcDefinitions).noquote() << (replacing ? "Replacing" : "Importing") << sourcePath << "...";
    const QString oldPath = m_library->archivePath(id.str());
    const bool builtIn = m_library->isBuiltIn(id.str());
    if (QFileInfo::exists(target))
        qCDebug(lcDefinitions).noquote() << "Removing old version...";
    // The new file takes the target's place in one step: a failed copy leaves
    // the installed definition as it was.
    if (!installFileCopy(sourcePath, target))
        return false;

    bool ok = true;
    // An older copy of the definition under another name of the user folder
    // would be loaded before or instead of the new file.
    if (!builtIn && !oldPath.isEmpty() && QFileInfo::exists(oldPath)
        && QFileInfo(oldPath).absoluteFilePath() != QFileInfo(target).absoluteFilePath()
        && speakerModelEntryInFolder(userFolder, oldPath)) {
        // Reached only when the old path differs from the target. If the definition was loaded
        // from "<user>/a" and the target is "<user>/a" too, the copy has already replaced it, and
        // removing that path would delete the new file.
        qCDebug(lcDefinitions).noquote() << "Removing old version with alternative name" << oldPath << "...";
        if (!QFile::remove(oldPath)) {
            qCWarning(lcDefinitions).noquote() << "Failed removing file" << oldPath;
            ok = false;
        }
    }
    // The new file is in place either way: listeners of a replaced
    // definition read it again from the rescanned library.
    resetWithRescan();
    // Sent after the reset, so receivers already query the new definition. A first import
    // announces itself by the model reset alone.
    if (replacing)
        emit dsdChanged(id);
    return ok;
}

bool SpeakerLibraryModel::uninstallDsd(const QString &id)
{
    // An id without an entry yields an empty path, which makes it not removable below.
    const QString path = m_library->archivePath(id);
    qCDebug(lcDefinitions).noquote() << "Uninstalling" << id << "(" << path << ") ...";
    // Only entries of the user folder are removed (a link there, not what it
    // points to): never a built-in definition, never a file elsewhere.
    const bool removable = !path.isEmpty() && !m_library->isBuiltIn(id)
        && speakerModelEntryInFolder(m_library->userFolder(), path);
    // The short circuit matters: the file is touched only once the entry has proved removable. On
    // failure no rescan follows, since the folder is unchanged.
    if (!removable || !QFile::remove(path)) {
        qCWarning(lcDefinitions).noquote() << "Failed removing file";
        return false;
    }
    resetWithRescan();
    return true;
}

// --- what a scenario asks ----------------------------------------------------

ScenarioSpeakerLibrary::InstalledIds SpeakerLibraryModel::installedIds() const
{
    InstalledIds ids;
    // The key lists are held in locals because each set is built from a begin and end pair;
    // calling keys() twice would pair iterators of two different temporary lists.
    const QStringList systems = m_library->speakerSystems().keys();
    const QStringList components = m_library->components().keys();
    const QStringList frames = m_library->frames().keys();
    ids.systemIds = QSet<QString>(systems.begin(), systems.end());
    ids.componentIds = QSet<QString>(components.begin(), components.end());
    ids.frameIds = QSet<QString>(frames.begin(), frames.end());
    return ids;
}

// The first number is 0 for a component and 1 for a frame, the second the count of input routes. A
// component with two routes gives {0, 2}, a frame {1, 0}; an id present in both maps counts as a
// component.
ScenarioSpeakerLibrary::ComponentInfo SpeakerLibraryModel::componentInfo(const QString &componentType) const
{
    // The component map is asked first.
    if (const SpeakerComponentDescription *component = m_library->component(componentType))
        return {0, int(component->inputRoutes().size())};
    if (m_library->frames().contains(componentType))
        return {1, 0};
    return {};
}

int SpeakerLibraryModel::systemCategory(const QString &systemType) const
{
    // An unknown system gives the category of a default description; systemInfo is the way to look
    // up the system explicitly.
    return m_library->speakerSystems().value(systemType).category;
}

ScenarioSpeakerLibrary::SystemInfo SpeakerLibraryModel::systemInfo(const QString &systemType) const
{
    const auto found = m_library->speakerSystems().constFind(systemType);
    if (found == m_library->speakerSystems().constEnd())
        return {};
    // This reference points into the library's map and is good only until the next scan, so the
    // answer is gathered in a separate struct and returned by value.
    const SpeakerSystemDescription &system = *found;
    SystemInfo info;
    info.systemId = system.systemId;
    info.name = system.name;
    info.manufacturer = system.manufacturer;
    info.category = system.category;
    info.dspTypeId = int(system.dspTypeId);
    info.vendorId = int(system.vendorId().value());
    info.defaultComponents = system.defaultComponents;
    info.maxComponents = system.maxComponents;
    info.availableComponentIds = system.availableComponentIds();
    info.availableFrameIds = system.availableFrameIds();
    for (const ClusterSetup &setup : system.setups)
        info.setupIds << setup.setupId;
    for (const FiltersetRule &rule : system.filtersetRules)
        info.filtersetRules.append({rule.ifContains(), rule.useFilterset()});
    return info;
}

// Separates an unknown setup (nullopt) from a known one without elements (empty list). The list
// has one entry per element in setup order, so a component used three times appears three times.
std::optional<QStringList> SpeakerLibraryModel::clusterSetupComponents(const QString &systemType,
                                                                       const QString &setupId) const
{
    const ClusterSetup setup = m_library->speakerSystems().value(systemType).setup(setupId);
    // An empty setupId is the sign that the lookup found nothing; an unknown system takes the same
    // route through a default description.
    if (setup.setupId.isEmpty())
        return std::nullopt;
    QStringList components;
    for (const ClusterSetupElement &element : setup.elements)
        components << element.componentId;
    return components;
}

QVector<ClusterSetupElement> SpeakerLibraryModel::clusterSetupElements(const QString &systemType,
                                                                       const QString &setupId) const
{
    // Makes no check for an unknown setup, so an empty result does not tell whether the setup
    // exists; clusterSetupComponents does.
    return m_library->speakerSystems().value(systemType).setup(setupId).elements;
}

QString SpeakerLibraryModel::systemDisplayName(const QString &systemType) const
{
    const QString name = m_library->speakerSystems().value(systemType).name;
    return name.isEmpty() ? QStringLiteral("-- unknown --") : name;
}

QString SpeakerLibraryModel::distinguishingSetupName(const QString &systemType, const QString &setupId) const
{
    const SpeakerSystemDescription system = m_library->speakerSystems().value(systemType);
    // A setup name distinguishes something only if the system has at least two setups. With a
    // single one the result is empty, whatever that setup is called.
    return system.setups.size() >= 2 ? system.setup(setupId).name : QString();
}

bool SpeakerLibraryModel::containsAllSpeakerPresets(const QVector<Pxa::XoverPresetInfoList::Key> &keys) const
{
    return LibraryPresetSource(*m_library).containsAll(keys);
}

bool SpeakerLibraryModel::definitionListsSpeakerPreset(const QString &dsdId,
                                                       const Pxa::XoverPresetInfoList::Key &key) const
{
    // Asks the installed definitions, not the loaded entries, so a loaded id that was not
    // installed gives false. A found info with an empty presetId counts as not listed.
    const SpeakerLibrary::Definition *definition = m_library->definition(dsdId);
    return definition && !definition->xoverPresetInfoList.findInfo(key).presetId.isEmpty();
}

std::optional<ComponentGeometry> SpeakerLibraryModel::componentGeometry(const QString &componentType) const
{
    // Components take precedence over frames, in the same order as in componentInfo, so both
    // methods describe the same object for one id.
    if (const SpeakerComponentDescription *component = m_library->component(componentType))
        return component->geometry();
    const auto frame = m_library->frames().constFind(componentType);
    if (frame != m_library->frames().constEnd())
        return frame->geometry();
    return std::nullopt;
}

std::optional<std::array<double, 3>> SpeakerLibraryModel::componentReferencePoint(const QString &componentType) const
{
    const SpeakerComponentDescription *component = m_library->component(componentType);
    // Frames are not consulted here: a frame id gives nullopt although componentGeometry would
    // answer it.
    if (!component)
        return std::nullopt;
    const auto &point = component->referencePoint();
    return std::array<double, 3>{point[0], point[1], point[2]};
}

QStringList SpeakerLibraryModel::componentFilterSettings(const QString &componentType) const
{
    const SpeakerComponentDescription *component = m_library->component(componentType);
    return component ? component->filterSettings() : QStringList();
}

QStringList SpeakerLibraryModel::componentElementNames(const QString &componentType) const
{
    const SpeakerComponentDescription *component = m_library->component(componentType);
    return component ? component->elementNames() : QStringList();
}

bool SpeakerLibraryModel::isSubComponent(const QString &componentType) const
{
    const SpeakerComponentDescription *component = m_library->component(componentType);
    // False covers an unknown id and a frame id as well as a component that is no sub.
    return component && component->isSub();
}

QMetaObject::Connection SpeakerLibraryModel::connectDefinitionReplaced(QObject *context,
                                                                     std::function<void(const QString &)> receiver)
{
    // The receiver runs for replacing imports only, not for first imports or uninstalls.
    // Destroying the context ends the connection, so whatever the receiver captures should live at
    // least as long as the context; the returned handle allows disconnecting earlier.
    return connect(this, &SpeakerLibraryModel::dsdChanged, context,
                   [receiver = std::move(receiver)](const DsdId::Dsd &id) { receiver(id.str()); });
}

ScenarioSpeakerLibrary::FrameInfo SpeakerLibraryModel::frameInfo(const QString &frameId) const
{
    const auto frame = m_library->frames().constFind(frameId);
    if (frame == m_library->frames().constEnd())
        return {};
    FrameInfo info;
    info.id = frame->id();
    info.frameCategory = frame->category();
    for (const PinPoint &point : frame->pinPoints())
        info.pinPoints << point;
    for (auto it = frame->numberLimits().constBegin(); it != frame->numberLimits().constEnd(); ++it)
        info.numberLimits.insert(it.key(), it.value());
    return info;
}

QStringList SpeakerLibraryModel::availableComponentIds(const QString &systemType) const
{
    return m_library->speakerSystems().value(systemType).availableComponentIds();
}

QStringList SpeakerLibraryModel::componentTypesBelow(const QString &systemType, const QString &frameId,
                                                     const QString &upperType) const
{
    // The upper part may be a component or a frame, since componentGeometry looks in both. If it
    // is neither, nothing can hang below it and the list is empty.
    const std::optional<ComponentGeometry> upper = componentGeometry(upperType);
    if (!upper)
        return {};
    const SpeakerSystemDescription system = m_library->speakerSystems().value(systemType);
    // Its geometry picks from the ids this system makes available, so a part of another system is
    // not offered even if it would fit.
    return upper->connectableIds(system.availableComponentIds(), system.availableFrameIds(), frameId);
}

QVector<QVector<int>> SpeakerLibraryModel::componentInputRoutes(const QString &componentType) const
{
    QVector<QVector<int>> routes;
    if (const SpeakerComponentDescription *component = m_library->component(componentType)) {
        for (const std::vector<int32_t> &route : component->inputRoutes())
            routes.append(QVector<int>(route.begin(), route.end()));
    }
    return routes;
}

bool SpeakerLibraryModel::hasSystemWithDsp(quint8 vendor, int dspTypeId) const
{
    const auto &systems = m_library->speakerSystems();
    // Vendor and DSP type must match on the same system: systems with (1, 5) and (2, 6) do not
    // satisfy a request for (1, 6).
    return std::any_of(systems.cbegin(), systems.cend(), [vendor, dspTypeId](const SpeakerSystemDescription &system) {
        return system.vendorId().value() == vendor && int(system.dspTypeId) == dspTypeId;
    });
}

QVector<PresetDeviceSpec> SpeakerLibraryModel::deviceSpecsFor(const Pxa::DeviceIdentity &identity) const
{
    const std::vector<PresetDeviceSpec> specs = presetDeviceSpecsFor(identity, *m_library);
    return QVector<PresetDeviceSpec>(specs.begin(), specs.end());
}

// An unknown component or a Pxa::Exception thrown while the build is set up yields a
// default-constructed future, which is canceled and holds no result. Callers should test for that
// before asking for the result. Other exception types pass through to the caller.
QFuture<Pxa::CompositeRadiator> SpeakerLibraryModel::buildRadiator(const QString &componentType,
                                                                   int filterSetting) const
{
    const SpeakerComponentDescription *component = m_library->component(componentType);
    if (!component)
        return QFuture<Pxa::CompositeRadiator>();
    try {
        const RadiatorFactory factory(*component, filterSetting, false);
        // The component is read here in the calling thread, so its Pxa::Exception reaches the
        // handler below; the handler does not cover work that goes on after start has returned.
        return factory.start(factory.readComponent());
    } catch (const Pxa::Exception &e) {
        qCWarning(lcDefinitions).noquote() << "Radiator of" << componentType << "not built:" << e.message();
        return QFuture<Pxa::CompositeRadiator>();
    }
}

} // namespace Pxl
