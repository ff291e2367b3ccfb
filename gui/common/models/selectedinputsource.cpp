/*
 * Holds only the interface's destructor; the selection itself is left to the implementing class.
 */
#include "common/models/selectedinputsource.h"

SelectedInputSource::~SelectedInputSource() = default;
