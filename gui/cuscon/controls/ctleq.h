#pragma once

#include <memory>

#include "cuscon/controls/abstractcontrol.h"

class EqGui;
class EqTableModel;
class FixedRelativeColumnSizeTableView;

namespace Pxa {
class DeviceConfigRepo;
class DPreset;
} // namespace Pxa

namespace CusConUI {

// A parametric EQ as a plot and a band table over a scratch preset whose
// first input holds the bands; every change the user makes there is sent as
// the control's new value.
class CtlEq : public AbstractControl
{
    Q_OBJECT
public:
    CtlEq(const Pxa::DeviceConfigRepo *deviceConfigRepo, int numberOfBands, QWidget *panel);
    ~CtlEq() override;

    void setOverflow(bool) override {}
    void setValue(const QVariant &value) override;
    QList<PlacedWidget> widgets() const override;
    void setEnabled(bool enabled) override;

    EqGui *plot() const { return m_plot; }
    FixedRelativeColumnSizeTableView *table() const { return m_table; }
    EqTableModel *model() const { return m_model; }
    const Pxa::DPreset *scratchPreset() const { return m_preset.get(); }

private:
    void onScratchValueChanged();

    const Pxa::DeviceConfigRepo *m_repo;
    std::unique_ptr<Pxa::DPreset> m_preset;
    EqGui *m_plot;
    FixedRelativeColumnSizeTableView *m_table;
    EqTableModel *m_model;
    bool m_guard = false;
};

} // namespace CusConUI
