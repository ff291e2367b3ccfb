#pragma once

#include "common/indicators/popupexplicationicon.h"

// The warning icon beside a control whose devices lack DSP resources; its
// pop-up tells which devices.
class OverflowWarningLabel : public PopUpExplicationIcon
{
    Q_OBJECT
public:
    explicit OverflowWarningLabel(QWidget *parent);
};
