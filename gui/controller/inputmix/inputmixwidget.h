#pragma once

#include <QVector>
#include <QWidget>

class QTableView;

namespace Pxa {
class DPreset;
class TIAddr;
} // namespace Pxa

namespace TarnixCon {

class RoutingTableCornerLabel;
class InputMixModel;

// The input mix as a routing table: the logical channels down the side, the
// physical inputs across the top. A click on a cell selects or releases that
// input for the channel.
class InputMixWidget : public QWidget
{
    Q_OBJECT

public:
    explicit InputMixWidget(QWidget *parent = nullptr);

    InputMixModel *model() const { return m_model; }
    QTableView *tableView() const { return m_table; }

    void load(const Pxa::DPreset &preset);
    void apply(Pxa::DPreset &preset) const;
    void refreshChannelHeaders(const Pxa::DPreset &preset);
    void updateFallbacks(const Pxa::DPreset &preset);
    void setCurrentChannel(const Pxa::TIAddr &address);
    void setRowOutputLists(const QVector<QVector<int>> &lists);
    void setNetworkInputsAvailable(bool available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    QTableView *m_table;
    InputMixModel *m_model;
    RoutingTableCornerLabel *m_cornerLabel = nullptr;
};

} // namespace TarnixCon
