#pragma once

#include <QPointer>
#include <QSharedPointer>

#include "pxl/definitions/dsdddfacade.h"

namespace Pxl {

class SyncManagerAmp2;

// The presets of a live second-generation amplifier first, then those of the
// installed speaker definitions: the amplifier's reported crossover preset
// list is the model's primary list, refreshed whenever the amplifier reports
// it anew; the library's lists are its named lists, refreshed on every
// change of the library.
class DsdDddFacadeSma2 : public DsdDddFacade
{
    Q_OBJECT
public:
    // Neither the sync manager nor the library is owned; either may be null.
    DsdDddFacadeSma2(SyncManagerAmp2 *syncManager, SpeakerLibrary *library, QObject *parent = nullptr);
    ~DsdDddFacadeSma2() override;

    // The vendor the amplifier reports; 255 once it is gone.
    Pxa::VendorId vendorId() const override;
    Kind kind() const override { return Sma2; }
    // The amplifier's display name; empty once the amplifier is gone.
    QString fileName() const override;
    XoverPresetListModel *xoverPresetListModel() const override { return m_model; }
    SpeakerLibrary *presetLibrary() const override;

    void updateDeviceList();
    void updateLibraryLists();

private:
    QPointer<SyncManagerAmp2> m_syncManager;
    QPointer<SpeakerLibrary> m_library;
    XoverPresetListModel *m_model;
};

// The facade over the amplifier of the sync manager; null without one.
QSharedPointer<DsdDddFacadeSma2> makeSma2Facade(SyncManagerAmp2 *syncManager, SpeakerLibrary *library);

} // namespace Pxl
