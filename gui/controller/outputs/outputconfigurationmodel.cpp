/*
 * Stores for each channel only its first output; its width is the number of its categories, and
 * the covered cells, conflicts, output lists and header texts are all worked out from these two.
 * load fills the rows from a preset, setData changes the assignment in memory, and apply writes it
 * to a preset. A row's number is the position of its input and is written as the output's
 * input-ref, so the preset given to apply must number its inputs like the one that was loaded.
 * Each accepted edit reports the whole table as changed, since it can alter conflicts in other
 * rows.
 */
#include "controller/outputs/outputconfigurationmodel.h"

#include <QSize>

#include "controller/routing/routingtableroles.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/logcategories.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "pxl/rules/presetaddresses.h"

namespace TarnixCon {

namespace {

const Pxa::TIBA &outputConfigurationModelInputPatterns()
{
    // Used by load and refreshChannelHeaders alike, so that position n means the same input in
    // both.
    static const Pxa::TIBA patterns(QVector<Pxa::TIAddr>{Pxa::TIAddr{"device", "input", Pxa::AnyIndex}});
    return patterns;
}

void logUnsupportedWidth(int width)
{
    qCCritical(Pxl::lcRouting) << "Unsupported number of channels:" << width;
}

void readNameAndColour(const Pxa::TreeItem *input, OutputConfigurationModel::ChannelRow *row)
{
    row->name = input->childValue(QStringLiteral("name")).toString();
    row->colour = input->childValue(QStringLiteral("colour")).value<QColor>();
}

} // namespace

OutputConfigurationModel::OutputConfigurationModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int OutputConfigurationModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child items, so a valid parent has no rows, and likewise no columns.
    return parent.isValid() ? 0 : m_channels.size();
}

int OutputConfigurationModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_outputCount;
}

bool OutputConfigurationModel::isCell(const QModelIndex &index) const
{
    // Guards the at() calls behind data and setData: an index obtained before a reload may lie
    // beyond the present rows or columns.
    return index.isValid() && index.model() == this && index.row() < m_channels.size()
        && index.column() < m_outputCount;
}

int OutputConfigurationModel::firstOutputOf(int row) const
{
    // An unassigned row gets the column after the last one, so covers is false for all real
    // columns: with four outputs it would start at 4, while columns end at 3.
    return m_firstOutput.value(row, m_outputCount);
}

int OutputConfigurationModel::widthOf(int row) const
{
    // Zero for a channel without a speaker preset reference; such a row covers nothing.
    return m_channels.at(row).categories.size();
}

bool OutputConfigurationModel::covers(int row, int column) const
{
    const int first = firstOutputOf(row);
    // The end is exclusive: first 2 and width 2 cover columns 2 and 3.
    return first <= column && column < first + widthOf(row);
}

bool OutputConfigurationModel::inConflict(int row, int column) const
{
    if (!covers(row, column))
        return false;
    // Only the shared outputs conflict, not whole rows: if one row covers 0 to 2 and another 2 to
    // 3, column 2 alone is in conflict, in both rows.
    for (int other = 0; other < m_channels.size(); ++other) {
        if (other != row && covers(other, column))
            return true;
    }
    return false;
}

int OutputConfigurationModel::hoverState(const QModelIndex &index) const
{
    // 2 marks the cell under the mouse, 1 the cells a click there would assign along with it, and
    // 0 the rest. The cases below must agree with the ones in setData.
    if (index == m_hoverIndex)
        return 2;
    if (!m_hoverIndex.isValid() || m_hoverIndex.row() != index.row())
        return 0;
    const int c = index.column();
    const int h = m_hoverIndex.column();
    switch (widthOf(index.row())) {
    case 1:
        return c == h ? 1 : 0;
    case 2:
        // Two ways take an even output and the next one: hovering over column 3 also marks column
        // 2, since both give 1 when halved.
        return c / 2 == h / 2 ? 1 : 0;
    case 3:
        // Three ways start at output 0 wherever the mouse is, so in a table of four outputs the
        // last column is not part of the preview.
        return c != 3 ? 1 : 0;
    case 4:
        return 1;
    // A channel without categories has width 0 and ends up here too.
    default:
        logUnsupportedWidth(widthOf(index.row()));
        return 0;
    }
}

