#pragma once

#include "designer/editors/limitergroupeditor.h"

// One RMS limiter of an output: threshold, time constant, release rate, the
// band filter and the sidechain EQ list.
class RmsLimiterEditor : public LimiterGroupEditor
{
    Q_OBJECT

public:
    explicit RmsLimiterEditor(QWidget *parent = nullptr);

protected:
    void bindOwnFields() override;
    QList<QWidget *> ownRangeWidgets() const override;

private:
    CautiousDoubleSpinBox *m_timeconstantBox;
    QLabel *m_releaserateLabel;
    CautiousDoubleSpinBox *m_releaserateBox;
};
