#pragma once

#include "pxa/link/linktiming.h"

// Installs a timing profile for as long as it lives and puts the one it found
// back when it goes, also when the test that made it fails half-way. Tests
// shrink the profile with it instead of sleeping through real time-outs:
//   const LinkTimingGuard timing(Pxa::LinkTiming::shrunk(10));
class LinkTimingGuard
{
public:
    explicit LinkTimingGuard(const Pxa::LinkTiming &timing) : m_previous(Pxa::LinkTiming::current())
    {
        Pxa::LinkTiming::setCurrent(timing);
    }
    ~LinkTimingGuard() { Pxa::LinkTiming::setCurrent(m_previous); }

    LinkTimingGuard(const LinkTimingGuard &) = delete;
    LinkTimingGuard &operator=(const LinkTimingGuard &) = delete;

private:
    Pxa::LinkTiming m_previous;
};
