#pragma once

#include <QList>

#include "designer/frame/abstractconfigurationwidget.h"
#include "pxa/identity/devicetypeid.h"

class LimiterEditor;

namespace Pxa {
class AmplifierCharacteristic;
}

// The designer's page of the output limiters of the working preset: one tab
// per output with its limiter editor. Virtual outputs have no limiter; their
// tabs are disabled here.
class LimiterConfigurationWidget : public AbstractConfigurationWidget
{
    Q_OBJECT

public:
    explicit LimiterConfigurationWidget(PresetManager *presetManager, QWidget *parent = nullptr);
    ~LimiterConfigurationWidget() override;

    QString pageTitle() const override;
    LimiterEditor *limiterEditor(int output) const { return m_editors.value(output); }

protected:
    void buildOutputPage(QWidget *section, int outputIndex) override;
    void updateOutputPage(int outputIndex) override;
    QString copyButtonText() const override;
    void copySettingsTo(Pxa::DPreset &target) override;
    bool hidesVirtualOutputs() const override { return true; }

private:
    void onDeviceTypeChanged(Pxa::DeviceTypeId deviceTypeId);

    const Pxa::AmplifierCharacteristic *m_hardware;
    QList<LimiterEditor *> m_editors;
};
