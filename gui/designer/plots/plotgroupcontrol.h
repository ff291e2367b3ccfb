#pragma once

#include <QGroupBox>
#include <QList>
#include <QMultiMap>
#include <QPair>
#include <QPointer>
#include <QSet>

#include "pxl/core/fullcurveid.h"

class EditInputSelectorModel;
class EqPlot;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SelectedInputSource;

namespace Pxa {
class DPreset;
} // namespace Pxa

// The curve panel of the plot group: the input whose curves are plotted (it
// can follow the input selected in the designer window), the frequency range,
// and one check box per curve of that input and of the outputs it feeds, under
// a header per output. It holds the set of checked curves and reports every
// change; the plot group fills its boxes, headers and set.
class PlotGroupControl : public QGroupBox
{
    Q_OBJECT
public:
    // (name, muted) of an output header.
    using OutputInfo = QPair<QString, bool>;

    PlotGroupControl(Pxa::DPreset *workingPreset, SelectedInputSource *designerWindow, QWidget *parent = nullptr);

    // 0 when the input selector is empty, else its current row (-1 for none).
    int currentInput() const;
    int frequencyRangeIndex() const;
    // Key -1 holds the input's curves, 0 and up each output's; within a key the
    // most recently inserted id comes first. Ids the icons' plot has no curve
    // for get no box. The show state keeps only listed ids, silently.
    void setCurves(const QMultiMap<int, Pxl::FullCurveId> &curves, const EqPlot *amplitudePlot);
    void setShowState(const QSet<Pxl::FullCurveId> &state);
    QSet<Pxl::FullCurveId> showState() const { return m_showState; }
    void setOutputInfo(const QList<OutputInfo> &info);

    QComboBox *inputSelector() const { return m_inputSelector; }
    QComboBox *rangeSelector() const { return m_rangeSelector; }
    QPushButton *followButton() const { return m_followButton; }
    const QList<QCheckBox *> &curveBoxes() const { return m_curveBoxes; }
    const QList<QLabel *> &outputHeaders() const { return m_outputHeaders; }

signals:
    void stateChanged();
    void currentInputChanged();
    void currentFreqRangeChanged();

private:
    void followSelectedInput();
    void onCurveCheckChanged(int state);

    QComboBox *m_inputSelector;
    QComboBox *m_rangeSelector;
    QPushButton *m_followButton;
    QWidget *m_listContainer;
    QScrollArea *m_scrollArea;
    QVBoxLayout *m_listLayout = nullptr;
    QList<QCheckBox *> m_curveBoxes;
    QList<QLabel *> m_outputHeaders;
    QSet<Pxl::FullCurveId> m_showState;
    QPointer<SelectedInputSource> m_designerWindow;
};
