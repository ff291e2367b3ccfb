/*
 * Holds the expected side of a comparison as constant tables; a test sets them against what the
 * description reader makes of each .fax file. The family texts state parent and child rules in a
 * small line notation, the files table ties each text to a file name, item counts and preset type
 * ids, and the leaves table lists properties of single items. Leaf rows are joined to the rest by
 * file name and tag alone, so spelling matters. Counts are typed separately from the lists they
 * describe, and both have to be changed together.
 */
#pragma once

// What the shipped device configuration files must hold, typed from the
// tables that define them. Nothing here is derived from the files themselves.

#include <limits>

namespace FaxTables {

// Marks a range that is open at the bottom. lowest() is the most negative finite double, whereas
// min() would be the smallest positive one and would sit above zero.
constexpr double NoMin = std::numeric_limits<double>::lowest();
// Marks a range that is open at the top. The two ends are independent: the name row below pairs
// NoMin with a maximum of 22.
constexpr double NoMax = std::numeric_limits<double>::max();

// The 82 leaf items of the base file, in file order.
static const char *const baseTags[] = {
    "delay", "delay192", "fir-latency", "pre-fir-delay", "post-fir-delay", "samplerate",
    "eqtype", "filtertype", "characteristic", "name", "order", "max-order", "taps",
    "frequency", "crc-fir", "target-delay", "target-spl", "smoothing-oct-fraction", "gain",
    "aes-gain", "ultimo-gain", "fallback-threshold", "quality", "active", "is-special",
    "limiter-configurable", "iirs-configurable", "low-pass-only", "equalize-measurement",
    "ir-windowing", "window-parameter", "window-type", "use-optimizer",
    "ignoredbypowerlimiter", "mute", "solo", "bypass-delay", "bypass-eq", "phase-inversion",
    "powerthreshold", "lookahead", "maxw", "impedance", "measurement-id",
    "measurement-mic-distance", "auto-pre-delay", "fallback-to-analog", "fallback-to-aes",
    "algorithm-id", "algorithm-version", "is-eq-pre-fir", "release-rate", "attack-rate",
    "timeconstant", "hold-time", "spl-locked", "delay-locked", "frequency-locked",
    "order-locked", "characteristic-locked", "overlap-active", "overlap-ratio", "virtual",
    "inputtype", "stereo-link", "fir", "ripple", "maxv", "beam-blob", "filterset-id",
    "preset-id", "amp-id", "product-line-id", "speaker-component-id",
    "speaker-component-channel-id", "amp-channel", "speaker-channel-category", "op-mode",
    "vendor-id", "device-type-id", "model-id", "component-idx",
};

// Each line is a parent, a colon and a space, then children split by a comma and a space. A bare
// child must occur exactly once, so name means 1 to 1. The order of children is part of the
// expectation, because families() compares rule i with child spec i. A default tree takes the
// minimum of each range: one input, one output, no xover-lock, and two band-peaklimiter nodes in
// that output. The twelve lines match the families count of the dsp.fax row.
static const char *const dspFamilies = R"(
configuration: device
device: name, input (1 to 8), output (1 to 6), powerlimiter, hardwareoutput (1 to 6), measurement-mic-distance, gain, analog-gain, aes-gain, ultimo-gain, samplerate, stereo-link (0 to 7), auto-pre-delay, xover-type, fallback-to-analog, fallback-to-aes, spl-locked, delay-locked, xover-lock (0 to 5)
xover-lock: frequency-locked, order-locked, characteristic-locked, overlap-active, overlap-ratio, output-map (2 to 2)
input: eq (0 to 20), gain, delay, inputtype, mute, phase-inversion
output: fir, eq (0 to 20), filter (0 to 3), crossover-fir, band-peaklimiter (2 to 2), band-rmslimiter (2 to 2), pre-fir-delay, post-fir-delay, measurement-id, gain, delay, impedance, maxv, maxw, extgain, inputtype, active (0 to 1), mute, phase-inversion, ignoredbypowerlimiter, limiter-type, is-special, limiter-configurable, is-eq-pre-fir, iirs-configurable, virtual
hardwareoutput: output-map, phase-inversion
crossover-fir: active, low-pass-only, characteristic (2 to 2), order (2 to 2), frequency (2 to 2), target-delay, taps, smoothing-oct-fraction, equalize-measurement, target-spl, ir-windowing, window-parameter (2 to 2), window-type (2 to 2), use-optimizer, algorithm-id, eq (0 to 99)
eq: eqtype, frequency, gain, quality, active, is-special
filter: frequency, max-order, filtertype, characteristic, order, active, is-special
powerlimiter: timeconstant, powerthreshold, active, release-rate
band-rmslimiter: eq, timeconstant, release-rate, powerthreshold, active
band-peaklimiter: eq, attack-rate, release-rate, powerthreshold, active, lookahead
)";

