#pragma once

#include "common/containers/plotcontrol.h"

#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"

class QComboBox;
class QEvent;
class QObject;

namespace Pxl {
class ScenarioDbManager;
}

// The strip over the delay alignment plot: the listener position and the
// reference loudspeaker system.
class DelayAlignmentControls : public PlotControl
{
    Q_OBJECT
public:
    DelayAlignmentControls(Pxl::ScenarioDbManager *manager, QWidget *parent = nullptr);

    Pxl::ListenerPosition *selectedListener() const;
    Pxl::LoudspeakerSystemObject *selectedSource() const;

    QComboBox *listenerSelector() const { return m_listenerSelector; }
    QComboBox *sourceSelector() const { return m_sourceSelector; }

signals:
    void listenerSelected(Pxl::ListenerPosition *listener);
    void sourceSelected(Pxl::LoudspeakerSystemObject *source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The boxes side by side where the plot is wide enough for both, else
    // one above the other.
    void arrange();

    QComboBox *m_listenerSelector;
    QComboBox *m_sourceSelector;
};
