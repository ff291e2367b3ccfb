#pragma once

#include "designer/editors/limitergroupeditor.h"

class QCheckBox;

// One peak limiter of an output: threshold, look-ahead, attack, release and
// hold time, the band filter and the sidechain EQ list.
class PeakLimiterEditor : public LimiterGroupEditor
{
    Q_OBJECT

public:
    explicit PeakLimiterEditor(QWidget *parent = nullptr);

protected:
    void bindOwnFields() override;
    QList<QWidget *> ownRangeWidgets() const override;

private:
    QLabel *m_lookaheadLabel;
    QCheckBox *m_lookaheadBox;
    QLabel *m_attackLabel;
    CautiousDoubleSpinBox *m_attackBox;
    QLabel *m_releaseLabel;
    CautiousDoubleSpinBox *m_releaseBox;
    QLabel *m_holdTimeLabel;
    CautiousDoubleSpinBox *m_holdTimeBox;
};