QVariant OutputConfigurationModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index))
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The distance from the first output is the way: with first output 2, column 3 shows the
        // category of way 1.
        if (covers(row, column))
            return Pxl::outputCategoryName(uint(m_channels.at(row).categories.at(column - firstOutputOf(row))));
        return QString();
    case Qt::EditRole:
        return covers(row, column);
    case AssignmentRole:
        if (!covers(row, column))
            return 0;
        // 0 means not covered, 1 covered by this row alone, 2 also covered by another row.
        return inConflict(row, column) ? 2 : 1;
    case HoverRole:
        return hoverState(index);
    default:
        return QVariant();
    }
}

QVariant OutputConfigurationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_outputCount)
            return tr("OUTPUT %1").arg(section + 1);
        return QVariant();
    }
    if (section < 0 || section >= m_channels.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_channels.at(section).name;
    case Qt::BackgroundRole:
        return m_channels.at(section).colour;
    case Qt::SizeHintRole:
        return QSize(165, 24);
    case OutputListRole:
        return Pxl::numbersText(outputLists().at(section));
    case InactiveRole:
        // Without a current channel, stored as -1, no row is inactive; otherwise all rows but the
        // current one are.
        return m_currentChannel >= 0 && section != m_currentChannel;
    default:
        return QVariant();
    }
}

void OutputConfigurationModel::emitAllChanged()
{
    // An empty table has no valid corner indexes to report.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool OutputConfigurationModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Handled before the isCell test, so that an invalid index can clear the hover. An unchanged
    // index returns early, which spares a repaint of the table for each mouse movement within a
    // cell.
    if (role == HoverRole) {
        if (QPersistentModelIndex(index) == m_hoverIndex)
            return true;
        m_hoverIndex = index;
        emitAllChanged();
        return true;
    }
    if (role != Qt::EditRole || !isCell(index))
        return false;

    const int row = index.row();
    if (value.toBool()) {
        const int width = widthOf(row);
        const int column = index.column();
        int first = 0;
        switch (width) {
        case 1:
            first = column;
            break;
        case 2:
            // Pairs start at even outputs: a click on column 2 or 3 gives 2 either way.
            first = column - column % 2;
            break;
        case 3:
        case 4:
            first = 0; // such a channel always starts at the first output
            break;
        default:
            logUnsupportedWidth(width);
            // Leaves before the map is touched, so an earlier assignment survives.
            return false;
        }
        // Replaces the row's former place, so a channel has one run of outputs at most. Other rows
        // are not released; an overlap shows up as a conflict.
        m_firstOutput.insert(row, first);
    } else {
        // Releases the whole channel, whichever of the row's cells was addressed.
        m_firstOutput.remove(row);
    }
    emitAllChanged();
    // The channels' output numbers in the header follow the assignment.
    emit headerDataChanged(Qt::Vertical, 0, m_channels.size() - 1);
    return true;
}

void OutputConfigurationModel::load(const Pxa::DPreset &preset, const Pxa::XoverPresetInfoProvider &infoProvider)
{
    beginResetModel();
    m_outputCount = preset.childCount(Pxa::TIAddr{"device"}, QStringLiteral("output"));

    m_channels.clear();
    for (const Pxa::TreeItem *input : preset.itemsMatching(outputConfigurationModelInputPatterns())) {
        ChannelRow row;
        readNameAndColour(input, &row);
        // Without the reference the categories stay empty and the row has width 0.
        if (const Pxa::TreeItem *ref = input->findChild(QStringLiteral("speaker-preset-ref")))
            row.categories = Pxl::speakerPresetInfoOfRef(ref, infoProvider).channelCategories;
        m_channels.append(row);
    }

    m_firstOutput.clear();
    // The position in this list serves as the output number and the value as the channel. For 1,
    // 1, 0 channel 1 starts at output 0 and channel 0 at output 2. Only the first match counts;
    // the further outputs follow from the width, not from the stored way ids.
    QVector<int> refs;
    for (const Pxa::TreeItem *ref : preset.itemsMatching(Pxl::outputInputRefPatterns()))
        refs.append(ref->value().toInt());
    for (int row = 0; row < m_channels.size(); ++row) {
        const int first = refs.indexOf(row);
        if (first >= 0)
            m_firstOutput.insert(row, first);
    }
    m_hoverIndex = QPersistentModelIndex();
    endResetModel();
}

