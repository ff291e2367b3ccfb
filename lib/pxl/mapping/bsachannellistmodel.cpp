#include "pxl/mapping/bsachannellistmodel.h"

#include <QLocale>

#include "pxl/scenario/abstractmappeddevice.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

BsaChannelListModel::BsaChannelListModel(QObject *parent) : QAbstractListModel(parent) {}

void BsaChannelListModel::setMappedDevice(AbstractMappedDevice *device)
{
    beginResetModel();
    m_device = device;
    m_channels.clear();
    auto *system = device ? qobject_cast<BeamLoudspeakerSystemObject *>(device->dbDevice()) : nullptr;
    if (system) {
        // The system's channels, ordered by component and then by element.
        for (const BeamLoudspeakerSystemObject::ChannelMapEntry &entry : system->channelMap(true))
            m_channels.append({entry.module, entry.position, entry.componentRow, entry.route});
    }
    endResetModel();
}

int BsaChannelListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_channels.size();
}

QVariant BsaChannelListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= m_channels.size())
        return QVariant();
    const Channel &channel = m_channels.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(channel);
    case FirstNumberRole:
        return channel.first;
    case SecondNumberRole:
        return channel.second;
    default:
        return QVariant();
    }
}

QString BsaChannelListModel::displayText(const Channel &channel) const
{
    if (!m_device)
        return QStringLiteral("-");
    // The system may have lost components (or the object may be gone) since
    // the rows were made: a component it no longer has reads "?".
    auto *system = qobject_cast<BeamLoudspeakerSystemObject *>(m_device->dbDevice());
    const int count = system ? system->components().size() : 0;
    QString element = QStringLiteral("?");
    QString component = QStringLiteral("?");
    if (channel.component >= 0 && channel.component < count) {
        const QString type = system->componentAt(channel.component)->componentType();
        ScenarioSpeakerLibrary *library = system->speakerLibrary();
        const QStringList names = library ? library->componentElementNames(type) : QStringList();
        element = channel.element >= 0 && channel.element < names.size() ? names.at(channel.element)
                                                                         : tr("EL %1").arg(channel.element);
        const std::optional<ComponentGeometry> geometry = library ? library->componentGeometry(type) : std::nullopt;
        component = geometry && !geometry->name().isEmpty() ? geometry->name() : type;
    }
    return tr("%1 (Cmpt %2 - %3)").arg(element, QLocale().toString(channel.component), component);
}

AbstractMappedDevice *BsaChannelListModel::mappedDevice() const
{
    return m_device.data();
}

} // namespace Pxl
