#pragma once

#include <QPointer>

namespace Pxl {
namespace Cus {

class DeviceSyncer;

// Keeps one value listener registered with a controller for as long as the
// handle (or a copy of it) lives, so that the controller keeps its values
// loaded. A handle whose controller is gone does nothing.
class ValueListenerHandle
{
public:
    ValueListenerHandle() = default;
    explicit ValueListenerHandle(DeviceSyncer *syncer);
    ValueListenerHandle(const ValueListenerHandle &other);
    ValueListenerHandle(ValueListenerHandle &&other) noexcept;
    ValueListenerHandle &operator=(const ValueListenerHandle &other);
    ValueListenerHandle &operator=(ValueListenerHandle &&other) noexcept;
    ~ValueListenerHandle();

    // The controller, or null once it is gone.
    DeviceSyncer *syncer() const;
    // The controller as it was given, also after it is gone (only to compare).
    const DeviceSyncer *plain() const { return m_plain; }

private:
    void release();

    QPointer<DeviceSyncer> m_guard;
    DeviceSyncer *m_plain = nullptr;
};

} // namespace Cus
} // namespace Pxl
