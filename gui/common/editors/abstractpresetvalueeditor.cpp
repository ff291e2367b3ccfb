/*
 * Gives editors that need no limits a setRange that ignores its arguments.
 */
#include "common/editors/abstractpresetvalueeditor.h"

AbstractPresetValueEditor::AbstractPresetValueEditor(QWidget *parent) : QWidget(parent) {}

void AbstractPresetValueEditor::setRange(double, double) {}
