/*
 * Parses a text of three number columns into a complex frequency response on an even grid, or
 * tells why it can't. readText() cuts the text into lines once; evaluate() runs after it and again
 * when a setter changes a setting, going from refreshLineCache() through the body rows to the
 * checks and the conversion. The first check that fails sets the status and ends the run. The
 * table model shares the split lines with the importer instead of copying them. Only a new
 * separator or locale makes the lines be split and converted anew.
 */
#include "pxl/measurement/textfilecurveimporter.h"

#include <algorithm>
#include <cmath>

#include "pxl/measurement/cappedtextfile.h"
#include "pxl/measurement/stringtablemodel.h"

namespace Pxl {

namespace {

enum class CurveSplitKind { SingleChar, Whitespace, Pattern };

// The common separators split without the regular-expression engine; what
// they give is what the expression would give with empty parts dropped.
CurveSplitKind curveSplitKindOf(const QRegularExpression &separator, QChar *single)
{
    const QString pattern = separator.pattern();
    if (pattern == QLatin1String("\\s+"))
        return CurveSplitKind::Whitespace;
    // An escaped character that is neither letter nor digit stands for itself, as in "\;". "\t" or
    // "\d" have a meaning of their own in an expression and go to the engine.
    if (pattern.size() == 2 && pattern.at(0) == QLatin1Char('\\') && !pattern.at(1).isLetterOrNumber()) {
        *single = pattern.at(1);
        return CurveSplitKind::SingleChar;
    }
    return CurveSplitKind::Pattern;
}

// Appends the parts of one line, empty parts dropped.
void splitCurveLine(const QString &line, CurveSplitKind kind, QChar single, const QRegularExpression &separator,
                    std::vector<QStringRef> &parts)
{
    const int size = line.size();
    switch (kind) {
    case CurveSplitKind::SingleChar: {
        int start = 0;
        // Runs one step past the last character so that the line's end closes the last part. In
        // "1;;2" the separators at 1 and 2 give "1" and an empty part, which is dropped, and the
        // end at 4 gives "2".
        for (int i = 0; i <= size; ++i) {
            if (i == size || line.at(i) == single) {
                if (i > start)
                    parts.push_back(QStringRef(&line, start, i - start));
                start = i + 1;
            }
        }
        return;
    }
    case CurveSplitKind::Whitespace: {
        int i = 0;
        while (i < size) {
            while (i < size && line.at(i).isSpace())
                ++i;
            const int start = i;
            while (i < size && !line.at(i).isSpace())
                ++i;
            if (i > start)
                parts.push_back(QStringRef(&line, start, i - start));
        }
        return;
    }
    case CurveSplitKind::Pattern:
        break;
    }
    // Without a usable expression the line stays one part, which evaluate() then refuses because
    // it wants three columns.
    if (!separator.isValid() || separator.pattern().isEmpty()) {
        if (size > 0)
            parts.push_back(QStringRef(&line));
        return;
    }
    for (const QStringRef &part : line.splitRef(separator, Qt::SkipEmptyParts))
        parts.push_back(part);
}

} // namespace

TextFileCurveImporter::TextFileCurveImporter(QObject *parent)
    : QObject(parent), m_model(new StringTableModel(this))
{
}

TextFileCurveImporter::TextFileCurveImporter(const QString &path, QObject *parent) : TextFileCurveImporter(parent)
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
    readText(bytes);
}

TextFileCurveImporter *TextFileCurveImporter::fromText(const QByteArray &latin1Text, QObject *parent)
{
    auto *importer = new TextFileCurveImporter(parent);
    QByteArray text = latin1Text;
    // Files are opened in text mode, which does this for them; text handed over directly needs it
    // here, or the last part of a line could keep a carriage return.
    text.replace("\r\n", "\n");
    importer->readText(text);
    return importer;
}

void TextFileCurveImporter::readText(const QByteArray &latin1Text)
{
    m_lines = QString::fromLatin1(latin1Text).split(QLatin1Char('\n'));
    // A text without any line feed counts as unreadable and is never evaluated.
    if (m_lines.size() < 2) {
        m_status = FileReadFailed;
        return;
    }
    evaluate();
}

