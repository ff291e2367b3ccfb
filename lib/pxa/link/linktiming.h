#pragma once

namespace Pxa {

// Every interval and time-out of the device link. The defaults are the values
// the devices are built for; tests install a shrunken profile so that resends
// and time-outs happen in milliseconds instead of seconds.
struct LinkTiming
{
    int commandTimeoutMs = 500;    // one send attempt of a version-1 command
    int blockTimeoutMs = 500;      // one attempt of a version-1 block transfer under way
    int v2AttemptTimeoutMs = 500;  // one attempt of a version-2 command when the device asks no wait
    int connectionTimeoutMs = 5000; // connection supervision of one peer
    int discoveryIntervalMs = 2000; // discovery poll of the IP exchanger
    int forcedTimeoutMs = 1;       // fails a command whose peer is not ready
    int waitUnitMs = 10;           // unit of the wait time a version-2 device asks for
    int pulsePeriodMs = 3000;      // keep-alive pulse of a device's connection mode
    int connectionModeTimeoutMs = 7000; // how long a device keeps connection mode without a pulse
    int monitoringPeriodMs = 100;  // monitoring stream period asked for while monitoring is demanded
    int liveBatchMs = 120;         // collects a burst of live edits into one batch
    int cusConCmdDelayMs = 140;    // collects custom-controller value changes into one round of commands
    int masterGainDelayMs = 100;   // collects a burst of master-gain changes into one device-data write
    int deviceInitRetryMs = 3000;  // a device whose device data could not be read is asked again after this
    int tftpStartTimeoutMs = 10000; // a version-1 device must begin its firmware fetch this long after the TFTP server started
    int cusConListRetryMs = 5000;  // a device whose custom-controller list timed out or was refused as busy is asked again after this

    // The profile in use; the defaults until setCurrent() changes it.
    static const LinkTiming &current();
    static void setCurrent(const LinkTiming &timing);
    static LinkTiming defaults() { return LinkTiming(); }

    // Every duration of the default profile divided by divisor (at least 1 ms);
    // the wait unit stays, it is part of the wire format.
    static LinkTiming shrunk(int divisor);
};

} // namespace Pxa
