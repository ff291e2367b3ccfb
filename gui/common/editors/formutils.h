#pragma once

#include <QString>

#include "pxa/tables/din.h"

class QComboBox;
class QDoubleSpinBox;
class QWidget;

namespace Pxa {
class AbstractRequest;
class Device;
class TreeItem;
} // namespace Pxa

// Fills the combo box with the bands of the band type and selects the band
// whose range holds the frequency (the last band for a frequency above all).
void fillFrequencyBandCombo(QComboBox *combo, Pxa::Din::BandType bandType, double frequency);

// Range from the item's description, then the item's value.
void initSpinBoxFromItem(const Pxa::TreeItem *item, QDoubleSpinBox *spinBox);

// Shows a wait cursor until the request ends; a failure is reported in a
// critical box over the dialog ("Error <title>"); either end closes the dialog.
// The caller starts the request after this call.
void connectRequestToDialog(QWidget *dialog, Pxa::AbstractRequest *request, const Pxa::Device *device,
                            const QString &titleText, const QString &actionText);
