#pragma once

#include <QMap>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QSize>
#include <QVector>
#include <QWidget>

#include <memory>

#include "pxa/tree/tiaddr.h"

class AbstractConWindowFactory;
class DelayEditor;
class EqTableModel;
class QGridLayout;
class QPushButton;
class QTableView;
class QToolBox;
class UiPresetConnector;

namespace PxaGui {
class Delay192Editor;
}

namespace Pxa {
class DPreset;
class SqlSingeltonTable;
} // namespace Pxa

namespace Pxl {
class DeviceMapper;
class DeviceObject;
class DsdDddFacade;
class PresetProvider;
} // namespace Pxl

// The DSP preset of one scenario device, one tool-box page per channel: the
// inputs, then the active outputs (for an amplifier's global preset only the
// inputs that feed an output). Each page holds the rows the channel's items
// offer and its EQ table; every control edits the preset at once. The pages
// are made anew whenever the preset's structure or content is replaced.
class DspPresetEditor : public QWidget
{
    Q_OBJECT
public:
    struct MuteButtons
    {
        QPointer<QPushButton> inputMute;
        QList<QPointer<QPushButton>> outputMutes;
    };

    explicit DspPresetEditor(QWidget *parent = nullptr);
    ~DspPresetEditor() override;

    // Once, before any device is set; none of them is owned and each may be
    // null. A channel's speaker preset is chosen in the factory's add-channel
    // wizard over the speaker presets.
    void setContext(AbstractConWindowFactory *factory, Pxl::DeviceMapper *mapper,
                    QSharedPointer<Pxl::DsdDddFacade> speakerPresets, Pxa::SqlSingeltonTable *scenario);

    void setObject(Pxl::DeviceObject *object);
    void setPreset(Pxa::DPreset *preset);
    // The least height the editor keeps however little its current page
    // needs; a page that needs more makes it higher (the editor around it
    // scrolls).
    void setLeastHeight(int height);
    QSize minimumSizeHint() const override;
    Pxa::DPreset *preset() const;

    // The EQ model of the current page; null without one.
    EqTableModel *currentEqModel() const;
    QString currentChannelTitle() const;
    QToolBox *toolBox() const { return m_toolBox; }
    // The channel address of a page of the tool box.
    static Pxa::TIAddr channelOfPage(const QWidget *page);

    // The actions of the speaker-preset row.
    void openSpeakerPresetWizard(const Pxa::TIAddr &channel);
    void deleteChannel(const Pxa::TIAddr &channel);

    void rebuild();
    void updateTemperatures();
    void updateExtMute();
    void updateSpeakerPresetLabels();

signals:
    void currentEqChanged();
    void eqElementHovered(int id);
    void autoEqDialogRequested();

private:
    QWidget *createChannelPage(const Pxa::TIAddr &channel);
    int addSpeakerPresetRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row);
    int addNameColourRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row);
    int addGainRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row);
    int addDelayRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row);
    int addDelay192Row(const Pxa::TIAddr &channel, QGridLayout *grid, int row);
    int addFirRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row);
    int addMuteRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row);
    int addOutputMuteRows(const Pxa::TIAddr &channel, QGridLayout *grid, int row);
    int addBypassEqRow(const Pxa::TIAddr &channel, QGridLayout *grid, int row, QTableView *eqTable);
    bool allowsOutputRows(const Pxa::TIAddr &channel) const;
    QString pageTitle(const Pxa::TIAddr &channel) const;
    void updateChevrons();
    void onPresetValueChanged(const Pxa::TIAddr &address);
    std::unique_ptr<Pxl::PresetProvider> makeProvider() const;

    QToolBox *m_toolBox = nullptr;
    AbstractConWindowFactory *m_factory = nullptr;
    QPointer<Pxl::DeviceMapper> m_mapper;
    QSharedPointer<Pxl::DsdDddFacade> m_speakerPresets;
    QPointer<Pxa::SqlSingeltonTable> m_scenario;
    QPointer<Pxl::DeviceObject> m_object;
    QPointer<Pxa::DPreset> m_preset;
    int m_leastHeight = 0;
    UiPresetConnector *m_connector = nullptr;
    QVector<QPointer<EqTableModel>> m_eqModels;
    QList<QPointer<DelayEditor>> m_delayEditors;
    QList<QPointer<PxaGui::Delay192Editor>> m_delay192Editors;
    QMap<Pxa::TIAddr, MuteButtons> m_muteButtons;
    QMap<Pxa::TIAddr, QPointer<QPushButton>> m_speakerPresetButtons;
};
