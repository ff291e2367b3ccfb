#pragma once

#include <QAbstractListModel>
#include <QDir>
#include <QStringList>

#include "pxl/definitions/dsdid.h"
#include "pxl/definitions/properspeakerlibrary.h"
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

    // What a scenario asks of the installed definitions.
    QFuture<VerifyResult> verifyFile(const QString &path) override;
    InstalledIds installedIds() const override;
    Entry installedEntry(const QString &dsdId) const override;
    ComponentInfo componentInfo(const QString &componentType) const override;
    int systemCategory(const QString &systemType) const override;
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
    bool isSubComponent(const QString &componentType) const override;
    FrameInfo frameInfo(const QString &frameId) const override;
    QStringList availableComponentIds(const QString &systemType) const override;
    QStringList componentTypesBelow(const QString &systemType, const QString &frameId,
                                    const QString &upperType) const override;
    QFuture<Pxa::CompositeRadiator> buildRadiator(const QString &componentType, int filterSetting) const override;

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
};

} // namespace Pxl
