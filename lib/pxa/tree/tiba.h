#pragma once

#include <QString>
#include <QVector>

#include "pxa/tree/tiaddr.h"

namespace Pxa {

// A list of address patterns (indexes may be -1, the wildcard), used to select
// groups of parameters.
class TIBA : public QVector<TIAddr>
{
public:
    using QVector<TIAddr>::QVector;
    TIBA() = default;
    TIBA(const QVector<TIAddr> &other) : QVector<TIAddr>(other) {}

    // Some pattern has exactly as many parts as the address and every part matches.
    bool matches(const TIAddr &address) const;
    // Some pattern has at least as many parts as the address and its first parts match them.
    bool covers(const TIAddr &address) const;
};

// Parses a comma-separated list of address patterns in which "[*]" is the wildcard index.
TIBA parseAddressPatterns(const QString &text);

// A list holding one pattern built like the TIAddr list constructor; AnyIndex sets
// the index of the last part so far to -1.
TIBA makeAddressPatternList(std::initializer_list<TIAddr::Element> parts);

} // namespace Pxa