QString TextFileCurveImporter::errorText() const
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

QString TextFileCurveImporter::statusText(Status status)
{
    switch (status) {
    case NonNumericData:
        return tr("Some values couldn't be identified as numbers");
    case ColumnsNotIdentified:
        return tr("Required columns are not identified");
    case TooFewSamples:
        return tr("Too few samples found");
    case NonLinearFrequencies:
        return tr("Non-linearly spaced frequency vector: unsupported");
    case WrongSampleCount:
        return tr("Number of samples needs to be 2^N+1");
    case SampleRateNotFound:
        return tr("Could not identify samplingrate");
    case ReadyForImport:
        return tr("Ready for import");
    default:
        return QString();
    }
}

QString TextFileCurveImporter::statusMessage() const
{
    const QString text = statusText(m_status);
    // The row number is added only for uneven frequencies; it counts from 1 within the table, so
    // header lines are not included.
    if (m_status != NonLinearFrequencies || m_irregularRow <= 0)
        return text;
    return tr("%1 (row %2)").arg(text).arg(m_irregularRow);
}

Pxa::FrequencyGrid TextFileCurveImporter::grid() const
{
    if (m_status == ReadyForImport)
        return m_result.grid;
    // A placeholder with a negative sample rate, so that callers can tell it from a grid that was
    // read.
    return Pxa::FrequencyGrid{-1.0, 8193u, -M_PI / 8192.0, 0.0};
}

// Takes the rate with the smallest relative deviation and accepts it below 5 %. For 47 that is 48,
// about 2.1 % off, while 44.1 is 6.6 % off; 60 is 25 % away from 48 and gives -1.
double TextFileCurveImporter::snapSampleRate(double kHz)
{
    static const double rates[] = {32.0, 44.1, 48.0, 88.2, 96.0, 192.0};
    double best = rates[0];
    double bestDeviation = std::abs(kHz - rates[0]) / rates[0];
    for (double rate : rates) {
        const double deviation = std::abs(kHz - rate) / rate;
        if (deviation < bestDeviation) {
            best = rate;
            bestDeviation = deviation;
        }
    }
    return bestDeviation < 0.05 ? best : -1.0;
}

void TextFileCurveImporter::setHeaderLines(int lines)
{
    m_headerLines = qMax(0, lines);
    if (!isFileRead())
        return;
    // The line cache stays valid: how a line splits and converts does not depend on where the
    // header ends.
    evaluate();
    emit headerChanged(m_lines.mid(0, m_headerLines).join(QLatin1Char('\n')));
    emit resultChanged();
}

void TextFileCurveImporter::setColumnMode(int mode)
{
    m_columnMode = mode;
    // The table's column titles follow the mode even when no file has been read.
    m_model->setColumnMode(mode);
    if (!isFileRead())
        return;
    evaluate();
    emit resultChanged();
}

void TextFileCurveImporter::setSeparator(const QRegularExpression &separator)
{
    m_separator = separator;
    // Both the split and the converted numbers depend on the separator, so they have to be made
    // again before the next evaluation.
    m_cacheValid = false;
    if (!isFileRead())
        return;
    evaluate();
    emit resultChanged();
}

void TextFileCurveImporter::setLocale(const QLocale &locale)
{
    m_locale = locale;
    m_cacheValid = false;
    if (!isFileRead())
        return;
    evaluate();
    emit resultChanged();
}

void TextFileCurveImporter::setIgnoreFooter(bool ignore)
{
    m_ignoreFooter = ignore;
    if (!isFileRead())
        return;
    evaluate();
    emit resultChanged();
}