void OutputConfigurationModel::apply(Pxa::DPreset &preset) const
{
    for (int output = 0; output < m_outputCount; ++output) {
        // These defaults are written when no row covers the output. If several do, the lowest row
        // wins because of the break. A two-way row 1 starting at output 2 gives output 3 channel 1
        // and way 1.
        int channel = Pxl::NoInputRef;
        int way = 0;
        for (int row = 0; row < m_channels.size(); ++row) {
            if (covers(row, output)) {
                channel = row;
                way = output - firstOutputOf(row);
                break;
            }
        }
        const Pxa::TIAddr address = Pxl::outputAddr(output);
        const Pxa::TIAddr inputRef = address.child(QStringLiteral("input-ref"));
        const Pxa::TIAddr wayId = address.child(QStringLiteral("speaker-component-channel-id"));
        // Skipping unchanged outputs preserves their mute state; a new way of the same channel
        // counts as a change.
        if (preset.value(inputRef).toInt() == channel && preset.value(wayId).toInt() == way)
            continue;
        // An output that changes hands starts muted.
        Pxa::trySetValue(&preset, address.child(QStringLiteral("mute")), true);
        preset.setValue(inputRef, channel);
        preset.setValue(wayId, way);
    }
}

QStringList OutputConfigurationModel::validationMessages() const
{
    QVector<int> conflicting;
    QVector<int> unassigned;
    for (int row = 0; row < m_channels.size(); ++row) {
        for (int column = 0; column < m_outputCount; ++column) {
            if (inConflict(row, column)) {
                conflicting.append(row);
                // One conflicting cell is enough, so a row is listed once.
                break;
            }
        }
        if (!m_firstOutput.contains(row))
            unassigned.append(row);
    }

    QStringList messages;
    if (!conflicting.isEmpty())
        messages.append(tr("Conflicting output assignments"));
    if (!unassigned.isEmpty()) {
        // A single channel is named, several are summed up. The name goes in as it is; a caller
        // that shows rich text has to escape it.
        const QString who = unassigned.size() == 1
                                ? QStringLiteral("\"%1\"").arg(m_channels.at(unassigned.first()).name)
                                : tr("some channels");
        messages.append(tr("No output assigned to %1").arg(who));
    }
    return messages;
}

QVector<QVector<int>> OutputConfigurationModel::outputLists() const
{
    QVector<QVector<int>> lists;
    lists.reserve(m_channels.size());
    for (int row = 0; row < m_channels.size(); ++row) {
        // An unassigned row adds an empty list, so the position in the result stays the row
        // number. Outputs count from 0.
        QVector<int> outputs;
        for (int column = 0; column < m_outputCount; ++column) {
            if (covers(row, column))
                outputs.append(column);
        }
        lists.append(outputs);
    }
    return lists;
}

void OutputConfigurationModel::refreshChannelHeaders(const Pxa::DPreset &preset)
{
    const QList<Pxa::TreeItem *> inputs = preset.itemsMatching(outputConfigurationModelInputPatterns());
    // Matched by position and limited by the shorter side, so the preset must hold its inputs in
    // the loaded order. Categories and assignment stay as they are.
    for (int row = 0; row < m_channels.size() && row < inputs.size(); ++row)
        readNameAndColour(inputs.at(row), &m_channels[row]);
    if (!m_channels.isEmpty())
        emit headerDataChanged(Qt::Vertical, 0, m_channels.size() - 1);
}

void OutputConfigurationModel::setCurrentChannel(const Pxa::TIAddr &address)
{
    // The last index of the address is taken as the row: an address ending in index 2 makes row 2
    // current. load keeps this value, and no signal is emitted here.
    m_currentChannel = address.isEmpty() ? -1 : address.at(address.size() - 1).index;
}

} // namespace TarnixCon