// The line "input: no children" still counts as one of the ten families and demands an empty rule
// list. output-map is used by two parents, four times in device and twice in each xover-lock, so a
// default device carries four output-map nodes although it starts with a single output. auto-eq is
// a container of dsp1.fax without a line here, and families() therefore expects it to have no
// child rules.
static const char *const dsp1Families = R"(
configuration: device
device: name, input, output (1 to 4), measurement-mic-distance, samplerate, auto-pre-delay, xover-type, spl-locked, delay-locked, xover-lock (0 to 5), output-map (4 to 4)
xover-lock: frequency-locked, order-locked, characteristic-locked, overlap-active, overlap-ratio, output-map (2 to 2)
input: no children
output: fir, eq (0 to 20), filter (0 to 3), crossover-fir, peaklimiter, rmslimiter, measurement-id, delay, pre-fir-delay, post-fir-delay, impedance, maxw, extgain
crossover-fir: active, low-pass-only, characteristic (2 to 2), order (2 to 2), frequency (2 to 2), target-delay, taps, smoothing-oct-fraction, equalize-measurement, target-spl, ir-windowing, window-parameter (2 to 2), window-type (2 to 2), use-optimizer, algorithm-id, eq (0 to 10)
rmslimiter: timeconstant, powerthreshold
peaklimiter: powerthreshold
eq: eqtype, frequency, gain, quality, active
filter: frequency, filtertype, characteristic, order, active, is-special
)";

// Close to dspFamilies, with differences that are easy to miss. output must occur exactly six
// times, so a default tree has six, each with two band-peaklimiter and two band-rmslimiter nodes,
// 24 limiters in all. filter has ripple and no max-order, and crossover-fir stops at 10 eq
// children instead of 99. pre-fir-delay and post-fir-delay come after delay here but before
// measurement-id in dspFamilies, and that position is compared.
static const char *const dsp2Families = R"(
configuration: device
device: name, input (1 to 6), output (6 to 6), powerlimiter, measurement-mic-distance, analog-gain, aes-gain, ultimo-gain, samplerate, auto-pre-delay, xover-type, fallback-to-analog, fallback-to-aes, spl-locked, delay-locked, xover-lock (0 to 5)
xover-lock: frequency-locked, order-locked, characteristic-locked, overlap-active, overlap-ratio, output-map (2 to 2)
input: eq (0 to 20), gain, delay, inputtype, mute, phase-inversion
output: fir, eq (0 to 20), filter (0 to 3), crossover-fir, band-peaklimiter (2 to 2), band-rmslimiter (2 to 2), measurement-id, gain, delay, pre-fir-delay, post-fir-delay, impedance, maxv, maxw, extgain, inputtype, active (0 to 1), mute, phase-inversion, ignoredbypowerlimiter, limiter-type, virtual
crossover-fir: active, low-pass-only, characteristic (2 to 2), order (2 to 2), frequency (2 to 2), target-delay, taps, smoothing-oct-fraction, equalize-measurement, target-spl, ir-windowing, window-parameter (2 to 2), window-type (2 to 2), use-optimizer, algorithm-id, eq (0 to 10)
eq: eqtype, frequency, gain, quality, active, is-special
filter: frequency, ripple, filtertype, characteristic, order, active, is-special
powerlimiter: timeconstant, powerthreshold, active, release-rate
band-rmslimiter: eq, timeconstant, release-rate, powerthreshold, active
band-peaklimiter: eq, attack-rate, release-rate, powerthreshold, active, lookahead
)";

// A range of 0 to 1 marks an optional single child, which a default tree leaves out. active has no
// range here, unlike in dspFamilies, so a default output is
// output(post-fir-delay,gain,active,mute,phase-inversion). The device has no samplerate, so
// defaultTree() skips its samplerate check for this file.
static const char *const dspUserFamilies = R"(
configuration: device
device: name, input (1 to 4), output (1 to 6), stereo-link (0 to 3), base
input: eq (0 to 20), gain, delay, mute
output: eq (0 to 20), filter (0 to 3), peaklimiter (0 to 1), rmslimiter (0 to 1), post-fir-delay, gain, impedance (0 to 1), maxw (0 to 1), extgain (0 to 1), active, mute, phase-inversion
base: name, preset-idx
eq: eqtype, frequency, gain, quality, active
filter: frequency, filtertype, characteristic, order, active
rmslimiter: timeconstant, release-rate, powerthreshold, active
peaklimiter: powerthreshold, active
)";

