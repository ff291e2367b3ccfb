#pragma once

#include <QAbstractListModel>
#include <QDir>
#include <QFuture>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

#include "pxl/core/orv.h"
#include "pxl/definitions/dsdid.h"
#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/speakerdspsettingtest.h"
#include "pxl/definitions/speakersystemdescription.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

class DCRUniversal;

// The installed speaker definitions as one list of their speaker systems
// (ordered by system id), with the operations that install and uninstall a
// definition file. The one object through which the program reaches them;
// it also answers what a scenario asks of them.
class SpeakerLibraryModel : public QAbstractListModel, public ScenarioSpeakerLibrary
{
    Q_OBJECT
public:
    // A preset of the new definition that an installed definition provides
    // already; kind is always 0 (a preset).
    struct PresetConflict
    {
        int kind = 0;
        // Product line, component and preset id joined by dots.
        QString presetKey;
        QString installedDsdId;
    };
    // The outcome of checking a definition file before it is installed. The
    // private library that read the file lives as long as a result holds it.
    struct VerifyResult
    {
        Orv::DsdFileState state = Orv::Okay;
        std::shared_ptr<SpeakerLibrary> library;
        QVector<PresetConflict> conflicts;
        // Why a file that could not be read was refused, when it was told.
        QString problem;
    };

    // Makes the installed library over the data folder (its user folder is
    // made when missing; DefinitionFolderError when that fails) and scans it.
    SpeakerLibraryModel(const QDir &dataFolder, DCRUniversal *registry, QObject *parent = nullptr,
                        const QString &builtInRoot = ProperSpeakerLibrary::DefaultBuiltInRoot);
    ~SpeakerLibraryModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A copy of the row's system; an empty description outside the rows.
    SpeakerSystemDescription systemAt(int row) const;
    void rescan();

    // Installs the file under the definition id (a file named exactly the id
    // in the user folder), replacing an installed definition of that id
    // without ever losing it; an older copy under another name of the user
    // folder is removed afterwards. True when the new file is in place and no
    // older copy is left. The id must pass the definition id rule.
    bool importDsd(const QString &sourcePath, const DsdId::Dsd &id);
    // Removes the installed file of a definition the user installed; a
    // built-in definition cannot be uninstalled.
    bool uninstallDsd(const QString &id);

    // Reads the file into a private library and exercises what could fail
    // later: its measurements, a test preset of every DSP setting of its
    // components and its extra preset libraries; then compares it with the
    // installed definitions. Called in the GUI thread; the future finishes
    // at once for a failure found while reading, else in a later turn of the
    // event loop once the measurements have loaded. It never ends canceled
    // or with an exception on its own: a file that could not be checked is
    // Unreadable (or FileNotFound, Incompatible).
    QFuture<VerifyResult> verifyDsd(const QString &path);
    // The presets of the new definition that other installed definitions
    // provide, in the new list's order, the installed ids ascending.
    QVector<PresetConflict> presetConflicts(const QString &dsdId, const SpeakerLibrary &privateLibrary) const;
    // The result of a verification whose tests passed.
    VerifyResult finishVerification(const QString &dsdId, const std::shared_ptr<SpeakerLibrary> &privateLibrary,
                                    const DsdInfo &newInfo) const;
    // Replaces the test of one DSP setting (tests pass their own).
    void setDspSettingTest(SpeakerDspSettingTest test) { m_dspSettingTest = std::move(test); }

    // What a scenario asks of the installed definitions.
    QFuture<ScenarioSpeakerLibrary::VerifyResult> verifyFile(const QString &path) override;
    QMetaObject::Connection connectDefinitionReplaced(QObject *context,
                                                      std::function<void(const QString &)> receiver) override;
    InstalledIds installedIds() const override;
    Entry installedEntry(const QString &dsdId) const override;
    ComponentInfo componentInfo(const QString &componentType) const override;
    int systemCategory(const QString &systemType) const override;
    SystemInfo systemInfo(const QString &systemType) const override;
    std::optional<QStringList> clusterSetupComponents(const QString &systemType,
                                                      const QString &setupId) const override;
    QVector<ClusterSetupElement> clusterSetupElements(const QString &systemType,
                                                      const QString &setupId) const override;
    QString systemDisplayName(const QString &systemType) const override;
    QString distinguishingSetupName(const QString &systemType, const QString &setupId) const override;
    bool containsAllSpeakerPresets(const QVector<Pxa::XoverPresetInfoList::Key> &keys) const override;
    bool definitionListsSpeakerPreset(const QString &dsdId, const Pxa::XoverPresetInfoList::Key &key) const override;
    std::optional<ComponentGeometry> componentGeometry(const QString &componentType) const override;
    std::optional<std::array<double, 3>> componentReferencePoint(const QString &componentType) const override;
    QStringList componentFilterSettings(const QString &componentType) const override;
    QStringList componentElementNames(const QString &componentType) const override;
    bool isSubComponent(const QString &componentType) const override;
    QVector<QVector<int>> componentInputRoutes(const QString &componentType) const override;
    bool hasSystemWithDsp(quint8 vendor, int dspTypeId) const override;
    QVector<PresetDeviceSpec> deviceSpecsFor(const Pxa::DeviceIdentity &identity) const override;
    FrameInfo frameInfo(const QString &frameId) const override;
    QStringList availableComponentIds(const QString &systemType) const override;
    QStringList componentTypesBelow(const QString &systemType, const QString &frameId,
                                    const QString &upperType) const override;
    QFuture<Pxa::CompositeRadiator> buildRadiator(const QString &componentType, int filterSetting) const override;
    QVector<SystemDsp> systemDsps(const PresetDeviceSpec &spec) const override;
    DspSystemInfo dspSystemInfo(const QString &systemType) const override;
    SetupFilterInfo setupFilterInfo(const QString &systemType, const QString &setupId) const override;
    QString filtersetForComponents(const QString &systemType, const QStringList &componentTypes) const override;
    std::vector<SpeakerComponentDescription::DspDefinition>
    componentDspDefinitions(const QString &componentType) const override;
    ChannelFilterStackPtr dspFilterStack(const QString &dsdId, const QString &reference,
                                         const QString &filtersetId) const override;

    ProperSpeakerLibrary *library() const { return m_library; }
    DCRUniversal *registry() const { return m_registry; }

signals:
    // An import replaced the installed definition of this id.
    void dsdChanged(DsdId::Dsd id);

private:
    void resetWithRescan();

    ProperSpeakerLibrary *m_library;
    DCRUniversal *m_registry;
    QStringList m_systemIds;
    SpeakerDspSettingTest m_dspSettingTest;
};

} // namespace Pxl
