/*
 * Filters a library upload table down to the devices whose identity is accepted or, while no
 * identity is set, to those whose upload status is other than NoUpload.
 */
#include "scenario/views/readonlylibfiltereduploadmodel.h"

#include "pxa/deviceinterface/device.h"
#include "pxl/devicemanager/devicelibuploadmodel.h"

ReadOnlyLibFilteredUploadModel::ReadOnlyLibFilteredUploadModel(Pxl::DeviceLibUploadModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_source(source)
{
    setSourceModel(source);
}

void ReadOnlyLibFilteredUploadModel::setAcceptedIdentities(const QList<Pxa::DeviceIdentity> &identities)
{
    m_accepted = identities;
    // The proxy keeps its row decisions, so they must be made anew after the accepted list
    // changes.
    invalidateFilter();
}

bool ReadOnlyLibFilteredUploadModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!m_source)
        return false;
    if (m_accepted.isEmpty())
        return m_source->uploadStatus(sourceRow) != Pxl::DeviceLibUploadModel::NoUpload;
    auto *device = qobject_cast<Pxa::Device *>(
        m_source->data(m_source->index(sourceRow, 0), Qt::UserRole).value<QObject *>());
    // A row that yields no device is left out.
    return device && m_accepted.contains(Pxa::deviceIdentityOf(device));
}