// Since both eq ranges start at 0, the default tree comes down to
// configuration(device(name,input,output)). filter has a line although no parent lists it, because
// the item must carry these child rules all the same and counts toward the six families. The limit
// of 999 is compared as a number; no test builds that many outputs.
static const char *const virtualMatrixFamilies = R"(
configuration: device
device: name, input, output (1 to 999)
input: eq (0 to 20)
output: eq (0 to 20)
eq: eqtype, frequency, gain, quality, active
filter: frequency, filtertype, characteristic, order, active
)";

// eq (8 to 8) fixes the count, so the input and each output start with eight eq nodes, and
// xhardwareinput starts with two of its at most three. Similar parents differ in order: eq comes
// last in band-rmslimiter but fourth in band-peaklimiter. highpass belongs to rq.fax but no parent
// lists it, so apart from the item count it is covered by the leaves table alone.
static const char *const rqFamilies = R"(
configuration: device
device: name, samplerate, algorithm-id, output (1 to 500), input, xhardwareinput (2 to 3), powerlimiter, algorithm-version, beam-blob
input: attenuate, gain, delay, mute, phase-inversion, eq (8 to 8), fir, pilot-active, pilot-frequency, pilot-threshold
xhardwareinput: active, gain, rq-inputtype, aesspdifswitch, stereo-channel
output: name, delay, mute, eq (8 to 8), band-peaklimiter (2 to 2), band-rmslimiter (2 to 2), impedance, maxw, maxv, fir, extgain, ignoredbypowerlimiter
eq: eqtype, frequency, gain, quality, active
powerlimiter: timeconstant, powerthreshold, active, release-rate
band-rmslimiter: timeconstant, powerthreshold, active, release-rate, eq
band-peaklimiter: attack-rate, powerthreshold, active, eq, release-rate, lookahead
)";

// hardwareoutput (0 to 0) allows no such child, yet the rule itself must exist, and dropping it
// here would make the rule count of device wrong. Its own line stays for the same reason: the item
// carries a family whether or not a tree may hold it. The limiters have eq (0 to 4), so by default
// they hold no eq, whereas the bare eq in dspFamilies puts one in each.
static const char *const geskFamilies = R"(
configuration: device
device: name, input, output (1 to 500), powerlimiter, hardwareoutput (0 to 0), beam-blob, filterset-id, component-spec-mini, analog-gain, aes-gain, ultimo-gain, samplerate, algorithm-id, algorithm-version, fallback-to-analog, fallback-to-aes
input: fir, eq (8 to 8), gain, delay, inputtype, mute, phase-inversion
output: fir, eq (0 to 6), filter (0 to 3), band-peaklimiter (2 to 2), band-rmslimiter (2 to 2), gain, delay, impedance, maxv, maxw, extgain, inputtype, mute, phase-inversion, ignoredbypowerlimiter
hardwareoutput: output-map, phase-inversion
eq: eqtype, frequency, gain, quality, active, is-special
filter: frequency, max-order, filtertype, characteristic, order, active, is-special
powerlimiter: timeconstant, powerthreshold, active, release-rate
band-rmslimiter: eq (0 to 4), timeconstant, release-rate, powerthreshold, active
band-peaklimiter: eq (0 to 4), powerthreshold, active
component-spec-mini: vendor-id, device-type-id, model-id (1 to 32), component-idx
)";

// speaker-meta demands exactly two nominal-band children, and each output one
// speaker-channel-meta. band-peaklimiter ends with hold-time, which the other tables do not list.
// analog-gain is an item of dsp_amp_xover.fax but a child of no line here, so no default tree
// shows it and only its leaf row checks its properties.
static const char *const dspAmpXoverFamilies = R"(
configuration: device
device: name, speaker-meta, input, output (1 to 6), measurement-mic-distance, samplerate, auto-pre-delay, xover-type, spl-locked, delay-locked, xover-lock (0 to 5)
xover-lock: frequency-locked, order-locked, characteristic-locked, overlap-active, overlap-ratio, output-map (2 to 2)
input: no children
output: fir, speaker-channel-meta, eq (0 to 20), filter (0 to 3), crossover-fir, band-peaklimiter (2 to 2), band-rmslimiter (2 to 2), fir-latency, pre-fir-delay, post-fir-delay, measurement-id, gain, delay, impedance, extgain, mute, phase-inversion, limiter-type, is-eq-pre-fir
speaker-meta: product-line-id, product-line-name, speaker-component-id, speaker-component-name, preset-id, preset-display-name, nominal-band (2 to 2), description
speaker-channel-meta: speaker-channel-category
crossover-fir: active, low-pass-only, characteristic (2 to 2), order (2 to 2), frequency (2 to 2), target-delay, taps, smoothing-oct-fraction, equalize-measurement, target-spl, ir-windowing, window-parameter (2 to 2), window-type (2 to 2), use-optimizer, algorithm-id, eq (0 to 10)
eq: eqtype, frequency, gain, quality, active, is-special
filter: frequency, filtertype, characteristic, order, active
band-rmslimiter: eq (0 to 4), timeconstant, release-rate, powerthreshold, active
band-peaklimiter: eq (0 to 4), attack-rate, release-rate, powerthreshold, active, lookahead, hold-time
)";

