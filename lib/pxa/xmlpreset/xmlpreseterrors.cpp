#include "pxa/xmlpreset/xmlpreseterrors.h"

namespace Pxa {

PresetSaveFailed::PresetSaveFailed(const QString &fileName)
    : Exception(QStringLiteral("Failed to save preset \"%1\".").arg(fileName))
{
}

} // namespace Pxa