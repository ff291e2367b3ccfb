#pragma once

#include <QList>
#include <QSortFilterProxyModel>

#include "pxa/identity/deviceidentity.h"

namespace Pxl {
class DeviceLibUploadModel;
}

// The devices of a library upload table for which a read-only library has
// presets: those of the accepted identities; with none accepted, the devices
// an upload was started for.
class ReadOnlyLibFilteredUploadModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // The source is not owned.
    explicit ReadOnlyLibFilteredUploadModel(Pxl::DeviceLibUploadModel *source, QObject *parent = nullptr);

    void setAcceptedIdentities(const QList<Pxa::DeviceIdentity> &identities);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    Pxl::DeviceLibUploadModel *m_source;
    QList<Pxa::DeviceIdentity> m_accepted;
};
