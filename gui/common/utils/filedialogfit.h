#pragma once

class QFileDialog;

namespace PxaGui {

// Lets the file dialog show its texts whole where it is drawn by Qt's own
// widgets (no native dialog): the places in its sidebar, the size, type and
// date of its files, its file types and the folder it looks in, as far as the
// screen has room. Applied when the dialog is first shown, and again for
// each folder it has read.
void fitFileDialogTexts(QFileDialog *dialog);

} // namespace PxaGui
