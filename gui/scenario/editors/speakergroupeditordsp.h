#pragma once

#include <QPointer>
#include <QWidget>

class CautiousDoubleSpinBox;
class EqTableModel;
class FixedRelativeColumnSizeTableView;
class QLabel;
class QPushButton;
class QStackedWidget;
class WidgetModelConnector;

namespace Pxl {
class AutoEqObject;
class ScenarioAutoEqsModel;
class ScenarioDbManager;
class SpeakerGroupObject;
} // namespace Pxl

// The audio page of a speaker group: the members' common input gain,
// parametric input EQ (edited in the group's own preset, which passes every
// change on to the members) and input FIR, and the beam filters of a rigged
// group. Where the members differ, a button in place of the editor opens the
// dialog that copies one member's setting to all others.
class SpeakerGroupEditorDsp : public QWidget
{
    Q_OBJECT
public:
    explicit SpeakerGroupEditorDsp(Pxl::ScenarioDbManager *scenario, QWidget *parent = nullptr);
    ~SpeakerGroupEditorDsp() override;

    // A Pxl::SpeakerGroupObject or null.
    void setSpeakerGroup(QObject *object);
    Pxl::SpeakerGroupObject *speakerGroup() const;
    // The EQ table's model while its page is shown, else null.
    EqTableModel *currentEqModel() const;

    void updateUi();

signals:
    void simulationTabRequested();
    void autoEqDialogRequested(Pxl::AutoEqObject *autoEq);
    void uiStateChanged();

private:
    void openSync(const QString &parameter);
    void resetFirs();
    void openAutoEq();

    QPointer<Pxl::ScenarioAutoEqsModel> m_autoEqs;
    QPointer<Pxl::SpeakerGroupObject> m_group;
    EqTableModel *m_eqModel;
    WidgetModelConnector *m_connector;

    QLabel *m_beamLabel = nullptr;
    QStackedWidget *m_beamStack = nullptr;
    QWidget *m_pageBeamSync = nullptr;
    QWidget *m_pageBeamRecompute = nullptr;
    QStackedWidget *m_gainStack = nullptr;
    CautiousDoubleSpinBox *m_gainBox = nullptr;
    QLabel *m_firLabel = nullptr;
    QPushButton *m_resetFirButton = nullptr;
    QLabel *m_noAutoEqMsg = nullptr;
    QStackedWidget *m_eqStack = nullptr;
    QWidget *m_pageEqSync = nullptr;
    QWidget *m_pageEqTable = nullptr;
    QPushButton *m_syncEqButton = nullptr;
    FixedRelativeColumnSizeTableView *m_eqTable = nullptr;
};
