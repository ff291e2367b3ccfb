/*
 * Maps device type ids to preset types, and from these and a few single ids to the other traits of
 * a type. Most rules for the 6500 group go through presetTypeIdForDeviceType(), so a change to its
 * ranges also moves the family test, the user preset kind and the choice of name pattern. Names
 * come from a table shared by the whole process, which stays empty until loadDeviceTypeNames() has
 * filled it.
 */
#include "pxl/core/devicetypes.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtDebug>

#include "pxl/core/logcategories.h"

namespace Pxl {

namespace {

const char *const kNamesResource = ":/devicetypes/device_type_names.json";

// A static inside the function is built on the first call, so the table is usable even during the
// initialisation of other static objects.
QHash<int, QString> &nameTable()
{
    static QHash<int, QString> table;
    return table;
}

// 134 is left out because it has preset type 2000. 154 is included, so callers that treat it
// differently must test for it themselves.
bool isZorPresetRange(int dti)
{
    return dti == 65 || (dti >= 128 && dti <= 133) || (dti >= 135 && dti <= 157);
}

bool isRqType(int dti)
{
    return dti == 257 || dti == 1025;
}

// Pattern texts handed to the regular-expression engine; \xNN is its escape
// for the code point U+00NN.
const QString kLatinName22 =
    QStringLiteral("[[:graph:]\\xc0-\\xff](?:[[:print:]\\xc0-\\xff]{0,20}[[:graph:]\\xc0-\\xff])?");
// Both classes leave out 0x2a, the asterisk, and the outer ones also the space. One character, up
// to 20 in the middle and a last one make 22 at most. The pattern has no anchors, so a plain
// search would also find a match inside a longer string.
const QString kDaName22 =
    QStringLiteral("[\\x21-\\x29\\x2b-\\x7e](?:[\\x20-\\x29\\x2b-\\x7e]{0,20}[\\x21-\\x29\\x2b-\\x7e])?");
const QString kAsciiName22 = QStringLiteral("[[:graph:]](?:[[:print:]]{0,20}[[:graph:]])?");
const QString kAsciiName31 = QStringLiteral("[[:graph:]](?:[[:print:]]{0,29}[[:graph:]])?");
const QString kLatinName31 =
    QStringLiteral("[[:graph:]\\xc0-\\xff](?:[[:print:]\\xc0-\\xff]{0,29}[[:graph:]\\xc0-\\xff])?");

// The device-name patterns exist from program start; the 31-character Latin-1
// pattern is built on first use.
const QRegularExpression latinName22Regex(kLatinName22);
// These objects must stay below the pattern strings, since objects at namespace scope are
// initialised in their order within the file.
const QRegularExpression daName22Regex(kDaName22);
const QRegularExpression asciiName22Regex(kAsciiName22);
const QRegularExpression asciiName31Regex(kAsciiName31);

} // namespace

int presetTypeIdForDeviceType(int dti)
{
    if (dti == 64)
        return 6401;
    if (isZorPresetRange(dti))
        return 6500;
    if (dti == 134)
        return 2000;
    if (dti == 176)
        return 4000;
    if (isRqType(dti))
        return 251;
    if (dti == 273)
        return 252;
    return 0;
}

// Unlike the function above, this one has no result for unknown types: 64, 65 and 134 end in 6501
// just as an unknown id does.
int globalPresetTypeIdForDeviceType(int dti)
{
    if (dti == 176)
        return 4001;
    if (isRqType(dti))
        return 251;
    if (dti == 273)
        return 252;
    return 6501;
}

// Two ids without a preset type both give 0 and therefore count as one family.
bool isSamePresetFamily(int a, int b)
{
    return presetTypeIdForDeviceType(a) == presetTypeIdForDeviceType(b);
}

// Narrower than isZorFamilyType(), which also holds for 65 and 154.
bool isZorAmpType(int dti)
{
    return dti >= 128 && dti <= 157 && dti != 134 && dti != 154;
}

bool isZorFamilyType(int dti)
{
    if (dti == 154)
        return true;
    if (isRqType(dti) || dti == 273)
        return false;
    return presetTypeIdForDeviceType(dti) == 6500;
}

// 3 is the remainder: 64, 134 and every id without a preset type.
int userPresetKindForType(int dti)
{
    if (isRqType(dti) || dti == 273)
        return 0;
    if (dti == 176)
        return 2;
    if (presetTypeIdForDeviceType(dti) == 6500)
        return 1;
    return 3;
}

bool isLoudspeakerSystemDspType(int dti)
{
    return isRqType(dti) || dti == 273;
}

int firTapsForDeviceType(int dti)
{
    return (isRqType(dti) || dti == 273) ? 1024 : 0;
}

double filterStackOffsetForDeviceType(int dti)
{
    return (isRqType(dti) || dti == 273) ? -1.04e-05 : 0.0;
}

QString deviceTypeName(int dti)
{
    return nameTable().value(dti);
}

QString stringTableText(int dti)
{
    return deviceTypeName(dti);
}

void loadDeviceTypeNames()
{
    QHash<int, QString> &table = nameTable();
    // An empty table means not loaded yet, so after a failed read the next call tries again.
    if (!table.isEmpty())
        return;
    QFile file(QString::fromLatin1(kNamesResource));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcRegistry) << "Device type names not available:" << file.errorString();
        return;
    }
    table = readDeviceTypeNames(file.readAll());
}

QHash<int, QString> readDeviceTypeNames(const QByteArray &json)
{
    QHash<int, QString> table;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcRegistry) << "Device type names not available:" << error.errorString();
        return table;
    }
    // A document that parses but holds an array gives an empty object here, hence no names and no
    // warning.
    const QJsonObject names = document.object();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        bool ok = false;
        const int dti = it.key().toInt(&ok);
        // Entries with a key that is not an integer or a value that is not a string are skipped
        // without a message.
        if (ok && it.value().isString())
            table.insert(dti, it.value().toString());
    }
    return table;
}

const QRegularExpression &deviceNameRegex(int dti)
{
    if (dti == 176)
        return daName22Regex;
    // 154 shares preset type 6500 but takes the Latin-1 pattern, so it has to be excluded before
    // the group test.
    if (dti != 154 && presetTypeIdForDeviceType(dti) == 6500)
        return asciiName22Regex;
    return latinName22Regex;
}

const QRegularExpression &nameRegexForDeviceType(int dti)
{
    if (dti == 176)
        return asciiName31Regex;
    static const QRegularExpression latinName31Regex(kLatinName31);
    return latinName31Regex;
}

} // namespace Pxl
