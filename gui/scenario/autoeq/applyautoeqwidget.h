#pragma once

#include <QColor>
#include <QFutureWatcher>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QVector>
#include <QWidget>

#include <map>
#include <memory>

#include "pxa/dsp/firfilter.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/autoeq/autoeqrating.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/deviceobject.h"

class ApplyAutoEqPlot;
class CurvePlotCurve;
class DspChannelOverviewModel;
class DynamicEqTableModel;
class ExtendedBusyAnimation;
class FixedRelativeColumnSizeTableView;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QListView;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace Pxa {
class DPreset;
class SerialFilter;
} // namespace Pxa

namespace Pxl {
class DCRUniversal;
class ScenarioDbManager;
class SystemConnectedDevicesModel;
} // namespace Pxl

// The "Apply to DSPs" page of the auto-EQ dialog: finds parametric EQs for a
// subsystem's model curve (or designs minimum-phase input FIRs), shows model
// curve, target, FIR and predicted result, and on accept writes the result
// into the virtual matrix, the input FIRs or the EQs of the connected or of
// the selected DSP channels.
class ApplyAutoEqWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor modelCurveColor READ modelCurveColor WRITE setModelCurveColor)
    Q_PROPERTY(QColor firCurveColor READ firCurveColor WRITE setFirCurveColor)
    Q_PROPERTY(QColor targetCurveColor READ targetCurveColor WRITE setTargetCurveColor)
    Q_PROPERTY(QColor resultCurveColor READ resultCurveColor WRITE setResultCurveColor)
public:
    // A DSP channel: a device with a DSP and the channel's address in its preset.
    struct Channel
    {
        QPointer<Pxl::DeviceObject> device;
        Pxa::TIAddr address;
        bool operator==(const Channel &other) const
        {
            return device.data() == other.device.data() && address == other.address;
        }
    };

    // The DSP channels that feed the speakers of a subsystem and the speakers
    // that cannot be reached; shows only those channels. In FIR mode only
    // channels whose input takes a FIR count.
    class ChannelAssociatedModel : public QSortFilterProxyModel
    {
    public:
        ChannelAssociatedModel(Pxl::DCRUniversal *repository, QAbstractItemModel *overview,
                               Pxl::AutoEqObject *autoEq);

        void rebuild();
        void setFirMode(bool firMode) { m_firMode = firMode; }
        bool firMode() const { return m_firMode; }
        const QVector<Channel> &associatedChannels() const { return m_channels; }
        const QSet<Pxl::DeviceObject *> &unconnectedSpeakers() const { return m_unconnectedSpeakers; }
        bool contains(const Channel &channel) const { return m_channels.contains(channel); }
        // Whether the channel's input takes a "fir" child.
        bool passesFirTest(const Channel &channel) const;

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

    private:
        bool addChannel(const Channel &channel);

        Pxl::DCRUniversal *m_repository;
        QAbstractItemModel *m_overview;
        QPointer<Pxl::AutoEqObject> m_autoEq;
        QSet<Pxl::DeviceObject *> m_unconnectedSpeakers;
        QVector<Channel> m_channels;
        bool m_firMode = true;
    };

    // Every input channel of the overview.
    class ChannelFilterModel : public QSortFilterProxyModel
    {
    public:
        explicit ChannelFilterModel(QObject *parent = nullptr);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    };

    enum Mode { VirtualMatrixMode = 0, InputFirMode = 1, ConnectedDspMode = 2, SelectedChannelsMode = 3 };

    ApplyAutoEqWidget(Pxl::ScenarioDbManager *dbManager, Pxl::SystemConnectedDevicesModel *connectedDevices,
                      QWidget *parent = nullptr);
    ~ApplyAutoEqWidget() override;

    void setAutoEqObject(Pxl::AutoEqObject *object);
    // Writes the result into the mode's target; false (after a box) when
    // the target cannot take it, and then nothing was written.
    bool applyAutoEq();

    int mode() const;
    QVector<Channel> channelsOfMode() const;
    ChannelAssociatedModel *associatedModel() const { return m_associatedModel; }
    DynamicEqTableModel *eqModel() const { return m_eqModel; }
    Pxa::DPreset *scratchPreset() const { return m_scratchPreset; }
    ApplyAutoEqPlot *plot() const { return m_plot; }
    CurvePlotCurve *modelItem() const { return m_modelItem; }
    CurvePlotCurve *firItem() const { return m_firItem; }
    CurvePlotCurve *targetItem() const { return m_targetItem; }
    CurvePlotCurve *resultItem() const { return m_resultItem; }
    // The designed FIR of a tap count, or null.
    const Pxa::FirFilter *firForTaps(int taps) const;
    bool isRecomputing() const { return m_recomputing; }

    QColor modelCurveColor() const { return m_modelCurveColor; }
    void setModelCurveColor(const QColor &colour);
    QColor firCurveColor() const { return m_firCurveColor; }
    void setFirCurveColor(const QColor &colour);
    QColor targetCurveColor() const { return m_targetCurveColor; }
    void setTargetCurveColor(const QColor &colour);
    QColor resultCurveColor() const { return m_resultCurveColor; }
    void setResultCurveColor(const QColor &colour);

    // The scratch preset's bands' parent.
    static Pxa::TIAddr bandsAddress();

