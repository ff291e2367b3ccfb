/*
 * Keeps, for each channel row, the set of physical input columns it uses, and translates between
 * these sets and the input types of a preset. load() fills the sets, the view edits them through
 * setData() within the limits flags() sets, and apply() turns them back into types. Rows are
 * matched to the preset's channels by position alone, so load() and apply() rely on the same
 * channel order. The fallback flags change what isSelected() reports but never the sets, so they
 * have no effect on what is written.
 */
#include "controller/inputmix/inputmixmodel.h"

#include <QSize>

#include <array>

#include "controller/routing/routingtableroles.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/xmlpreset/inputtype.h"
#include "pxl/core/logcategories.h"
#include "pxl/routing/channeltexts.h"

namespace TarnixCon {

namespace {

// Upper end of the range load() accepts; a larger number is an error, while an unsupported type
// within the range is merely logged.
constexpr int LastInputType = Pxa::AesSum34;

const Pxa::TIBA &inputPatterns()
{
    static const Pxa::TIBA patterns(QVector<Pxa::TIAddr>{Pxa::TIAddr{"device", "input", Pxa::AnyIndex}});
    return patterns;
}

const Pxa::TIBA &inputTypePatterns()
{
    static const Pxa::TIBA patterns(QVector<Pxa::TIAddr>{Pxa::TIAddr{"device", "input", Pxa::AnyIndex, "inputtype"}});
    return patterns;
}

// Columns run in blocks of four: 0 to 3 analog, 4 to 7 digital, 8 to 11 network.
bool isNetworkColumn(int column)
{
    return column >= 8 && column <= 11;
}

// The physical inputs an input type stands for; false for the types the
// table cannot show (the user inputs and AnalogDrc).
bool columnsOfType(int type, QSet<int> *columns)
{
    switch (type) {
    case Pxa::Analog1: *columns = {0}; return true;
    case Pxa::Analog2: *columns = {1}; return true;
    case Pxa::AnalogSum: *columns = {0, 1}; return true;
    case Pxa::Analog3: *columns = {2}; return true;
    case Pxa::Analog4: *columns = {3}; return true;
    case Pxa::AnalogSum34: *columns = {2, 3}; return true;
    case Pxa::Aes1: *columns = {4}; return true;
    case Pxa::Aes2: *columns = {5}; return true;
    case Pxa::AesSum: *columns = {4, 5}; return true;
    case Pxa::Aes3: *columns = {6}; return true;
    case Pxa::Aes4: *columns = {7}; return true;
    case Pxa::AesSum34: *columns = {6, 7}; return true;
    case Pxa::Ultimo1: *columns = {8}; return true;
    case Pxa::Ultimo2: *columns = {9}; return true;
    case Pxa::Ultimo3: *columns = {10}; return true;
    case Pxa::Ultimo4: *columns = {11}; return true;
    case Pxa::UltimoSum12: *columns = {8, 9}; return true;
    case Pxa::UltimoSum34: *columns = {10, 11}; return true;
    case Pxa::Off: *columns = {}; return true;
    default: *columns = {}; return false;
    }
}

// The reverse of columnsOfType() for the types it supports. It expects an empty set, one column or
// one of the six neighbouring pairs; the last pair, {10, 11}, is not tested but is what remains at
// the end.
Pxa::Inputtype typeOfColumns(const QSet<int> &columns)
{
    static const std::array<Pxa::Inputtype, InputMixModel::PhysicalInputCount> singles = {
        Pxa::Analog1, Pxa::Analog2, Pxa::Analog3, Pxa::Analog4, Pxa::Aes1,    Pxa::Aes2,
        Pxa::Aes3,    Pxa::Aes4,    Pxa::Ultimo1, Pxa::Ultimo2, Pxa::Ultimo3, Pxa::Ultimo4};
    if (columns.isEmpty())
        return Pxa::Off;
    if (columns.size() == 1) {
        const int column = *columns.cbegin();
        return column >= 0 && column < int(singles.size()) ? singles[size_t(column)] : Pxa::Off;
    }
    if (columns == QSet<int>{0, 1})
        return Pxa::AnalogSum;
    if (columns == QSet<int>{2, 3})
        return Pxa::AnalogSum34;
    if (columns == QSet<int>{4, 5})
        return Pxa::AesSum;
    if (columns == QSet<int>{6, 7})
        return Pxa::AesSum34;
    if (columns == QSet<int>{8, 9})
        return Pxa::UltimoSum12;
    return Pxa::UltimoSum34;
}

// The set must not be empty, since its first element is read unconditionally. QSet has no order,
// so finding the least takes a full pass.
int smallest(const QSet<int> &set)
{
    int least = *set.cbegin();
    for (int v : set)
        least = qMin(least, v);
    return least;
}

QVector<InputMixModel::RowHeader> readRowHeaders(const Pxa::DPreset &preset)
{
    const QList<Pxa::TreeItem *> items = preset.itemsMatching(inputPatterns());
    const QStringList outputs = Pxl::outputNumbersPerInput(preset);
    QVector<InputMixModel::RowHeader> rows;
    rows.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const Pxa::TreeItem *item = items.at(i);
        // value(i) yields an empty text if there are fewer output lists than channels.
        rows.append({item->childValue(QStringLiteral("name")).toString(),
                     item->childValue(QStringLiteral("colour")).value<QColor>(), outputs.value(i)});
    }
    return rows;
}

bool deviceFlag(const Pxa::DPreset &preset, const char *tag)
{
    return preset.value(Pxa::TIAddr{"device", tag}).toBool();
}

} // namespace

