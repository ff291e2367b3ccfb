/*
 * Decides which DSP channels an auto EQ object's speakers lead to and which rows of a channel
 * overview are shown. rebuild() collects the channels and notes speakers it found none for or
 * whose channel was refused; filterAcceptsRow() then matches overview rows against that list. In
 * FIR mode both steps also demand a channel that can hold a FIR filter. The second model filters
 * by channel address alone.
 */
#include "scenario/autoeq/applyautoeqwidget.h"

#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/amplifiergenericobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/objectinputs.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/editors/dspchanneloverviewmodel.h"

ApplyAutoEqWidget::ChannelAssociatedModel::ChannelAssociatedModel(Pxl::DCRUniversal *repository,
                                                                  QAbstractItemModel *overview,
                                                                  Pxl::AutoEqObject *autoEq)
    : m_repository(repository)
    , m_overview(overview)
    , m_autoEq(autoEq)
{
}

// Looks up the preset description for the device's type and asks whether the item named by the
// address's last tag allows a "fir" child. Any missing link on the way counts as no.
bool ApplyAutoEqWidget::ChannelAssociatedModel::passesFirTest(const Channel &channel) const
{
    if (!channel.device || !m_repository || channel.address.size() == 0)
        return false;
    Pxa::PresetDescription *description =
        m_repository->globalPresetDescriptionForDeviceType(channel.device->deviceTypeId());
    Pxa::TreeItemDescription *item = description ? description->itemDescription(channel.address.lastTag()) : nullptr;
    return item && item->allowsChild(QStringLiteral("fir"));
}

bool ApplyAutoEqWidget::ChannelAssociatedModel::addChannel(const Channel &channel)
{
    if (m_firMode && !passesFirTest(channel))
        return false;
    m_channels.append(channel);
    return true;
}

void ApplyAutoEqWidget::ChannelAssociatedModel::rebuild()
{
    if (!m_autoEq)
        return;
    // While a transition is open the old list stays untouched. Both early returns come before
    // beginResetModel(), so every begun reset is also ended.
    Pxl::ScenarioDbManager *manager = m_autoEq->scenarioDbManager();
    if (manager && manager->transitionDepth() > 0)
        return;
    beginResetModel();
    m_channels.clear();
    m_unconnectedSpeakers.clear();
    for (Pxl::LoudspeakerSystemObject *speaker : m_autoEq->speakers()) {
        if (speaker->isSystemCategory3Or4()) {
            // Such a speaker is its own device: its input 0 is listed directly, without a search
            // for feeding channels.
            if (!addChannel({speaker, Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), 0)}))
                m_unconnectedSpeakers.insert(speaker);
            continue;
        }
        const auto feeding = Pxl::dspChannelsOfSpeaker(speaker);
        if (feeding.isEmpty()) {
            m_unconnectedSpeakers.insert(speaker);
            continue;
        }
        for (const auto &pair : feeding) {
            // One refused channel is enough to mark the speaker, even if another of its channels
            // was added.
            if (!addChannel({pair.first, pair.second}))
                m_unconnectedSpeakers.insert(speaker);
        }
    }
    endResetModel();
}

bool ApplyAutoEqWidget::ChannelAssociatedModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = m_overview ? m_overview->index(sourceRow, 0, sourceParent) : QModelIndex();
    const Channel channel{index.data(DspChannelOverviewModel::DeviceRole).value<Pxl::DeviceObject *>(),
                          index.data(DspChannelOverviewModel::ChannelRole).value<Pxa::TIAddr>()};
    // Tests the mode as it is now, whatever it was when the list was collected.
    if (m_firMode && !passesFirTest(channel))
        return false;
    return contains(channel);
}

ApplyAutoEqWidget::ChannelFilterModel::ChannelFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool ApplyAutoEqWidget::ChannelFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const Pxa::TIAddr address = index.data(DspChannelOverviewModel::ChannelRole).value<Pxa::TIAddr>();
    // The size check comes first so that lastTag() is never asked of an empty address, which is
    // rejected.
    return address.size() > 0 && address.lastTag() != QLatin1String("output");
}
