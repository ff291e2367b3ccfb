/*
 * Shows the warnings of one auto-EQ object as a flat list, served from a copy that refresh()
 * takes. setAutoEqObject() picks the object, reads it once and then follows its change signal.
 * Views read only the copy, so rows and texts agree between two resets.
 */
#include "scenario/autoeq/autoeqwarninglistmodel.h"

#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/autoeqobject.h"

AutoEqWarningListModel::AutoEqWarningListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void AutoEqWarningListModel::setAutoEqObject(Pxl::AutoEqObject *object)
{
    // The old object has to be let go first, or its later changes would still reset this list.
    disconnect(m_connection);
    m_connection = {};
    m_object = object;
    refresh();
    if (object)
        m_connection = connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this,
                               [this](const QString &key) {
                                   // A reset costs a view its selection, so other keys are
                                   // ignored.
                                   if (key == QLatin1String("calc.warnings"))
                                       refresh();
                               });
}

void AutoEqWarningListModel::refresh()
{
    beginResetModel();
    // A null or deleted object gives an empty list.
    m_warnings = m_object ? m_object->warnings() : QStringList();
    endResetModel();
}

int AutoEqWarningListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_warnings.size();
}

QVariant AutoEqWarningListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_warnings.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_warnings.at(index.row());
    if (role == Qt::DecorationRole) {
        GlobalStyleParams *style = GlobalStyleParams::instance();
        return style ? style->icon(QStringLiteral("warning32")) : QIcon();
    }
    return QVariant();
}