InputMixModel::InputMixModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int InputMixModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int InputMixModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : PhysicalInputCount;
}

bool InputMixModel::isCell(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() < m_rows.size()
        && index.column() < PhysicalInputCount;
}

// Tells whether a cell is shown as taken, directly or as a fallback. With fallback to analog, a
// channel on D1 (column 4) also lights A1 (column 0). The shifted column carries over into the
// second test, so with both fallbacks on, a channel on N1 (column 8) lights D1 and, by way of 0 to
// 4 to 8, A1 as well.
bool InputMixModel::isSelected(const QModelIndex &index) const
{
    const QSet<int> set = m_inputSets.value(index.row());
    int column = index.column();
    if (set.contains(column))
        return true;
    if (m_fallbackToAnalog && column >= 0 && column <= 3) {
        column += 4;
        if (set.contains(column))
            return true;
    }
    if (m_fallbackToAes && column >= 4 && column <= 7) {
        column += 4;
        if (set.contains(column))
            return true;
    }
    return false;
}

QVariant InputMixModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return isSelected(index);
    case Qt::SizeHintRole:
        return QSize(24, 24);
    case AssignmentRole:
        return isSelected(index) ? 1 : 0;
    case HoverRole:
        return index == m_hoverIndex ? 2 : 0;
    default:
        return QVariant();
    }
}

QVariant InputMixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= PhysicalInputCount)
            return QVariant();
        if (role == Qt::DisplayRole) {
            static const std::array<const char *, 3> kinds = {QT_TR_NOOP("A%1"), QT_TR_NOOP("D%1"),
                                                              QT_TR_NOOP("N%1")};
            // Column 6 gives kind 1 and number 3, hence "D3".
            return tr(kinds[size_t(section / 4)]).arg(section % 4 + 1);
        }
        if (role == Qt::SizeHintRole)
            return QSize(24, 24);
        return QVariant();
    }
    if (section < 0 || section >= m_rows.size())
        return QVariant();
    const RowHeader &row = m_rows.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case Qt::BackgroundRole:
        return row.colour;
    case Qt::SizeHintRole:
        return QSize(165, 24);
    case OutputListRole:
        return row.outputs;
    case InactiveRole:
        // With no current channel, -1, no row counts as inactive.
        return m_currentChannel >= 0 && section != m_currentChannel;
    default:
        return QVariant();
    }
}

// Decides which cells can be clicked so that a row never grows beyond one pair. An empty row
// offers each available input. A row holding column 4 offers only 4 and 5, because both halve to
// 2; to move elsewhere the held inputs must be cleared first.
Qt::ItemFlags InputMixModel::flags(const QModelIndex &index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    const int column = index.column();
    if (!m_networkInputsAvailable && isNetworkColumn(column))
        return Qt::NoItemFlags;
    const QSet<int> set = m_inputSets.value(index.row());
    if (set.isEmpty())
        return Qt::ItemIsEnabled;
    // The sets hold one column or a pair; "first" is the pair's lower one.
    const int first = smallest(set);
    // A row still set to a network input that is no longer available would otherwise be stuck, as
    // its own cells are disabled. Its other cells are opened instead, and setData() then replaces
    // the old input.
    if (!m_networkInputsAvailable && isNetworkColumn(first))
        return Qt::ItemIsEnabled;
    return column / 2 == first / 2 ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool InputMixModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Handled before the cell check so that an invalid index can clear the hover. The whole table
    // is announced as changed, which covers both the old and the new hover cell.
    if (role == HoverRole) {
        if (QPersistentModelIndex(index) != m_hoverIndex) {
            m_hoverIndex = index;
            if (rowCount() > 0)
                emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, PhysicalInputCount - 1));
        }
        return true;
    }
    if (role != Qt::EditRole || !isCell(index))
        return false;

    const int column = index.column();
    QSet<int> &set = m_inputSets[index.row()];
    if (value.toBool()) {
        if (m_networkInputsAvailable || set.isEmpty()) {
            set.insert(column);
        } else {
            // Without network inputs, a held one is dropped and not summed: {8} becomes {0} when
            // A1 is ticked, whereas {0} becomes {0, 1} when A2 is ticked.
            bool holdsNetworkInput = false;
            for (int c : set)
                holdsNetworkInput = holdsNetworkInput || isNetworkColumn(c);
            if (holdsNetworkInput)
                set = {column};
            else
                set.insert(column);
        }
    } else {
        // Removing the last column leaves an empty set, which apply() writes as Off.
        set.remove(column);
    }
    // One click can change the whole row: fallback cells light up or go out, and flags() enables
    // or disables the others.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), PhysicalInputCount - 1));
    return true;
}

