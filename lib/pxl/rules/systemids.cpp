#include "pxl/rules/systemids.h"

#include <QRegularExpression>
#include <QStringList>

#include "pxa/image/idcheck.h"

namespace Pxl {

namespace {

enum Result { Valid = 0, Incomplete = 1, Invalid = 2 };

// A product line id has the form line.name and is incomplete without the dot.
int productLineResult(const QString &text)
{
    return text.contains(QLatin1Char('.')) ? Valid : Incomplete;
}

// A preset id is a name, optionally followed by a version "v" and one or two digits.
int presetIdResult(const QString &text)
{
    static const QRegularExpression version(QStringLiteral("^v[0-9]{1,2}$"));
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() > 2)
        return Invalid;
    if (parts.size() == 1)
        return Valid;
    if (parts.at(1) == QLatin1String("v"))
        return Incomplete;
    return version.match(parts.at(1)).hasMatch() ? Valid : Invalid;
}

} // namespace

int validateSystemId(const QString &text, SystemIdKind kind)
{
    if (text.size() >= 16)
        return Invalid;
    if (kind == SystemIdKind::SpeakerComponentId && text.contains(QLatin1Char('.')))
        return Invalid;
    switch (Pxa::idCheck(text, QString())) {
    case 0:
        if (kind == SystemIdKind::ProductLineId)
            return productLineResult(text);
        if (kind == SystemIdKind::PresetId)
            return presetIdResult(text);
        return Valid;
    case 2: // empty
    case 5: // an empty section
        return Incomplete;
    case 6: // a first section of 10 or more characters
        return kind == SystemIdKind::ProductLineId || kind == SystemIdKind::PresetId ? Invalid : Valid;
    default: // too long, illegal characters, an overlong section
        return Invalid;
    }
}

} // namespace Pxl
