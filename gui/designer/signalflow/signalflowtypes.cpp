/*
 * Makes the diagram's component id and element state known to Qt's meta-type system, once per
 * process, and prints an id in readable form to debug output.
 */
#include "designer/signalflow/signalflowtypes.h"

namespace SignalFlow {

void registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<ComponentId>("SignalFlow::ComponentId");
        qRegisterMetaType<ElementState>("SignalFlow::ElementState");
        return true;
    }();
    Q_UNUSED(registered)
}

QDebug operator<<(QDebug debug, const ComponentId &id)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "ComponentId(" << id.type << ", " << id.index << ')';
    return debug;
}

} // namespace SignalFlow
