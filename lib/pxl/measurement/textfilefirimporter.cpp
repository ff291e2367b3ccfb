#include "pxl/measurement/textfilefirimporter.h"

#include <QStringListModel>

#include <cmath>

#include "pxl/measurement/cappedtextfile.h"

namespace Pxl {

TextFileFirImporter::TextFileFirImporter(const QString &path, const Pxa::SpectrumGrid &grid, QObject *parent)
    : QObject(parent), m_lines(new QStringListModel(this)), m_grid(grid)
{
    QByteArray bytes;
    switch (readCappedTextFile(path, maxFileSize, bytes)) {
    case CappedRead::OpenFailed:
        m_status = FileOpenFailed;
        return;
    case CappedRead::ReadFailed:
        m_status = FileReadFailed;
        return;
    case CappedRead::Read:
        break;
    }
    m_text = QString::fromLatin1(bytes);
    m_status = parse();
    emit resultChanged();
}

TextFileFirImporter::~TextFileFirImporter() = default;

QString TextFileFirImporter::statusText() const
{
    switch (m_status) {
    case Init:
        return QStringLiteral("Not initialized!");
    case FileOpenFailed:
        return QStringLiteral("File open failed.");
    case FileReadFailed:
        return QStringLiteral("File read failed.");
    default:
        return QString();
    }
}

bool TextFileFirImporter::isFileRead() const
{
    return m_status != Init && m_status != FileOpenFailed && m_status != FileReadFailed;
}

bool TextFileFirImporter::isReadyForImport() const
{
    return m_status == ReadyForImport || m_status == ReadyForImportFixedUp;
}

void TextFileFirImporter::setLocale(const QLocale &locale)
{
    m_locale = locale;
    reparse();
}

void TextFileFirImporter::setSeparator(QChar separator)
{
    m_separator = separator;
    reparse();
}

void TextFileFirImporter::reparse()
{
    // A file that was never read has nothing to parse: its status stays.
    if (!isFileRead())
        return;
    m_status = parse();
    emit resultChanged();
}

TextFileFirImporter::Status TextFileFirImporter::parse()
{
    m_fir.reset();
    const QStringList parts = m_text.split(m_separator, Qt::SkipEmptyParts);
    m_lines->setStringList(parts);
    QVector<float> taps;
    for (const QString &part : parts) {
        const QString simplified = part.simplified();
        if (simplified.isEmpty())
            continue;
        bool ok = false;
        const float v = m_locale.toFloat(simplified, &ok);
        if (!ok || !std::isfinite(v))
            return NonNumericData;
        taps.append(v);
    }
    Status result = ReadyForImport;
    if (taps.size() % 2 != 0) {
        taps.append(0.0f);
        result = ReadyForImportFixedUp;
    }
    m_fir = Pxa::makeFirFilter(arma::fvec(taps.constData(), arma::uword(taps.size())), m_grid, true);
    return result;
}

} // namespace Pxl
