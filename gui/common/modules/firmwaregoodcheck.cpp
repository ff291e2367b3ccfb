/*
 * Holds only the interface's destructor; the check is left to the implementing class.
 */
#include "common/modules/firmwaregoodcheck.h"

FirmwareGoodCheck::~FirmwareGoodCheck() = default;
