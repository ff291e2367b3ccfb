#pragma once

#include <QBrush>
#include <QColor>
#include <QPointer>

#include <memory>

#include "common/plots/eqgui.h"
#include "pxa/cuscon/cusconvalueaddress.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {
class Filter;
}
namespace Pxl {
namespace Cus {
class DeviceWatcher;
}
} // namespace Pxl
class QAbstractItemView;
class CurvePlotCurve;
class PcEqGuiPlotPicker;

// The EQ plot of a controller channel. It shows the channel's own bands with
// their markers, the EQ that the device's custom controllers apply to the
// channel, or both combined, by its mode:
//   0 initial: own bands, plus a "Total" curve while controllers add an EQ;
//   1 own bands only; 2 the controllers' EQ only (no markers);
//   3 own bands and the controllers' EQ in the main curve.
class PcEqGui : public EqGui
{
    Q_OBJECT
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)

public:
    explicit PcEqGui(QWidget *parent = nullptr);
    ~PcEqGui() override;

    void setTableView(QAbstractItemView *view, const Pxa::TIAddr &channel);
    void setWatcher(Pxl::Cus::DeviceWatcher *watcher);
    void setMode(int mode);
    int mode() const { return m_mode; }

    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);

    CurvePlotCurve *totalCurve() const { return m_totalCurve; }
    const Pxa::Filter *cusConFilter() const { return m_cusConFilter.get(); }
    const Pxa::TIAddr &channelAddress() const { return m_channelAddress; }

protected:
    std::unique_ptr<Pxa::Filter> additionalFilter() override;
    void curvesUpdated() override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onCusConValuesChanged(const Pxa::CusConValueAddress &address);
    void refreshCusConFilter();
    void updateCurveVisibility();
    void updateTotalCurve();

    QPointer<QAbstractItemView> m_tableView;
    Pxa::TIAddr m_channelAddress;
    QPointer<Pxl::Cus::DeviceWatcher> m_watcher;
    PcEqGuiPlotPicker *m_picker;
    int m_mode = 0;
    std::unique_ptr<Pxa::Filter> m_cusConFilter;
    CurvePlotCurve *m_totalCurve;
};