void TextFileCurveImporter::refreshLineCache()
{
    if (m_cacheValid)
        return;
    QChar single;
    const CurveSplitKind kind = curveSplitKindOf(m_separator, &single);
    // A new table each time: the model may still show the one before.
    auto split = std::make_shared<SplitLines>();
    // The parts point into the strings of this list. Keeping the list in the same object lets a
    // model that still holds the table read them after the importer has moved on to a new one.
    split->lines = m_lines;
    split->parts.reserve(size_t(m_lines.size()) * 3);
    split->firstPart.reserve(size_t(m_lines.size()) + 1);
    m_lineNumbers.assign(size_t(m_lines.size()), LineNumbers{{0.0, 0.0, 0.0}, 0});
    for (int i = 0; i < split->lines.size(); ++i) {
        split->firstPart.push_back(int(split->parts.size()));
        splitCurveLine(split->lines.at(i), kind, single, m_separator, split->parts);
    }
    // The closing entry gives the last line an end, since partCount() subtracts neighbouring
    // entries.
    split->firstPart.push_back(int(split->parts.size()));
    for (int i = 0; i < split->lineCount(); ++i) {
        LineNumbers &numbers = m_lineNumbers[size_t(i)];
        const int count = split->partCount(i);
        for (int c = 0; c < 3; ++c) {
            bool ok = false;
            // Conversion stops at the first part that is missing or no number, so "1 2 x" leaves
            // converted at 2. Parts after the third are not looked at.
            numbers.values[c] = c < count ? m_locale.toDouble(split->part(i, c), &ok) : 0.0;
            if (!ok)
                break;
            numbers.converted = c + 1;
        }
    }
    m_split = std::move(split);
    m_cacheValid = true;
}

