#pragma once

#include <QObject>

#include "pxl/scenario/audiochangeinfo.h"

namespace Pxl {

class ScenarioDbManager;

// Turns every change of an open scenario that can alter the predicted sound
// field into one signal. While a transition of the scenario database is
// open, general changes are held back and reported once when it ends; input
// signal and atmosphere changes are reported at once.
class ScenarioSignalFilter : public QObject
{
    Q_OBJECT
public:
    explicit ScenarioSignalFilter(ScenarioDbManager *manager);

    bool isPending() const { return m_pending; }

signals:
    void audioRelevantChange(const Pxl::AudioChangeInfo &info);

private:
    void reportChange(const AudioChangeInfo &info);
    void reportGeneralChange();
    void onTransitionFinished();
    void onDeviceObjectChanged(int row, const QString &key);
    void onScenarioValueChanged(const QString &column);

    ScenarioDbManager *m_manager;
    bool m_pending = false;
};

} // namespace Pxl