// input, output and amp all start at 0, so a default device holds just its seven bare children,
// from name to fallback-to-aes. The lines for input, output, speaker-preset-ref, amp and eq are
// thus compared as rules but never show up as default nodes. Having no inputs also means an empty
// routing matrix, the case that the output count condition in defaultTree() covers.
static const char *const dspAmpGlobalFamilies = R"(
configuration: device
device: name, input (0 to 4), output (0 to 4), amp (0 to 4), analog-gain, aes-gain, ultimo-gain, samplerate, fallback-to-analog, fallback-to-aes
input: name, speaker-preset-ref, eq (0 to 24), colour, gain, delay192, inputtype, mute, solo, bypass-delay, bypass-eq, phase-inversion
output: input-ref, speaker-component-channel-id, amp-ref, amp-channel, mute, solo
speaker-preset-ref: product-line-id, speaker-component-id, preset-id
amp: amp-id, op-mode
eq: eqtype, frequency, gain, quality, active
)";

// One row per family file, found again by file name through fileExpect(). The two counts are
// redundant with the lists on purpose of comparison: a parent line lost from familyText shows up
// as a wrong number.
struct FileExpect
{
    // Key of the row: it is appended to the resource directory for loading and then serves as map
    // key and test row name. configName could not do this, because dsp.fax and dsp2.fax are both
    // called zor.
    const char *file;
    const char *configName;     // the "name" attribute of the document
    // Compared with the name of the item, not of the document. For dsp.fax these are "ZOR generic"
    // and "zor".
    const char *rootItemName;   // display name of the "configuration" item
    // Split at a comma plus a space, so the space matters: "6502,6504" would stay in one piece
    // that is not a number. Each id gets its own defaultTree() run.
    const char *ptis;           // preset type ids that use the file, comma-separated
    // Counts containers as well as leaves, and "configuration" too. For dsp.fax that is 1 + 11
    // containers + 5 leaf items = 17, so with the 82 base items its description must hold 99.
    int ownItems;               // item descriptions the file adds to the base
    // Equals the number of lines in familyText, including those that say "no children". It may be
    // lower than the number of void items: dsp1.fax has 11 of those but 10 families, since auto-eq
    // has no line.
    int families;               // parents that carry a family
    // Each tag must exist in the file and have the Void value type. The separator is the same as
    // in ptis. A container without a family, such as auto-eq, belongs here too.
    const char *containers;     // void tags besides "configuration", comma-separated
    // Points at one of the static texts above, so a row owns nothing. parseFamilies() reads the
    // text afresh on each use.
    const char *familyText;
};

// The order is that of loading and of the test rows. initTestCase() expects nine descriptions as a
// literal number, so a new row needs that figure raised. File names must be unique, or a later row
// would replace an earlier one in the description map and leave the count short. Together the rows
// name thirteen preset type ids: three for rq.fax, two each for virtual_matrix.fax and
// dsp_amp_global.fax, and one for each of the other six.
static const FileExpect files[] = {
    {"dsp.fax", "zor", "ZOR generic", "6500", 17, 12,
     "device, input, output, eq, filter, band-rmslimiter, band-peaklimiter, powerlimiter, "
     "crossover-fir, xover-lock, hardwareoutput",
     dspFamilies},
    {"dsp1.fax", "mv7", "MV7 FIR", "2000", 15, 10,
     "device, input, output, eq, filter, rmslimiter, peaklimiter, auto-eq, crossover-fir, "
     "xover-lock",
     dsp1Families},
    {"dsp2.fax", "zor", "NORB - preset format version 2", "6401", 16, 11,
     "device, input, output, eq, filter, band-rmslimiter, band-peaklimiter, powerlimiter, "
     "crossover-fir, xover-lock",
     dsp2Families},
    {"dsp_user.fax", "zor-user", "ZOR User Preset", "6501", 11, 9,
     "device, input, output, eq, filter, rmslimiter, peaklimiter, base", dspUserFamilies},
    {"virtual_matrix.fax", "virtual-matrix", "System Virtual Matrix", "6502, 6504", 6, 6,
     "device, input, output, eq, filter", virtualMatrixFamilies},
    {"rq.fax", "rq", "RQ-Config", "250, 251, 360", 18, 9,
     "device, input, output, eq, band-rmslimiter, band-peaklimiter, powerlimiter, "
     "xhardwareinput",
     rqFamilies},
    {"gesk.fax", "rq-core", "RQ-Core Preset", "252", 14, 11,
     "device, input, output, eq, filter, band-rmslimiter, band-peaklimiter, powerlimiter, "
     "hardwareoutput, component-spec-mini",
     geskFamilies},
    {"dsp_amp_xover.fax", "dsp-amp-xover", "Speaker Crossover", "4000", 22, 12,
     "device, input, output, eq, filter, band-rmslimiter, band-peaklimiter, crossover-fir, "
     "xover-lock, speaker-meta, speaker-channel-meta",
     dspAmpXoverFamilies},
    {"dsp_amp_global.fax", "dsp-amp-global", "DSP Amp Global", "4001, 4003", 12, 7,
     "device, input, output, eq, speaker-preset-ref, amp", dspAmpGlobalFamilies},
};

