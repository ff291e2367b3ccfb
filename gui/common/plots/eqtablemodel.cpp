#include "common/plots/eqtablemodel.h"

#include "common/plots/eqmodelrowfilter.h"
#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"

namespace {

const QString eqTag = QStringLiteral("eq");

const char *const valueTags[EqTableModel::ColumnCount] = {"active", "eqtype", "frequency", "gain", "quality"};

bool isIntegerType(int type)
{
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
        || type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UShort;
}

bool isNumberType(int type)
{
    return isIntegerType(type) || type == QMetaType::Double || type == QMetaType::Float;
}

// The value as the band's column stores it, or an invalid variant when it is of
// another kind.
QVariant columnValue(int column, const QVariant &value)
{
    const int type = value.userType();
    switch (column) {
    case EqTableModel::ActiveColumn:
        return type == QMetaType::Bool ? value : QVariant();
    case EqTableModel::TypeColumn:
        return isIntegerType(type) ? QVariant(value.toInt()) : QVariant();
    default:
        return isNumberType(type) ? QVariant(value.toDouble()) : QVariant();
    }
}

} // namespace

EqTableModel::EqTableModel(Pxa::DPreset *preset, const Pxa::TIAddr &channel, QObject *parent)
    : QAbstractTableModel(parent), m_preset(preset), m_channel(channel)
{
    if (!preset)
        return;
    connect(preset, &Pxa::DPreset::valueChanged, this, &EqTableModel::onValueChanged);
    connect(preset, &Pxa::DPreset::structureChanged, this,
            [this](const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &) { onStructureChanged(parent); });
    connect(preset, &Pxa::DPreset::presetAboutToChange, this, [this] { beginResetModel(); });
    connect(preset, &Pxa::DPreset::presetChanged, this, [this] { endResetModel(); });
}

int EqTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_preset || !m_preset->exists(m_channel))
        return 0;
    return m_preset->childCount(m_channel, eqTag);
}

int EqTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Pxa::TIAddr EqTableModel::bandAddress(int row, int column) const
{
    return m_channel.child(eqTag, row).child(QString::fromLatin1(valueTags[column]));
}

double EqTableModel::sampleRate() const
{
    return Pxa::sampleRateOf(m_preset);
}

QVariant EqTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_preset)
        return QVariant();
    if (role == EqSampleRateRole)
        return sampleRate();
    if (role != EqValueRole && role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const QVariant value = m_preset->value(bandAddress(index.row(), index.column()));
    switch (index.column()) {
    case ActiveColumn:
        return value.toBool();
    case TypeColumn:
        return value.toInt();
    default:
        return value.toDouble();
    }
}

bool EqTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_preset)
        return false;
    if (role != Qt::EditRole && role != EqValueRole)
        return false;
    const QVariant stored = columnValue(index.column(), value);
    if (!stored.isValid())
        return false;
    const Pxa::TIAddr address = bandAddress(index.row(), index.column());
    try {
        m_preset->setValue(address, stored);
    } catch (const Pxa::Exception &e) {
        qCWarning(Pxa::lcTree).noquote() << "EQ band value refused:" << address.toString() << e.message();
        return false;
    }
    return true;
}

Qt::ItemFlags EqTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant EqTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const titles[ColumnCount] = {QT_TR_NOOP("On"), QT_TR_NOOP("Type"), QT_TR_NOOP("Frequency"),
                                                    QT_TR_NOOP("Gain"), QT_TR_NOOP("Q")};
    if (section < 0 || section >= ColumnCount)
        return QVariant();
    return tr(titles[section]);
}

void EqTableModel::onValueChanged(const Pxa::TIAddr &address)
{
    if (address == Pxa::TIAddr{"device", "samplerate"}) {
        const int rows = rowCount();
        if (rows > 0)
            emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1), {EqSampleRateRole});
        return;
    }
    const int depth = m_channel.size();
    if (address.size() != depth + 2 || !address.startsWith(m_channel) || address.at(depth).tag != eqTag)
        return;
    const int row = address.at(depth).index;
    const QString tag = address.lastTag();
    for (int column = 0; column < ColumnCount; ++column) {
        if (tag == QLatin1String(valueTags[column])) {
            if (row >= 0 && row < rowCount())
                emit dataChanged(index(row, column), index(row, column));
            return;
        }
    }
}

void EqTableModel::onStructureChanged(const Pxa::TIAddr &parent)
{
    // The rows of the channel changed under us; the views read them anew.
    if (parent == m_channel || m_channel.startsWith(parent)) {
        beginResetModel();
        endResetModel();
    }
}
