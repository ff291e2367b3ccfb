#include "common/modules/abstractconwindowfactory.h"

AbstractConWindowFactory::~AbstractConWindowFactory() = default;
