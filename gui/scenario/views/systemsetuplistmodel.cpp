/*
 * Builds the flat list of setup choices for one loudspeaker system. setSystem() turns the
 * description into pairs of id and name, and rowCount() and data() read only these, so a later
 * change of the library shows after the next setSystem() call.
 */
#include "scenario/views/systemsetuplistmodel.h"

#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/speakersystemdescription.h"

SystemSetupListModel::SystemSetupListModel(const Pxl::SpeakerLibrary *library, QObject *parent)
    : QAbstractListModel(parent)
    , m_library(library)
{
}

SystemSetupListModel::~SystemSetupListModel() = default;

void SystemSetupListModel::setSystem(const Pxl::SpeakerSystemDescription &system)
{
    beginResetModel();
    m_entries.clear();
    // Without a library the list ends empty, and the reset still makes views drop their old rows.
    if (m_library) {
        if (system.isCategory0Or3()) {
            // The library keeps speaker components and frames apart, so every
            // component it finds under the system's ids is a choice.
            for (const QString &id : system.componentIds) {
                // Ids without a component are skipped, so row numbers need not match positions in
                // componentIds.
                const Pxl::SpeakerComponentDescription *component = m_library->component(id);
                if (component)
                    m_entries.append({id, component->geometry().name()});
            }
        } else {
            for (const Pxl::ClusterSetup &setup : system.setups) {
                if (!setup.isComplete(*m_library))
                    continue;
                // The first setup of an id is the one a lookup finds.
                const Pxl::ClusterSetup found = system.setup(setup.setupId);
                m_entries.append({found.setupId, found.name});
            }
        }
    }
    endResetModel();
}

int SystemSetupListModel::rowCount(const QModelIndex &parent) const
{
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant SystemSetupListModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows past the end too, which keeps at() below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Entry &entry = m_entries.at(index.row());
    if (role == Qt::DisplayRole)
        return entry.name;
    if (role == Qt::UserRole)
        return entry.id;
    return QVariant();
}
