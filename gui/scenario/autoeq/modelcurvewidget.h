#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

#include "pxa/tree/tiaddr.h"
#include "pxl/scenario/autoeqobject.h"

class CautiousComboBox;
class CautiousDoubleSpinBox;
class CautiousSpinBox;
class DynamicEqTableModel;
class FixedRelativeColumnSizeTableView;
class FrequencyDoubleSpinBox;
class ModelCurvePlot;
class QPushButton;
class WidgetModelConnector;

namespace Pxa {
class DPreset;
}

namespace Pxl {
class ScenarioDbManager;
}

// The "Model Curve" page of the auto-EQ dialog: the target curve (high-pass,
// low-pass, slope and hand-set EQ bands), the listener object whose response
// is the source curve, the smoothing and boost limit of one subsystem, its
// plot, and the parameter files. Without a subsystem the file buttons, the
// table and "Add EQ" are disabled.
class ModelCurveWidget : public QWidget
{
    Q_OBJECT
public:
    ModelCurveWidget(Pxl::ScenarioDbManager *dbManager, QWidget *parent = nullptr);
    ~ModelCurveWidget() override;

    void setAutoEqObject(Pxl::AutoEqObject *object);
    Pxl::AutoEqObject *autoEqObject() const { return m_object; }

    ModelCurvePlot *plot() const { return m_plot; }
    DynamicEqTableModel *eqModel() const { return m_eqModel; }
    Pxa::DPreset *workingPreset() const { return m_preset; }

    // The bands' parent in the working preset.
    static Pxa::TIAddr bandsAddress();

signals:
    void continueRequested();

public slots:
    void loadParameters();
    void saveParameters();

private:
    void buildForm();
    void writeBandsToTable(const QVector<Pxl::AutoEqObject::Band> &bands);
    void copyTableToObject();
    void updateAddButton();
    void updateEnabling();
    void onObjectChanged(const QString &key);

    Pxl::ScenarioDbManager *m_dbManager;
    const QVector<double> m_columnWidths{0.09, 0.3, 0.22, 0.15, 0.15, 0.09};
    WidgetModelConnector *m_connector;
    QPointer<Pxl::AutoEqObject> m_object;
    QMetaObject::Connection m_objectConnection;
    Pxa::DPreset *m_preset = nullptr;
    DynamicEqTableModel *m_eqModel;
    bool m_updating = false;

    ModelCurvePlot *m_plot = nullptr;
    FrequencyDoubleSpinBox *m_hpFreq = nullptr;
    CautiousComboBox *m_hpChar = nullptr;
    CautiousComboBox *m_hpOrder = nullptr;
    CautiousDoubleSpinBox *m_slope = nullptr;
    FrequencyDoubleSpinBox *m_lpFreq = nullptr;
    CautiousComboBox *m_lpChar = nullptr;
    CautiousComboBox *m_lpOrder = nullptr;
    CautiousComboBox *m_listener = nullptr;
    CautiousSpinBox *m_smoothing = nullptr;
    CautiousDoubleSpinBox *m_maxBoost = nullptr;
    FixedRelativeColumnSizeTableView *m_table = nullptr;
    QPushButton *m_addEq = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_continue = nullptr;
};
