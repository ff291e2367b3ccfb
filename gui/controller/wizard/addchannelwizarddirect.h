#pragma once

#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include "controller/wizard/addchannelwizardbase.h"
#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxl {
class DCRUniversal;
class DsdDddFacade;
class SyncManagerAmp2;
} // namespace Pxl

namespace TarnixCon {

class XoverPresetFinderDevice;

// The add-channel wizard of a connected second-generation amplifier: edits
// the preset its sync manager keeps in step, and lets the user remove speaker
// presets from the device. It closes itself when the device's preset leaves
// the in-step state or the device goes away.
class AddChannelWizardDirect : public AddChannelWizardBase
{
    Q_OBJECT

public:
    AddChannelWizardDirect(Pxl::SyncManagerAmp2 *syncManager, const ChannelSource &source,
                           const QSharedPointer<Pxl::DsdDddFacade> &presetLibraryFacade,
                           Pxl::DCRUniversal *deviceConfigRepo, QWidget *parent = nullptr);
    ~AddChannelWizardDirect() override;

    XoverPresetFinderDevice *finder() const { return m_finder; }

private:
    void deleteDevicePresets(const QVector<Pxa::XoverPresetInfoList::Info> &entries);
    void erasePresets(const QVector<Pxa::XoverPresetInfoList::Info> &entries);
    void checkLink();
    void closeForLostDevice();

    QPointer<Pxl::SyncManagerAmp2> m_syncManager;
    Pxl::DCRUniversal *m_deviceConfigRepo;
    QSharedPointer<Pxl::DsdDddFacade> m_presetLibraryFacade;
    XoverPresetFinderDevice *m_finder = nullptr;
    QString m_deviceName;
    bool m_closing = false;
};

} // namespace TarnixCon