// One leaf item as the tables give it. defaultText is null where no default is
// given; values are separated by "|"; alts map an alternative text to an index
// as "text=index|...".
struct LeafExpect
{
    // "system_base.fax" selects the base description that was read on its own. Another name
    // selects a family description, through which base items can be reached as well, as the
    // virtual_matrix.fax rows do.
    const char *file;
    // Lookup key within the file. One tag can have different limits in different files:
    // analog-gain runs from -100 to 20 in dsp.fax and from -80 to 50 in dsp2.fax.
    const char *tag;
    // Display text, which need not resemble the tag: rq-inputtype is shown as "InputType".
    const char *name;
    // Either "enum" or a name that QMetaType::type() can resolve. leafItem() maps "enum" to value
    // type -2 itself and fails on a type it has no branch for.
    const char *type;
    // Stated in the unit of the item, before the transform: -80 for gain is in dB, while its
    // binary form is 0.
    double min;
    // Minimum and maximum keep their signed order even where the factor is negative.
    // pilot-threshold runs from -50 to 0, which becomes 50 to 0 in binary form.
    double max;
    // For an enum this is the text of the entry, which the test turns into its index: "Bell" is
    // entry 4 of eqtype. For a listed int it is the value itself, such as 48000. Null is read as 0
    // for numbers and as false for bool, but an enum row must have a text.
    const char *defaultText;
    // Compared as text and not part of the arithmetic; delay192 names a fraction of a second here
    // and still has factor 1.
    const char *unit;
    // First step from value to binary form, binary = value * factor + offset. A frequency of 1000
    // Hz gives 1000 * 2 + 0 = 2000, so one binary step is half a hertz.
    double factor;
    // Added after the multiplication, so it counts binary steps and not units. For gain, -80 * 10
    // + 800 = 0 and 20 * 10 + 800 = 1000, which keeps the binary range from going below zero.
    double offset;
    // The order matters, because the position is the binary form of a listed int and the stored
    // value of an enum. In samplerate 44100 is 0, 48000 is 1 and 192000 is 5; an entry put in the
    // middle shifts those behind it.
    const char *values;
    // Extra input texts that are not entries of values. ir-windowing takes "false" as entry 0,
    // Off, and "true" as entry 1, Automatic.
    const char *alts;
};

