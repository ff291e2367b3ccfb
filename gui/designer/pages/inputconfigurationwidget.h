#pragma once

#include <QList>

#include "designer/frame/abstractconfigurationwidget.h"

class QComboBox;
class UiPresetConnector;

// The "Inputs" page of the designer: the input gains of the input kinds the
// device offers (analog, AES, Dante), the input fallbacks, and per output the
// input it is fed from and whether the user may change it later.
class InputConfigurationWidget : public AbstractConfigurationWidget
{
    Q_OBJECT
public:
    explicit InputConfigurationWidget(PresetManager *manager, QWidget *parent = nullptr);
    ~InputConfigurationWidget() override;

    QString pageTitle() const override;
    // The text of a "From Input" entry: device-setting inputs by their name,
    // the others as fixed inputs.
    QString inputTypeLabel(int inputType) const;
    // Refills an output's "From Input" choices without touching the preset.
    void fillInputChoices(int outputIndex, const QList<int> &inputTypes);

protected:
    QWidget *headerWidget() override;
    QWidget *footerWidget() override;
    void buildOutputPage(QWidget *section, int outputIndex) override;
    void updateOutputPage(int outputIndex) override;
    void afterRefresh() override;
    void afterOutputWidgetsInitialized() override;
    QString copyButtonText() const override;
    void copySettingsTo(Pxa::DPreset &target) override;
    bool hidesOutputsWithInputOff() const override { return false; }

private:
    void onPresetValueChanged(const Pxa::TIAddr &address);

    UiPresetConnector *m_connector;
    QList<QComboBox *> m_inputChoices;
};