void InputMixModel::load(const Pxa::DPreset &preset)
{
    // Everything is read before the reset begins, so that a preset that
    // cannot be shown leaves the model as it was.
    QVector<RowHeader> rows = readRowHeaders(preset);
    QMap<int, QSet<int>> inputSets;
    const QList<Pxa::TreeItem *> items = preset.itemsMatching(inputPatterns());
    for (int a = 0; a < items.size(); ++a) {
        const int type = items.at(a)->childValue(QStringLiteral("inputtype")).toInt();
        // Thrown before anything is stored, which is what keeps the old contents on failure.
        if (type < 0 || type > LastInputType)
            throw Pxa::TreeItemDataOutOfRange(type, QStringLiteral("inputtype"));
        QSet<int> columns;
        // An unsupported type leaves the columns empty, so the channel appears without an input.
        if (!columnsOfType(type, &columns))
            qCWarning(Pxl::lcRouting) << "Unsupported inputtype" << Pxa::Inputtype(type);
        inputSets.insert(a, columns);
    }
    const bool fallbackToAnalog = deviceFlag(preset, "fallback-to-analog");
    const bool fallbackToAes = deviceFlag(preset, "fallback-to-aes");

    beginResetModel();
    m_rows = rows;
    m_inputSets = inputSets;
    m_fallbackToAnalog = fallbackToAnalog;
    m_fallbackToAes = fallbackToAes;
    // A reset invalidates the old indexes, so the hover starts afresh. The current channel and the
    // availability of network inputs are kept across a load.
    m_hoverIndex = QPersistentModelIndex();
    endResetModel();
}

// Row i goes to the i-th input type item, and a row without a set counts as Off. The preset should
// therefore have the same channels as the one that was loaded.
void InputMixModel::apply(Pxa::DPreset &preset) const
{
    const QList<Pxa::TreeItem *> items = preset.itemsMatching(inputTypePatterns());
    for (int i = 0; i < items.size(); ++i)
        items.at(i)->setBinaryValue(typeOfColumns(m_inputSets.value(i)));
}

// Takes over names and colours only. The output texts stay, since setRowOutputLists() may have set
// them to something the preset does not hold, and the number of rows does not change.
void InputMixModel::refreshChannelHeaders(const Pxa::DPreset &preset)
{
    const QVector<RowHeader> fresh = readRowHeaders(preset);
    for (int i = 0; i < m_rows.size() && i < fresh.size(); ++i) {
        m_rows[i].name = fresh.at(i).name;
        m_rows[i].colour = fresh.at(i).colour;
    }
    if (!m_rows.isEmpty())
        emit headerDataChanged(Qt::Vertical, 0, m_rows.size() - 1);
}

void InputMixModel::updateFallbacks(const Pxa::DPreset &preset)
{
    m_fallbackToAnalog = deviceFlag(preset, "fallback-to-analog");
    m_fallbackToAes = deviceFlag(preset, "fallback-to-aes");
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, PhysicalInputCount - 1));
}

void InputMixModel::setCurrentChannel(const Pxa::TIAddr &address)
{
    // The index is compared with the row number, so /device/input[2] leaves row 2 undimmed; an
    // empty address ends the dimming.
    m_currentChannel = address.isEmpty() ? -1 : address.at(address.size() - 1).index;
}

void InputMixModel::setRowOutputLists(const QVector<QVector<int>> &lists)
{
    // A row without a list gets the text for an empty one.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i].outputs = Pxl::numbersText(lists.value(i));
    if (!m_rows.isEmpty())
        emit headerDataChanged(Qt::Vertical, 0, m_rows.size() - 1);
}

void InputMixModel::setNetworkInputsAvailable(bool available)
{
    // Sets that hold network inputs are left as they are; the flag affects what flags() and
    // setData() permit, not the stored assignment.
    m_networkInputsAvailable = available;
    if (rowCount() > 0)
        emit dataChanged(index(0, 8), index(rowCount() - 1, 11));
}

} // namespace TarnixCon
