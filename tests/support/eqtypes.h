#pragma once

#include <QStringList>

// The eleven EQ types of the base configuration, in the order of their binary
// values (4 is "Bell").
inline QStringList eqTypeNames()
{
    return {"Low Pass 6",  "Low Pass 12",  "High Pass 6", "High Pass 12", "Bell",      "Low Shelf 6",
            "Low Shelf 12", "High Shelf 6", "High Shelf 12", "Allpass 6", "Allpass 12"};
}
