#pragma once

#include <ctime>

#include <sys/resource.h>

// Seconds of CPU time the calling thread has used: on a loaded machine the
// wall clock also counts the time the thread waited for a core.
inline double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Seconds of CPU time all threads of the process have used: beside the wall
// clock, what the pool's threads used while the machine let them run.
inline double processSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Seconds the process's threads spent in the system on its behalf (page
// faults, the clearing of new memory, locks that wait): part of
// processSeconds().
inline double processSystemSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_stime.tv_usec);
}
