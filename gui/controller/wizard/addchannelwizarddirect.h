#pragma once

#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include "controller/wizard/addchannelwizardbase.h"
#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxl {
class AbstractPresetDb;
class DCRUniversal;
class DsdDddFacade;
class SyncManagerAmp2;
} // namespace Pxl

namespace TarnixCon {

class XoverPresetFinderDevice;

// The add-channel wizard of a connected second-generation amplifier: edits
// the preset its sync manager keeps in step, and manages the speaker presets
// stored in the device: crossover presets pasted or dropped on it and the
// presets of a dropped DDD or speaker-definition file are uploaded, a speaker
// preset chosen from the local library is uploaded on Finish, and presets can
// be removed. It closes itself when the device's preset leaves the in-step
// state or the device goes away.
class AddChannelWizardDirect : public AddChannelWizardBase
{
    Q_OBJECT

public:
    AddChannelWizardDirect(Pxl::SyncManagerAmp2 *syncManager, const ChannelSource &source,
                           const QSharedPointer<Pxl::DsdDddFacade> &presetLibraryFacade,
                           Pxl::DCRUniversal *deviceConfigRepo, QWidget *parent = nullptr);
    ~AddChannelWizardDirect() override;

    XoverPresetFinderDevice *finder() const { return m_finder; }

protected:
    bool acceptsPresetDrops() const override;
    bool canOpenFile(const QString &path) const override;
    void openFile(const QString &path) override;
    void dropPresets(const QMimeData *data) override;
    void uploadPresetFromLibrary(const QString &dsdId, int presetIndex) override;

private:
    // The preset stores of a dropped file; null after a box that tells why.
    QSharedPointer<Pxl::AbstractPresetDb> openDddFile(const QString &path);
    QSharedPointer<Pxl::AbstractPresetDb> openSpeakerDefinitionFile(const QString &path);
    bool checkLibraryCompatible(const Pxl::AbstractPresetDb &store);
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
