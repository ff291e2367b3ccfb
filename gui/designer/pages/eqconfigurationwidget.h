#pragma once

#include <QList>

#include "designer/frame/abstractconfigurationwidget.h"

class DelayEditor;
class DeveloperEqTableModel;
class EqEditor;
class QTabWidget;
class UiPresetConnector;

// The "EQ / Gain" page of the designer: per input of the working preset its
// gain, delay and the two views of its EQ bands, "Master EQ" and "Room EQ",
// over one table model; per output mute, gain and the post-FIR delay.
class EqConfigurationWidget : public AbstractConfigurationWidget
{
    Q_OBJECT
public:
    // The page prepares this many inputs; a preset with more shows the first ones.
    static constexpr int InputPageCount = 8;

    explicit EqConfigurationWidget(PresetManager *manager, QWidget *parent = nullptr);
    ~EqConfigurationWidget() override;

    QString pageTitle() const override;
    int currentInput() const;
    void setCurrentInput(int input);
    QTabWidget *inputTabs() const { return m_inputTabs; }

signals:
    void currentInputChanged();

protected:
    QWidget *headerWidget() override;
    void buildOutputPage(QWidget *section, int outputIndex) override;
    void updateOutputPage(int outputIndex) override;
    void afterRefresh() override;
    QString copyButtonText() const override;
    void copySettingsTo(Pxa::DPreset &target) override;

private:
    struct InputPage
    {
        QWidget *page = nullptr;
        EqEditor *masterEq = nullptr;
        EqEditor *roomEq = nullptr;
        DeveloperEqTableModel *model = nullptr;
    };

    void updateInputTabs();
    void onPresetValueChanged(const Pxa::TIAddr &address);
    QString inputTabTitle(int inputType) const;

    UiPresetConnector *m_connector;
    QTabWidget *m_inputTabs;
    QList<InputPage> m_inputPages;
    QList<DelayEditor *> m_delayEditors;
};