signals:
    void acceptRequested();
    void rejectRequested();

private:
    void buildForm();
    void switchMode(int index);
    void showModePages(int index);
    void onModelCurveStarted();
    void onModelCurveReady();
    void updateBusyState();
    void updateOkButton();
    void updateRecomputeButton();
    void updateEqLimit();
    void updateLabels();
    void updateTargetItem();
    void updateResultItem();
    void designFirs();
    void recompute();
    void onOptimisationFinished(int requested);
    void replaceAssociatedModel(Pxl::AutoEqObject *object);
    bool modelCurveUsable() const;
    QString quotedNames(const QStringList &names) const;

    Pxl::ScenarioDbManager *m_dbManager;
    QPointer<Pxl::AutoEqObject> m_autoEq;
    QMetaObject::Connection m_startedConnection;
    QMetaObject::Connection m_changedConnection;
    Pxa::DPreset *m_scratchPreset = nullptr;
    DynamicEqTableModel *m_eqModel;
    DspChannelOverviewModel *m_channelOverview;
    ChannelFilterModel *m_channelFilterModel;
    ChannelAssociatedModel *m_associatedModel = nullptr;
    std::map<int, Pxa::FirFilterPtr> m_firByTaps;
    std::shared_ptr<Pxa::SerialFilter> m_resultFilter;
    QFutureWatcher<Pxl::BiquadFilterList> *m_optimisation = nullptr;
    bool m_recomputing = false;
    bool m_modelCurveUpdating = false;
    const QVector<double> m_columnWidths{0.1, 0.32, 0.24, 0.17, 0.17};
    QColor m_modelCurveColor = Qt::yellow;
    QColor m_firCurveColor = Qt::white;
    QColor m_targetCurveColor = Qt::green;
    QColor m_resultCurveColor = Qt::blue;

    ApplyAutoEqPlot *m_plot = nullptr;
    ExtendedBusyAnimation *m_busy = nullptr;
    CurvePlotCurve *m_modelItem = nullptr;
    CurvePlotCurve *m_firItem = nullptr;
    CurvePlotCurve *m_targetItem = nullptr;
    CurvePlotCurve *m_resultItem = nullptr;
    QGroupBox *m_applyGroup = nullptr;
    QComboBox *m_applyToSelector = nullptr;
    QStackedWidget *m_applyStack = nullptr;
    QListView *m_associatedChannelsView = nullptr;
    QLabel *m_associatedChannelsLabel = nullptr;
    QListView *m_channelOverviewView = nullptr;
    QLabel *m_channelSelectionLabel = nullptr;
    QStackedWidget *m_iirFirStack = nullptr;
    QGroupBox *m_iirGroup = nullptr;
    QSpinBox *m_nBiquads = nullptr;
    QPushButton *m_recompute = nullptr;
    FixedRelativeColumnSizeTableView *m_eqTable = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