void TextFileCurveImporter::evaluate()
{
    // Cleared first, so that a run ending early leaves no values from the run before.
    m_result = Pxa::SampledResponse();
    m_irregularRow = 0;
    refreshLineCache();
    // A header longer than the text is cut to it: 20 header lines on 10 lines leave no body.
    const int firstBodyLine = qMin(m_headerLines, m_lines.size());
    const int bodyRows = m_lines.size() - firstBodyLine;

    if (bodyRows == 0) {
        m_model->setSplitRows(m_split, firstBodyLine, 0);
        m_status = ColumnsNotIdentified;
        return;
    }
    // The first body line alone decides whether the columns are recognised, so a header count that
    // is one too small usually ends here or at the number check.
    if (m_split->partCount(firstBodyLine) != 3) {
        m_model->setSplitRows(m_split, firstBodyLine, bodyRows);
        m_status = ColumnsNotIdentified;
        return;
    }

    std::vector<double> columns[3];
    for (std::vector<double> &column : columns)
        column.reserve(size_t(bodyRows));
    // The table row (from 0) of each collected sample: empty rows are skipped.
    std::vector<int> rowOf;
    rowOf.reserve(size_t(bodyRows));
    QString footer;
    int shownRows = bodyRows;
    for (int r = 0; r < bodyRows; ++r) {
        // Blank lines are no error; a final line feed, for one, leaves an empty last line.
        if (m_split->partCount(firstBodyLine + r) == 0)
            continue;
        const LineNumbers &numbers = m_lineNumbers[size_t(firstBodyLine + r)];
        if (numbers.converted == 3) {
            for (int c = 0; c < 3; ++c)
                columns[c].push_back(numbers.values[c]);
            rowOf.push_back(r);
            continue;
        }
        if (!m_ignoreFooter) {
            // All body rows stay in the table, including the one that would not convert.
            m_model->setSplitRows(m_split, firstBodyLine, bodyRows);
            m_status = NonNumericData;
            return;
        }
        const int complete = int(columns[0].size());
        footer = m_lines.mid(firstBodyLine + complete).join(QLatin1Char('\n'));
        shownRows = complete;
        // Nothing after the first row that fails to convert is read, even if later rows hold
        // numbers again.
        break;
    }
    m_model->setSplitRows(m_split, firstBodyLine, shownRows);
    // Sent with an empty text when there is no footer, so a listener can clear an earlier one.
    emit footerChanged(footer);
    // "nan", "inf" and numbers beyond the range of a double read as numbers
    // but are none that a curve can hold.
    for (const std::vector<double> &column : columns) {
        if (!std::all_of(column.cbegin(), column.cend(), [](double v) { return std::isfinite(v); })) {
            m_status = NonNumericData;
            return;
        }
    }

    const std::vector<double> &f = columns[0];
    const qint64 n = qint64(f.size());
    if (n < 9) {
        m_status = TooFewSamples;
        return;
    }
    // Every step, not only the first and the last: the values are placed on
    // an even grid, so a repeated, missing or swapped frequency anywhere is a
    // wrong result. A step may differ from the mean step by what rounding of
    // the written frequencies gives, at most 1 (in the file's unit) and at
    // most half a step.
    const double meanStep = (f[n - 1] - f[0]) / double(n - 1);
    // With a mean step of 0.003, as in a file in kHz, the half step of 0.0015 applies; from a step
    // of 2 upwards the limit is 1.
    const double tolerance = std::min(1.0, 0.5 * std::abs(meanStep));
    for (qint64 k = 1; k < n; ++k) {
        const double step = f[k] - f[k - 1];
        if (!(step > 0.0) || std::abs(step - meanStep) > tolerance) {
            m_irregularRow = rowOf[size_t(k)] + 1;
            m_status = NonLinearFrequencies;
            return;
        }
    }
    // Two steps can each keep within 1 of the mean and still lie on opposite sides of it. With a
    // mean of 10, a first step of 9.2 and a last of 10.8 pass the loop but differ by 1.6 and are
    // refused here.
    if (std::abs((f[1] - f[0]) - (f[n - 1] - f[n - 2])) > 1.0) {
        m_irregularRow = rowOf[size_t(n - 1)] + 1;
        m_status = NonLinearFrequencies;
        return;
    }
    // True unless n - 1 is a power of two: 8193 samples give 8192 & 8191 = 0 and pass, 8192
    // samples do not.
    if (((n - 1) & (n - 2)) != 0) {
        m_status = WrongSampleCount;
        return;
    }
    // The last frequency is taken as half the sample rate, first in kHz and then in Hz. A last
    // value of 24 gives 48 at once; 24000 gives 48000, which fits no rate, and then 48 after the
    // division.
    double sampleRate = 1000.0 * snapSampleRate(2.0 * f[n - 1]);
    if (!(sampleRate > 0.0))
        sampleRate = 1000.0 * snapSampleRate(2.0 * f[n - 1] / 1000.0);
    if (!(sampleRate > 0.0)) {
        m_status = SampleRateNotFound;
        return;
    }

    const Pxa::FrequencyGrid grid{sampleRate, uint32_t(n), sampleRate * M_PI / double(n - 1), 0.0};
    arma::cx_fvec values(static_cast<arma::uword>(n));
    switch (m_columnMode) {
    case FrequencyRealImag:
        for (qint64 k = 0; k < n; ++k)
            values[k] = std::complex<float>(float(columns[1][k]), float(columns[2][k]));
        break;
    case FrequencyMagnitudePhase:
    case FrequencyLevelPhase:
        for (qint64 k = 0; k < n; ++k) {
            const float phi = float(columns[2][k] * M_PI / 180.0);
            // A level is turned into pressure relative to 20 µPa, the factor being ln(10) / 20: 94
            // dB gives about 1 Pa.
            const double magnitude = m_columnMode == FrequencyMagnitudePhase
                                         ? columns[1][k]
                                         : 2e-5 * std::exp(columns[1][k] * 0.1151292546497023);
            values[k] = std::complex<float>(float(std::cos(phi) * magnitude), float(std::sin(phi) * magnitude));
        }
        break;
    default:
        // An unknown column mode gives nothing to import.
        m_status = ColumnsNotIdentified;
        return;
    }
    // A value that is finite in the file can still overflow the stored
    // single precision (1e308) or the level's conversion.
    if (!values.is_finite()) {
        m_status = NonNumericData;
        return;
    }
    // Stored only after every check has passed; grid() hands out the stored grid only under the
    // status set last.
    m_result.values = std::move(values);
    m_result.grid = grid;
    m_status = ReadyForImport;
}

} // namespace Pxl
