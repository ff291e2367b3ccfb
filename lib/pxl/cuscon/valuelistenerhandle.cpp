#include "pxl/cuscon/valuelistenerhandle.h"

#include <utility>

#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/devicesyncer.h"

namespace Pxl {
namespace Cus {

ValueListenerHandle::ValueListenerHandle(DeviceSyncer *syncer)
    : m_guard(syncer)
    , m_plain(syncer)
{
    if (m_guard)
        m_guard->addValueListener();
}

ValueListenerHandle::ValueListenerHandle(const ValueListenerHandle &other)
    : m_guard(other.m_guard)
    , m_plain(other.m_plain)
{
    if (m_guard)
        m_guard->addValueListener();
}

ValueListenerHandle::ValueListenerHandle(ValueListenerHandle &&other) noexcept
    : m_guard(other.m_guard)
    , m_plain(std::exchange(other.m_plain, nullptr))
{
    other.m_guard.clear();
}

ValueListenerHandle &ValueListenerHandle::operator=(const ValueListenerHandle &other)
{
    if (this != &other) {
        // Register the new listener first: the same controller never drops to no listener.
        if (other.m_guard)
            other.m_guard->addValueListener();
        release();
        m_guard = other.m_guard;
        m_plain = other.m_plain;
    }
    return *this;
}

ValueListenerHandle &ValueListenerHandle::operator=(ValueListenerHandle &&other) noexcept
{
    if (this != &other) {
        release();
        m_guard = other.m_guard;
        other.m_guard.clear();
        m_plain = std::exchange(other.m_plain, nullptr);
    }
    return *this;
}

ValueListenerHandle::~ValueListenerHandle()
{
    release();
}

void ValueListenerHandle::release()
{
    if (m_guard)
        m_guard->removeValueListener();
    m_guard.clear();
    m_plain = nullptr;
}

DeviceSyncer *ValueListenerHandle::syncer() const
{
    return m_guard.data();
}

} // namespace Cus
} // namespace Pxl
