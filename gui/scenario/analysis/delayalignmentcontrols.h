#pragma once

#include "common/containers/plotcontrol.h"

#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"

class QComboBox;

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

private:
    QComboBox *m_listenerSelector;
    QComboBox *m_sourceSelector;
};
