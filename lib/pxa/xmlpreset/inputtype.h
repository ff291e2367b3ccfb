#pragma once

#include <QDebug>

namespace Pxa {

// Input types, in the order of the "inputtype" value list of the configurations.
enum Inputtype {
    User1, User2, UserSum, Analog1, Analog2, AnalogSum, AnalogDrc, Aes1, Aes2, AesSum,
    Ultimo1, Ultimo2, Ultimo3, Ultimo4, UltimoSum12, UltimoSum34, Off, User3, User4,
    UserSum34, Analog3, Analog4, AnalogSum34, Aes3, Aes4, AesSum34
};

// Prints "E::Inputtype(<name>)"; throws std::out_of_range for a value above 25.
QDebug operator<<(QDebug debug, Inputtype type);

} // namespace Pxa
