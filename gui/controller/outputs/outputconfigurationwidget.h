#pragma once

#include <QVector>
#include <QWidget>

class QLabel;
class QTableView;

namespace Pxa {
class DPreset;
class TIAddr;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace TarnixCon {

class RoutingTableCornerLabel;
class OutputConfigurationModel;

// The output configuration as a routing table (logical channels down the side,
// outputs across the top) with what keeps the assignment from being used
// listed below it. A click on a cell assigns or releases the row's channel.
class OutputConfigurationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OutputConfigurationWidget(QWidget *parent = nullptr);

    OutputConfigurationModel *model() const { return m_model; }
    QTableView *tableView() const { return m_table; }

    void load(const Pxa::DPreset &preset, const Pxa::XoverPresetInfoProvider &infoProvider);
    void apply(Pxa::DPreset &preset) const;
    bool isValid() const;
    QVector<QVector<int>> outputLists() const;
    void refreshChannelHeaders(const Pxa::DPreset &preset);
    void setCurrentChannel(const Pxa::TIAddr &address);

signals:
    // The assignment or its validity may have changed.
    void configurationChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void revalidate();

    QTableView *m_table;
    RoutingTableCornerLabel *m_cornerLabel = nullptr;
    QLabel *m_messageLabel;
    OutputConfigurationModel *m_model;
};

} // namespace TarnixCon
