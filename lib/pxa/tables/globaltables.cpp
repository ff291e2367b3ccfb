/*
 * Serves constant lookup tables: name patterns, input names, step sizes and column lists. Each is
 * built on the first call of its function and returned by reference, so it can be used while other
 * static objects are being set up, and the caller must not modify it. stepForValue() is the one
 * function that computes something; it reads tables shaped like the two step tables.
 */
#include "pxa/tables/globaltables.h"

#include "pxa/tree/tiba.h"

#include <limits>

namespace Pxa {

const QStringList &filterValueTags()
{
    static const QStringList t{"characteristic", "filtertype", "frequency", "order", "active"};
    return t;
}

const TIAddr &inputTypePattern()
{
    // first() needs a non-empty list, so the text has to remain a pattern that the parser accepts.
    static const TIAddr t = parseAddressPatterns(QStringLiteral("/device/input[*]/inputtype")).first();
    return t;
}

const QRegularExpression &latin1NamePattern()
{
    // One visible character, or two with up to 20 printable ones between them: 1 to 22 characters
    // with no space at either end. The expression has no anchors, so a test of a whole name must
    // add them or ask for an exact match; otherwise a part of a longer text matches.
    static const QRegularExpression p(
        QStringLiteral("[[:graph:]\\xc0-\\xff](?:[[:print:]\\xc0-\\xff]{0,20}[[:graph:]\\xc0-\\xff])?"));
    return p;
}

const QRegularExpression &asciiNamePattern()
{
    // Same shape and length as the pattern above, without the range \xc0 to \xff.
    static const QRegularExpression p(QStringLiteral("[[:graph:]](?:[[:print:]]{0,20}[[:graph:]])?"));
    return p;
}

const QRegularExpression &asciiLongNamePattern()
{
    // The middle part may have 29 characters here, which allows names of up to 31.
    static const QRegularExpression p(QStringLiteral("[[:graph:]](?:[[:print:]]{0,29}[[:graph:]])?"));
    return p;
}

const QRegularExpression &asciiNoStarNamePattern()
{
    // The ranges leave out \x2a, the asterisk. The space, \x20, is in the middle range alone, so
    // it cannot start or end a name.
    static const QRegularExpression p(
        QStringLiteral("[\\x21-\\x29\\x2b-\\x7e](?:[\\x20-\\x29\\x2b-\\x7e]{0,20}[\\x21-\\x29\\x2b-\\x7e])?"));
    return p;
}

const QMap<int, QString> &userInputNames()
{
    // The numbers are not grouped by kind: Analog has 3 to 6 and also 20 to 22. Look entries up by
    // key, and do not derive the kind from a range.
    static const QMap<int, QString> t{
        {0, "Device Setting 1"}, {1, "Device Setting 2"}, {2, "Device Setting 1+2"}, {3, "Analog 1"},
        {4, "Analog 2"},         {5, "Analog 1+2"},       {6, "Analog DRC"},         {7, "AES 1"},
        {8, "AES 2"},            {9, "AES 1+2"},          {10, "Dante 1"},           {11, "Dante 2"},
        {12, "Dante 3"},         {13, "Dante 4"},         {14, "Dante 1+2"},         {15, "Dante 3+4"},
        {16, "Off"},             {17, "Device Setting 3"}, {18, "Device Setting 4"}, {19, "Device Setting 3+4"},
        {20, "Analog 3"},        {21, "Analog 4"},        {22, "Analog 3+4"},        {23, "AES 3"},
        {24, "AES 4"},           {25, "AES 3+4"},
    };
    return t;
}

const QVector<int> &deviceSettingInputs()
{
    // The keys of userInputNames() whose names begin with "Device Setting"; a new one there has to
    // be added here as well.
    static const QVector<int> t{0, 1, 2, 17, 18, 19};
    return t;
}

const QVector<QPair<double, double>> &frequencyStepTable()
{
    // Each row holds an exclusive upper limit and the step for values below it. Limits must rise,
    // because stepForValue() takes the first row that fits; the last row catches all larger finite
    // values.
    static const QVector<QPair<double, double>> t{
        {100, 5},   {200, 10},   {500, 20},   {1000, 50},
        {2000, 100}, {5000, 200}, {10000, 500}, {std::numeric_limits<double>::max(), 1000},
    };
    return t;
}

const QVector<QPair<double, double>> &scalarStepTable()
{
    static const QVector<QPair<double, double>> t{
        {1, 0.05}, {2, 0.1}, {5, 0.2},   {10, 0.5},  {20, 1},
        {50, 2},   {100, 5}, {200, 10}, {500, 20}, {std::numeric_limits<double>::max(), 50},
    };
    return t;
}

// A value equal to a limit belongs to the next row: with frequencyStepTable(), 99 gives 5 and 100
// gives 10. Negative values fall into the first row whatever their size, so -30 gives 0.05 with
// scalarStepTable().
double stepForValue(const QVector<QPair<double, double>> &table, double value)
{
    for (const auto &row : table) {
        if (row.first > value)
            return row.second;
    }
    // Reached when no limit is above the value, as with infinity or NaN. An empty table gives 0,
    // which a caller must not divide by.
    return table.isEmpty() ? 0.0 : table.last().second;
}

const QMap<QString, ScenarioColumnList> &scenarioColumnLists()
{
    // Each entry pairs a list of columns with further columns filed under a number. QMap sorts by
    // key, so iteration does not follow the order written here: "device_loudspeaker_system" comes
    // before "dsp".
    static const QMap<QString, ScenarioColumnList> t{
        {"auto_eq",
         {{"id", "name", "listener_object_id", "low_cut_off_filter_char", "low_cut_off_freq", "low_cut_off_order",
           "high_cut_off_filter_char", "high_cut_off_freq", "high_cut_off_order", "slope_db_octave",
           "log_smooth_bw_oct_fraction", "max_boost_db"},
          {{2, {"colour"}}}}},
        {"device", {{"id", "category", "name", "dsp_id"}, {}}},
        {"dsp",
         {{"id", "device_type_id", "active_preset_id", "unique_id"},
          {{1, {"model_id", "vendor_id", "user_preset"}},
           {3, {"master_gain", "user_input"}},
           {6, {"filter_state"}},
           {11, {"local_preset_id"}}}}},
        {"listener_object",
         {{"id", "object_type", "name", "pos_x", "pos_y", "pos_z", "dir_phi", "colour"}, {{7, {"is_computed"}}}}},
        {"listener_object_geometry", {{"pos_x", "pos_y", "pos_z"}, {}}},
        {"device_loudspeaker_system",
         {{"device_id", "system_type", "pos_x", "pos_y", "pos_z", "dir_phi", "gain", "is_manual_pinpoint", "pinpoint",
           "cluster_setup"},
          {{0, {"is_mute"}}, {4, {"auto_eq_id"}}, {8, {"is_solo"}}}}},
        {"preset", {{"id", "name", "xml"}, {{11, {"device_spec_id"}}}}},
    };
    return t;
}

const QStringList &filterCharacteristicNames()
{
    static const QStringList t{"critical", "bessel", "butterworth", "linkwitz-riley"};
    return t;
}

} // namespace Pxa
