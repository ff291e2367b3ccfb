/*
 * Serves a byte array as a flat list, one row per byte, which setInputSources() replaces as a
 * whole.
 */
#include "common/models/inputselectormodel.h"

#include "pxl/deviceinfo/inputsourcenames.h"

namespace Pxl {

InputSelectorModel::InputSelectorModel(QObject *parent) : QAbstractListModel(parent) {}

int InputSelectorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_sources.size();
}

QVariant InputSelectorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sources.size())
        return QVariant();
    // Without the cast, a byte of 128 or more would turn negative where char is signed: 0x80 has
    // to give 128, not -128.
    const auto source = static_cast<quint8>(m_sources.at(index.row()));
    if (role == Qt::DisplayRole)
        return inputSourceName(source);
    if (role == Qt::UserRole)
        return int(source);
    return QVariant();
}

void InputSelectorModel::setInputSources(const QByteArray &sources)
{
    // A reset makes views drop their selection, so an equal list must not cause one.
    if (sources == m_sources)
        return;
    beginResetModel();
    m_sources = sources;
    endResetModel();
}

} // namespace Pxl
