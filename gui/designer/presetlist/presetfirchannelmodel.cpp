/*
 * Presents the outputs of a preset as a flat list, reading the preset anew at each query instead
 * of caching. Both the row text and the decision whether a row can be selected rest on
 * presetFirChannelOf. Without a preset the list is empty.
 */
#include "designer/presetlist/presetfirchannelmodel.h"

#include "designer/frame/configurationfunctions.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"

namespace {

struct PresetFirChannel
{
    bool active = false;
    int algorithm = 0;
    int taps = 0;
};

// Nodes absent from the preset leave the defaults: inactive, algorithm 0, no taps. The tap count
// is the length of the float vector at the output's fir node, not a stored number.
PresetFirChannel presetFirChannelOf(const Pxa::DPreset &preset, int row)
{
    const Pxa::TIAddr output = Pxl::outputAddr(row);
    const Pxa::TIAddr fir = output.child(QStringLiteral("crossover-fir"));
    const Pxa::TIAddr active = fir.child(QStringLiteral("active"));
    const Pxa::TIAddr algorithm = fir.child(QStringLiteral("algorithm-id"));
    const Pxa::TIAddr taps = output.child(QStringLiteral("fir"));
    PresetFirChannel channel;
    channel.active = preset.exists(active) && preset.value(active).toBool();
    channel.algorithm = preset.exists(algorithm) ? preset.value(algorithm).toInt() : 0;
    channel.taps = preset.exists(taps) ? Pxa::floatVectorOf(preset.value(taps)).size() : 0;
    return channel;
}

} // namespace

PresetFirChannelModel::PresetFirChannelModel(QObject *parent) : QAbstractListModel(parent) {}

// The pointer is kept but not owned, so the preset must stay alive until another one or null is
// set. Changes within the preset are not watched; after outputs are added, views learn of it
// through another call here.
void PresetFirChannelModel::setPreset(Pxa::DPreset *preset)
{
    beginResetModel();
    m_preset = preset;
    endResetModel();
}

int PresetFirChannelModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_preset)
        return 0;
    return m_preset->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output"));
}

QVariant PresetFirChannelModel::data(const QModelIndex &index, int role) const
{
    // rowCount is 0 without a preset, so the row check covers that case too.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    return channelText(index.row());
}

Qt::ItemFlags PresetFirChannelModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !m_preset || index.row() >= rowCount())
        return Qt::NoItemFlags;
    const PresetFirChannel channel = presetFirChannelOf(*m_preset, index.row());
    // Text and selectability can differ: an active filter with 512 taps and algorithm 0 is listed
    // with its taps but cannot be picked.
    if (channel.active && channel.taps > 0 && channel.algorithm != 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::NoItemFlags;
}

QString PresetFirChannelModel::channelText(int row) const
{
    // Only the preset is checked here; the row has to be below rowCount, as data ensures.
    if (!m_preset)
        return QString();
    const QString label = Pxl::outputChannelLabel(*m_preset, row);
    const PresetFirChannel channel = presetFirChannelOf(*m_preset, row);
    if (channel.active)
        return tr("%1\n%2 (%3 Taps)").arg(label, firAlgorithmText(channel.algorithm), QString::number(channel.taps));
    return tr("%1\n(No FIR)").arg(label);
}
