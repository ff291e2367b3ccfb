#pragma once

// Crossover presets from outside that their description refuses: one value
// of a preset written by the program changed as a file's maker could change
// it, with the refusal that names it. Every door through which a preset
// enters from outside is tried with each of them.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace HalcyraTest {

struct OutsidePresetFault
{
    const char *name;
    // The element whose first occurrence gets the text.
    QByteArray tag;
    QByteArray text;
    // What the refusal names: the value's address and why.
    QString refusal;
};

// The XML with the text of the first element of the tag replaced.
inline QByteArray withElementText(const QByteArray &xml, const QByteArray &tag, const QByteArray &text)
{
    const QByteArray open = '<' + tag + '>';
    const QByteArray empty = '<' + tag + "/>";
    const int start = xml.indexOf(open);
    const int emptyAt = xml.indexOf(empty);
    if (emptyAt >= 0 && (start < 0 || emptyAt < start)) {
        QByteArray changed = xml;
        changed.replace(emptyAt, empty.size(), open + text + "</" + tag + '>');
        return changed;
    }
    if (start < 0)
        return xml;
    const int from = start + open.size();
    const int end = xml.indexOf("</" + tag + '>', from);
    if (end < 0)
        return xml;
    QByteArray changed = xml;
    changed.replace(from, end - from, text);
    return changed;
}

inline QVector<OutsidePresetFault> outsidePresetFaults()
{
    const QString threshold = QStringLiteral("/device/output[0]/band-peaklimiter[0]/powerthreshold[0]: ");
    const QString gain = QStringLiteral("/device/output[0]/gain[0]: ");
    const QString taps = QStringLiteral("/device/output[0]/fir[0]: ");
    return {
        {"threshold 1e9", "powerthreshold", "1e9", threshold + QStringLiteral("1e+09 is outside 1 to 65000")},
        {"threshold below", "powerthreshold", "0.5", threshold + QStringLiteral("0.5 is outside 1 to 65000")},
        {"gain nan", "gain", "nan", gain + QStringLiteral("nan is outside -80 to 20")},
        {"gain inf", "gain", "-inf", gain + QStringLiteral("-inf is outside -80 to 20")},
        {"gain a word", "gain", "loud", gain + QStringLiteral("\"loud\" is not a number")},
        {"gain decimal comma", "gain", "5,5", gain + QStringLiteral("\"5,5\" is not a number")},
        {"name too long", "preset-display-name", QByteArray(5000, 'n'),
         QStringLiteral("/device/speaker-meta[0]/preset-display-name[0]: a text of 5000 characters is longer than "
                        "23")},
        {"fir tap nan", "fir", "0.5 nan 0.25", taps + QStringLiteral("value 1 (nan) is outside -1000 to 1000")},
        {"fir tap 1e30", "fir", "0.5 -1e30", taps + QStringLiteral("value 1 (-1e+30) is outside -1000 to 1000")},
    };
}

} // namespace HalcyraTest
