#include "pxa/xmlpreset/inputtype.h"

#include <array>

namespace Pxa {

QDebug operator<<(QDebug debug, Inputtype type)
{
    static const std::array<const char *, 26> names = {
        "User1",   "User2",       "UserSum",     "Analog1", "Analog2", "AnalogSum", "AnalogDrc",
        "Aes1",    "Aes2",        "AesSum",      "Ultimo1", "Ultimo2", "Ultimo3",   "Ultimo4",
        "UltimoSum12", "UltimoSum34", "Off",     "User3",   "User4",   "UserSum34", "Analog3",
        "Analog4", "AnalogSum34", "Aes3",        "Aes4",    "AesSum34"};
    if (static_cast<unsigned>(type) >= names.size())
        throw std::out_of_range("invalid array<T, N> subscript");
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "E::Inputtype(" << names[static_cast<unsigned>(type)] << ")";
    return debug;
}

} // namespace Pxa
