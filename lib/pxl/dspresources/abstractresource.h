#pragma once

namespace Pxa {
class DPreset;
}

namespace Pxl {

class PresetResourceUsage;

// One DSP budget of a preset: what the preset needs of it and what the
// device offers. A resource belongs to the usage it reads the preset from.
class AbstractResource
{
public:
    explicit AbstractResource(const PresetResourceUsage *usage) : m_usage(usage) {}
    AbstractResource(const AbstractResource &) = delete;
    AbstractResource &operator=(const AbstractResource &) = delete;

    virtual int required() const = 0;
    virtual int available() const = 0;
    virtual ~AbstractResource() = default;

protected:
    const PresetResourceUsage *usage() const { return m_usage; }
    const Pxa::DPreset &preset() const;

private:
    const PresetResourceUsage *m_usage;
};

} // namespace Pxl
