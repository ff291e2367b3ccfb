#pragma once

#include <QPointer>
#include <QSharedPointer>

#include "pxl/definitions/dsdddfacade.h"

namespace Pxl {

// The presets of the installed speaker definitions, one named list per
// definition, refreshed on every change of the library.
class DsdDddFacadeBuiltInLib : public DsdDddFacade
{
    Q_OBJECT
public:
    // The library is not owned and may be null.
    explicit DsdDddFacadeBuiltInLib(SpeakerLibrary *library, QObject *parent = nullptr);
    ~DsdDddFacadeBuiltInLib() override;

    // The vendor of the installed library: always 4.
    Pxa::VendorId vendorId() const override { return Pxa::VendorId(4); }
    Kind kind() const override { return BuiltInLib; }
    QString fileName() const override;
    XoverPresetListModel *xoverPresetListModel() const override { return m_model; }
    SpeakerLibrary *presetLibrary() const override;

    // Never lets an error out: a library that fails leaves the model empty.
    void updateXpilLib();

private:
    QPointer<SpeakerLibrary> m_library;
    XoverPresetListModel *m_model;
};

QSharedPointer<DsdDddFacadeBuiltInLib> makeBuiltInLibFacade(SpeakerLibrary *library);

} // namespace Pxl