// Rows are addressed by index, so they may be reordered, but a pair of file and tag should stay
// unique because it names the test row. Do not copy a row between files unchecked: output-map ends
// at 3 in dsp1.fax, at 5 in dsp.fax, and has no limits and default 0 in dsp2.fax. The own leaf
// items of each family file are all listed, which makes ownItems add up: dsp1.fax has 11 void
// items and 4 leaf rows, 15 in total.
static const LeafExpect leaves[] = {
    // Base file: a sample covering every value type, range form and transform.
    {"system_base.fax", "delay", "Delay", "int", 0, 65534, "0", "samples", 1, 0, "", ""},
    {"system_base.fax", "delay192", "Delay (192 kHz samples)", "int", 0, 1000000000, "0", "1 s / 192000", 1, 0, "", ""},
    {"system_base.fax", "fir-latency", "FIR Latency", "int", 0, 65535, "0", "samples", 1, 0, "", ""},
    {"system_base.fax", "samplerate", "Samplerate", "int", NoMin, NoMax, "48000", "", 1, 0,
     "44100|48000|88200|96000|176400|192000", ""},
    {"system_base.fax", "eqtype", "EQ-Type", "enum", NoMin, NoMax, "Bell", "", 1, 0,
     "Low Pass 6|Low Pass 12|High Pass 6|High Pass 12|Bell|Low Shelf 6|Low Shelf 12|"
     "High Shelf 6|High Shelf 12|Allpass 6|Allpass 12", ""},
    {"system_base.fax", "filtertype", "Filter-Type", "enum", NoMin, NoMax, "Low Pass", "", 1, 0, "Low Pass|High Pass", ""},
    {"system_base.fax", "characteristic", "Characteristic", "enum", NoMin, NoMax, "Bessel", "", 1, 0,
     "Critical|Bessel|Butterworth|Linkwitz-Riley", ""},
    {"system_base.fax", "name", "Name", "QString", NoMin, 22, "NoName", "", 1, 0, "", ""},
    {"system_base.fax", "order", "Order", "int", NoMin, NoMax, "2", "", 1, 0,
     "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16", ""},
    {"system_base.fax", "max-order", "Maximum Order", "int", NoMin, NoMax, "4", "", 1, 0, "2|4|6|8|10", ""},
    {"system_base.fax", "taps", "Taps", "int", NoMin, NoMax, "512", "", 1, 0, "", ""},
    {"system_base.fax", "frequency", "Frequency", "double", 20, 24000, "1000", "Hz", 2, 0, "", ""},
    {"system_base.fax", "crc-fir", "CRC16 checksum for FIR", "int", NoMin, NoMax, nullptr, "", 1, 0, "", ""},
    {"system_base.fax", "target-delay", "Target Delay", "double", 0, 1000, "5", "ms", 10, 0, "", ""},
    {"system_base.fax", "smoothing-oct-fraction", "Smoothing Octave Fraction", "int", 1, 12, "3", "", 1, 0, "", ""},
    {"system_base.fax", "gain", "Gain", "double", -80, 20, "0", "dB", 10, 800, "", ""},
    {"system_base.fax", "aes-gain", "AES Gain", "double", -120, 40, "0", "dBFS", 10, 1200, "", ""},
    {"system_base.fax", "ultimo-gain", "Dante Ultimo Gain", "double", -120, 40, "0", "dBFS", 10, 1200, "", ""},
    {"system_base.fax", "fallback-threshold", "Threshold for Input Select Fallback", "double", -1000, 1000, "-100", "dBFS", 10, 10000, "", ""},
    {"system_base.fax", "quality", "Quality", "double", 0.1, 1000, "0.7", "", 400, 0, "", ""},
    {"system_base.fax", "active", "Active", "bool", NoMin, NoMax, "false", "", 1, 0, "", ""},
    {"system_base.fax", "iirs-configurable", "IIRs Configurable Flag", "bool", NoMin, NoMax, "true", "", 1, 0, "", ""},
    {"system_base.fax", "ir-windowing", "Impulse Response Windowing", "enum", NoMin, NoMax, "Automatic", "", 1, 0,
     "Off|Automatic|Manual", "false=0|true=1"},
    {"system_base.fax", "window-parameter", "Window Parameter", "double", 0, 1, "0.5", "", 1000, 0, "", ""},
    {"system_base.fax", "window-type", "Window Slope Type", "enum", NoMin, NoMax, "Tukey", "", 1, 0, "Tukey|Planck", ""},
    {"system_base.fax", "powerthreshold", "Power Threshold", "double", 1, 65000, "1000", "W", 1, 0, "", ""},
    {"system_base.fax", "lookahead", "Look-Ahead", "bool", NoMin, NoMax, "true", "", 1, 0, "", ""},
    {"system_base.fax", "maxw", "maxW", "double", 0, 65500, "5000", "", 1, 0, "", ""},
    {"system_base.fax", "impedance", "Impedance", "double", 0, 655, "4", "Ohm", 100, 0, "", ""},
    {"system_base.fax", "measurement-mic-distance", "Measurement Microphone Distance", "double", 0, 100, "4", "m", 100, 0, "", ""},
    {"system_base.fax", "fallback-to-analog", "Use analog as fallback for AES+Ultimo", "bool", NoMin, NoMax, "false", "", 1, 0, "", ""},
    {"system_base.fax", "release-rate", "Release", "double", 0.01, 655, "20", "dB/s", 100, 0, "", ""},
    {"system_base.fax", "attack-rate", "Attack", "double", 0.01, 100000, "20", "dB/s", 1, 0, "", ""},
    {"system_base.fax", "timeconstant", "Time constant", "int", 1, 65000, "15", "s", 1, 0, "", ""},
    {"system_base.fax", "hold-time", "Hold Time", "double", 0, 255, "0", "ms", 1, 0, "", ""},
    {"system_base.fax", "overlap-ratio", "Overlap Compensation Distribution Ratio (LF-HF)", "double", 0, 1, "0.5", "", 100, 0, "", ""},
    {"system_base.fax", "inputtype", "Input Type", "enum", NoMin, NoMax, "User1", "", 1, 0,
     "User1|User2|UserSum|Analog1|Analog2|AnalogSum|AnalogDrc|Aes1|Aes2|AesSum|Ultimo1|Ultimo2|"
     "Ultimo3|Ultimo4|UltimoSum12|UltimoSum34|Off|User3|User4|UserSum34|Analog3|Analog4|"
     "AnalogSum34|Aes3|Aes4|AesSum34", ""},
    {"system_base.fax", "stereo-link", "Stereo Link", "bool", NoMin, NoMax, nullptr, "", 1, 0, "", ""},
    {"system_base.fax", "fir", "FIR Vector", "FloatVector", -1000, 1000, nullptr, "", 1, 0, "", ""},
    {"system_base.fax", "ripple", "Ripple", "double", 0.1, 3, "1", "dB", 10, 0, "", ""},
    {"system_base.fax", "maxv", "maxV", "double", 0, 200, "2.29", "V (RMS)", 100, 0, "", ""},
    {"system_base.fax", "beam-blob", "Beam Parameter Blob", "QString", NoMin, NoMax, nullptr, "", 1, 0, "", ""},
    {"system_base.fax", "filterset-id", "Filterset Id (ORV)", "QString", NoMin, 31, nullptr, "", 1, 0, "", ""},
    {"system_base.fax", "preset-id", "Preset Id (ORV)", "QString", NoMin, 15, nullptr, "", 1, 0, "", ""},
    {"system_base.fax", "speaker-component-channel-id", "Speaker Component Channel Id", "int", 0, 8, "0", "", 1, 0, "", ""},
    {"system_base.fax", "speaker-channel-category", "Speaker Channel Category", "enum", NoMin, NoMax, "FR", "", 1, 0,
     "undefined|INFRA|SUB|LF|LMF|MF|MHF|HF|FR|SIDE|REAR|MON", ""},
    {"system_base.fax", "op-mode", "Amplifier Operation Mode", "enum", NoMin, NoMax, "SE", "", 1, 0,
     "SE|BTL34|BTL12|BTL12_34", ""},
    {"system_base.fax", "vendor-id", "Vendor Id", "int", 0, 255, "255", "", 1, 0, "", ""},
    {"system_base.fax", "model-id", "Model Id", "int", 0, 65535, "65535", "", 1, 0, "", ""},
    {"system_base.fax", "component-idx", "Component (DSP) Index", "int", -1, 254, "-1", "", 1, 0, "", ""},

    // dsp.fax: every own leaf item.
    {"dsp.fax", "limiter-type", "Limiter Type", "enum", NoMin, NoMax, "Off", "", 1, 0, "Simple|2 Band|Custom|Off", ""},
    {"dsp.fax", "xover-type", "Crossover Type", "enum", NoMin, NoMax, "Off", "", 1, 0,
     "Off|FIR (no Speaker Compensation)|FIR (with Speaker Compensation)|IIR|Custom", ""},
    {"dsp.fax", "extgain", "Amplifier Gain", "double", 0, 650, "26", "dB", 10, 0, "", ""},
    {"dsp.fax", "output-map", "Output Map", "int", -1, 5, "-1", "", 1, 0, "", ""},
    {"dsp.fax", "analog-gain", "Analog Gain", "double", -100, 20, "0", "dB", 10, 1200, "", ""},

    // dsp1.fax
    {"dsp1.fax", "limiter-type", "Limiter Type", "enum", NoMin, NoMax, "Simple", "", 1, 0, "Simple|2 Band|Custom|Off", ""},
    {"dsp1.fax", "xover-type", "Crossover Type", "enum", NoMin, NoMax, "FIR (no Speaker Compensation)", "", 1, 0,
     "Off|FIR (no Speaker Compensation)|FIR (with Speaker Compensation)|IIR|Custom", ""},
    {"dsp1.fax", "output-map", "Output Map", "int", -1, 3, "-1", "", 1, 0, "", ""},
    {"dsp1.fax", "extgain", "Amplifier Gain", "double", 0, 650, "0", "dB", 10, 0, "", ""},

    // dsp2.fax
    {"dsp2.fax", "limiter-type", "Limiter Type", "enum", NoMin, NoMax, "Off", "", 1, 0, "Simple|2 Band|Custom|Off", ""},
    {"dsp2.fax", "xover-type", "Crossover Type", "enum", NoMin, NoMax, "Off", "", 1, 0,
     "Off|FIR (no Speaker Compensation)|FIR (with Speaker Compensation)|IIR|Custom", ""},
    {"dsp2.fax", "analog-gain", "Analog Gain", "double", -80, 50, "0", "dB", 10, 800, "", ""},
    {"dsp2.fax", "extgain", "Amplifier Gain", "double", 0, 650, "0", "dB", 10, 0, "", ""},
    {"dsp2.fax", "output-map", "Output Map", "int", NoMin, NoMax, "0", "", 1, 0, "", ""},

    // dsp_user.fax
    {"dsp_user.fax", "preset-idx", "Preset Index", "int", 0, 255, "0", "", 1, 0, "", ""},
    {"dsp_user.fax", "extgain", "Amplifier Gain", "double", 0, 650, "26", "dB", 10, 0, "", ""},

    // virtual_matrix.fax has no leaf items of its own; its EQ items come from the base.
    {"virtual_matrix.fax", "eqtype", "EQ-Type", "enum", NoMin, NoMax, "Bell", "", 1, 0,
     "Low Pass 6|Low Pass 12|High Pass 6|High Pass 12|Bell|Low Shelf 6|Low Shelf 12|"
     "High Shelf 6|High Shelf 12|Allpass 6|Allpass 12", ""},
    {"virtual_matrix.fax", "gain", "Gain", "double", -80, 20, "0", "dB", 10, 800, "", ""},

    // rq.fax
    {"rq.fax", "rq-inputtype", "InputType", "enum", NoMin, NoMax, "Analog", "", 1, 0, "Analog|AES/EBU|Dante", ""},
    {"rq.fax", "aesspdifswitch", "AesSpdifSwitch", "bool", NoMin, NoMax, "false", "", 1, 0, "", ""},
    {"rq.fax", "stereo-channel", "Stereo Channel", "enum", NoMin, NoMax, "Left", "", 1, 0, "Left|Right|Left + Right", ""},
    {"rq.fax", "pilot-frequency", "Pilot Tone Frequency", "double", 20, 24000, "19000", "Hz", 2, 0, "", ""},
    {"rq.fax", "pilot-threshold", "Pilot Threshold", "int", -50, 0, "-10", "dBFS", -1, 0, "", ""},
    {"rq.fax", "pilot-active", "Pilot Tone Active", "bool", NoMin, NoMax, "false", "", 1, 0, "", ""},
    {"rq.fax", "highpass", "Highpass", "bool", NoMin, NoMax, "false", "", 1, 0, "", ""},
    {"rq.fax", "attenuate", "Attenuate", "bool", NoMin, NoMax, "false", "", 1, 0, "", ""},
    {"rq.fax", "extgain", "Amplifier Gain", "double", 0, 650, "0", "dB", 10, 0, "", ""},

    // gesk.fax
    {"gesk.fax", "extgain", "Amplifier Gain", "double", 0, 650, "26", "dB", 10, 0, "", ""},
    {"gesk.fax", "output-map", "Output Map", "int", -1, 5, "-1", "", 1, 0, "", ""},
    {"gesk.fax", "analog-gain", "Analog Gain", "double", -100, 20, "0", "dB", 10, 1200, "", ""},

    // dsp_amp_xover.fax
    {"dsp_amp_xover.fax", "limiter-type", "Limiter Type", "enum", NoMin, NoMax, "Off", "", 1, 0, "Simple|2 Band|Custom|Off", ""},
    {"dsp_amp_xover.fax", "xover-type", "Crossover Type", "enum", NoMin, NoMax, "Off", "", 1, 0,
     "Off|FIR (no Speaker Compensation)|FIR (with Speaker Compensation)|IIR|Custom", ""},
    {"dsp_amp_xover.fax", "extgain", "Amplifier Gain", "double", 0, 650, "26", "dB", 10, 0, "", ""},
    {"dsp_amp_xover.fax", "analog-gain", "Analog Gain", "double", -100, 20, "0", "dB", 10, 1200, "", ""},
    {"dsp_amp_xover.fax", "nominal-band", "Nominal Band", "int", 20, 24000, "1000", "Hz", 1, 0, "", ""},
    {"dsp_amp_xover.fax", "product-line-name", "Product Line Name", "QString", NoMin, 23, "ProductLineName", "", 1, 0, "", ""},
    {"dsp_amp_xover.fax", "speaker-component-name", "Speaker Component Name", "QString", NoMin, 23, "SpeakerName", "", 1, 0, "", ""},
    {"dsp_amp_xover.fax", "preset-display-name", "Preset Display Name", "QString", NoMin, 23, "DisplayName", "", 1, 0, "", ""},
    {"dsp_amp_xover.fax", "description", "Description Text", "QString", NoMin, 280, "", "", 1, 0, "", ""},
    {"dsp_amp_xover.fax", "output-map", "Output Map", "int", -1, 5, "-1", "", 1, 0, "", ""},

    // dsp_amp_global.fax
    {"dsp_amp_global.fax", "colour", "Colour", "QColor", NoMin, NoMax, nullptr, "", 1, 0, "", ""},
    {"dsp_amp_global.fax", "input-ref", "Input Reference", "int", 0, 255, "255", "", 1, 0, "", ""},
    {"dsp_amp_global.fax", "amp-ref", "Power Amplifier Reference", "int", 0, 255, "0", "", 1, 0, "", ""},
    {"dsp_amp_global.fax", "extgain", "Amplifier Gain", "double", 0, 650, "26", "dB", 10, 0, "", ""},
    {"dsp_amp_global.fax", "analog-gain", "Analog Gain", "double", -100, 40, "0", "dB", 10, 1200, "", ""},
};

} // namespace FaxTables
