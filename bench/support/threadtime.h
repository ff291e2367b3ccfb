#pragma once

#include <ctime>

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
