#pragma once

#include <QDialog>
#include <QVector>

#include <memory>

#include "pxa/tree/tiaddr.h"

class QPushButton;

namespace Pxa {
class XoverPresetInfoProvider;
}

namespace Pxl {
class PresetProvider;
}

namespace TarnixCon {

class OutputConfigurationWidget;

// "Output Settings": edits the assignment of outputs to the logical channels on
// a copy of the provider's preset; Save writes it back and has the provider
// send it. Nothing reaches the preset before Save; the dialog closes when the
// preset is replaced under it.
class OutputSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // channelAddress names the channel the dialog is opened for (kept even
    // when no output uses it yet); empty to edit all channels alike.
    OutputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> presetProvider,
                         const Pxa::XoverPresetInfoProvider &infoProvider, const Pxa::TIAddr &channelAddress,
                         QWidget *parent = nullptr);
    ~OutputSettingsDialog() override;

    OutputConfigurationWidget *widget() const { return m_widget; }

    // After a Save: where the channel of the address is now, /device/input[-1]
    // when it is gone.
    Pxa::TIAddr acceptedChannelAddress(const Pxa::TIAddr &address) const;

public slots:
    void accept() override;

private:
    std::unique_ptr<Pxl::PresetProvider> m_presetProvider;
    OutputConfigurationWidget *m_widget;
    QPushButton *m_saveButton;
    Pxa::TIAddr m_channelAddress;
    QVector<int> m_inputOrder;
};

} // namespace TarnixCon
