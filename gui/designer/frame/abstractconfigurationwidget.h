#pragma once

#include <QList>
#include <QWidget>

#include "common/indicators/plusminuswidget.h"
#include "pxa/tree/tiaddr.h"

class ConfigurationGlassOverlay;
class PresetManager;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;

namespace Pxa {
class DPreset;
}

// The frame of the designer's configuration pages (Basic, Crossover, EQ,
// Input, Limiter): one section per output of the working preset, as tabs or
// as stacked group boxes, shown and hidden as outputs come and go or are
// switched off; adding and removing outputs where the amplifier allows it;
// copying the page's settings to other presets of the project; and a glass
// overlay that blocks the page until the preset's FIRs are recomputed. The
// pages fill in each output's controls through the virtual operations.
class AbstractConfigurationWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SectionCount = 6;

    AbstractConfigurationWidget(PresetManager *presetManager, bool withTabs, bool withGlassOverlay,
                                QWidget *parent = nullptr);
    ~AbstractConfigurationWidget() override;

    // Lays the page out; called once after construction.
    void setupPage();
    void refresh();
    int currentOutputIndex() const;
    void setCurrentOutputIndex(int index);
    void refreshIfUnblocked();

    virtual QString pageTitle() const = 0;

    PresetManager *presetManager() const { return m_presetManager; }
    Pxa::DPreset *workingPreset() const { return m_workingPreset; }
    QTabWidget *tabWidget() const { return m_tabWidget; }
    ConfigurationGlassOverlay *glassOverlay() const { return m_glassOverlay; }
    QPushButton *copyButton() const { return m_copyButton; }
    QMenu *copyMenu() const { return m_copyMenu; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QWidget *outputSection(int index) const { return m_outputSections.value(index); }
    QWidget *addRemoveControl() const { return m_addRemove; }

signals:
    void currentOutputTabChanged(int index);

protected:
    virtual void buildOutputPage(QWidget *section, int outputIndex) = 0;
    virtual QWidget *headerWidget() { return nullptr; }
    virtual QWidget *footerWidget() { return nullptr; }
    virtual void updateOutputPage(int outputIndex) = 0;
    virtual void clearOutputPage(int outputIndex) { Q_UNUSED(outputIndex) }
    virtual void afterRefresh() {}
    virtual void afterOutputWidgetsInitialized() {}
    virtual void onUnblockedByUser() {}
    virtual void afterOutputStates() {}
    virtual int blockReason() { return 0; }
    virtual QString copyButtonText() const = 0;
    virtual void copySettingsTo(Pxa::DPreset &target) = 0;
    virtual bool hidesVirtualOutputs() const { return false; }
    virtual bool hidesOutputsWithInputOff() const { return true; }

    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshOutputStates();
    void onStructureChanged(const Pxa::TIAddr &parent);
    void onValueChanged(const Pxa::TIAddr &address);
    void rebuildCopyMenu();
    void copyToRow(int row);
    void addOutput();
    void removeOutput();
    void unblock();
    int tabOfSection(int index) const;
    QString outputLabel(int index) const;

    PresetManager *m_presetManager;
    QScrollArea *m_scrollArea;
    QPushButton *m_copyButton;
    QMenu *m_copyMenu;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    Pxa::DPreset *m_workingPreset;
    QList<QWidget *> m_outputSections;
    QTabWidget *m_tabWidget = nullptr;
    PlusMinusWidget *m_addRemove = nullptr;
    ConfigurationGlassOverlay *m_glassOverlay = nullptr;
};
