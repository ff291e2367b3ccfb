#pragma once

#include <QPointer>
#include <QWizardPage>

#include "pxa/tree/tiaddr.h"

class ColourButton;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class UiPresetConnector;

namespace Pxa {
class DPreset;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace TarnixCon {

class InputMixWidget;
class OutputConfigurationWidget;

// Second page of the add-channel wizard: the outputs that carry the channel's
// ways, the physical inputs that feed it, and its name and colour. It edits
// the wizard's working preset at the channel's address.
class WizardPageRouting : public QWizardPage
{
    Q_OBJECT

public:
    // The preset and the info provider (the crossover preset list) are not
    // owned and must outlive the page.
    WizardPageRouting(Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress,
                      const Pxa::XoverPresetInfoProvider *xoverPresetListModel, bool isNewChannel,
                      bool inputCapability, QWidget *parent = nullptr);
    ~WizardPageRouting() override;

    void initializePage() override;
    void cleanupPage() override;
    bool isComplete() const override;

    // Writes the page into the preset, orders the channels by the outputs
    // that use them and returns the channel's new address.
    Pxa::TIAddr acceptChannel();

    OutputConfigurationWidget *outputConfigurationWidget() const { return m_outConfigWidget; }
    InputMixWidget *inputMixWidget() const { return m_inputMixWidget; }

signals:
    // The user wants to choose another speaker preset.
    void presetChangeRequested();

private:
    void buildForm();
    void onPresetValueChanged(const Pxa::TIAddr &address);

    QLabel *m_label = nullptr;
    QLabel *m_label2 = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    ColourButton *m_colourButton = nullptr;
    QLabel *m_presetNameLabel = nullptr;
    QPushButton *m_changePresetButton = nullptr;
    OutputConfigurationWidget *m_outConfigWidget = nullptr;
    InputMixWidget *m_inputMixWidget = nullptr;

    QPointer<Pxa::DPreset> m_preset;
    const Pxa::XoverPresetInfoProvider *m_xoverPresetListModel;
    Pxa::TIAddr m_channelAddress;
    UiPresetConnector *m_connector = nullptr;
    bool m_isNewChannel;
    bool m_initialised = false;
};

} // namespace TarnixCon
