#pragma once

#include <QString>

class QWidget;

namespace Pxl {
class MeasurementListModel;
}

// Brings one measurement file into a designer project's measurement list.
// Asks for the file (starting at the last file imported, setting
// "measurementPath"), reads it by its suffix, ignoring case, as SPK (.spk),
// MLSSA (.frq), CLIO (.mls), CLIO Pocket (.crp) or otherwise as a text curve
// through its import dialog, stores it with the voltage 2.83 V and remembers
// the file. Returns the row of the new measurement in the list (of the last
// channel of a multi-channel SPK file), or -1 when the user cancelled or the
// import failed; a failure has been reported in a box on the parent.
int importMeasurementFiles(const QString &caption, Pxl::MeasurementListModel *list, QWidget *parent);
