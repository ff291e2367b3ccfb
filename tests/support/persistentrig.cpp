// The meta objects of the rig's persistent objects and models live here.
#include "support/persistentrig.h"
