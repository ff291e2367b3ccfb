#pragma once

#include <QPointer>
#include <QWizard>

#include <memory>

#include "controller/wizard/channelsource.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/libraries/xoverpresetlistmodel.h"

class ExtendedBusyAnimation;
class QMimeData;

namespace Pxa {
class DPreset;
}

namespace Pxl {
class PresetProvider;
} // namespace Pxl

namespace TarnixCon {

class WizardPagePreset;
class WizardPageRouting;
class XoverPresetFinder;

// The add-channel wizard: a speaker preset on the first page, outputs, input
// mix, name and colour on the second. Both pages edit a working copy of the
// provider's preset; Finish copies it back and has the provider send it, in
// one step. Cancel changes nothing.
class AddChannelWizardBase : public QWizard
{
    Q_OBJECT

public:
    ~AddChannelWizardBase() override;

    // The channel's address in the provider's preset after Finish.
    Pxa::TIAddr channelAddress() const { return m_channelAddress; }
    Pxa::DPreset *workingPreset() const { return m_workingPreset.get(); }
    WizardPagePreset *presetPage() const { return m_presetPage; }
    WizardPageRouting *routingPage() const { return m_routingPage; }

    void accept() override;

protected:
    // What a variant does with drops, pastes and speaker presets held only in
    // a local library; by default nothing is taken and nothing uploaded.
    // Whether dropped crossover presets are taken.
    virtual bool acceptsPresetDrops() const;
    // Whether a dropped file (a local path) is taken.
    virtual bool canOpenFile(const QString &path) const;
    virtual void openFile(const QString &path);
    // Dropped or pasted crossover presets (Pxl::XoverPresetMimeData).
    virtual void dropPresets(const QMimeData *data);
    // The channel names a speaker preset that only the local library holds:
    // the preset of that definition's store row.
    virtual void uploadPresetFromLibrary(const QString &dsdId, int presetIndex);

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // The provider is owned; the list model belongs to the caller and must
    // outlive the wizard.
    AddChannelWizardBase(std::unique_ptr<Pxl::PresetProvider> presetProvider,
                         Pxl::XoverPresetListModel *xoverPresetListModel, QWidget *parent);

    // Builds the working preset and both pages; the finder is taken into the
    // preset page. False when the provider has no preset to start from.
    bool setupPages(XoverPresetFinder *finder, const ChannelSource &source);

    Pxl::PresetProvider *presetProvider() const { return m_presetProvider.get(); }
    Pxl::XoverPresetListModel *xoverPresetListModel() const { return m_xoverPresetListModel; }
    bool isAccepting() const { return m_accepting; }
    void setBusy(bool busy, const QString &text);

private:
    void setNewChannelDefaults(const Pxa::TIAddr &channel);
    void copyChannelInto(const Pxa::DPreset &source, const Pxa::TIAddr &sourceChannel, const Pxa::TIAddr &channel);

    std::unique_ptr<Pxl::PresetProvider> m_presetProvider;
    QPointer<Pxl::XoverPresetListModel> m_xoverPresetListModel;
    ExtendedBusyAnimation *m_busyAnimation;
    WizardPagePreset *m_presetPage = nullptr;
    WizardPageRouting *m_routingPage = nullptr;
    std::unique_ptr<Pxa::DPreset> m_workingPreset;
    Pxa::TIAddr m_channelAddress;
    bool m_accepting = false;
};

} // namespace TarnixCon
