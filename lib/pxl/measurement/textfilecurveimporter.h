#pragma once

#include <QLocale>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <vector>

#include "pxa/dsp/sampledresponse.h"

namespace Pxl {

class StringTableModel;
struct SplitLines;

// A measured frequency response from a text file of one line per frequency.
// The file is read once; under options that can change at any time (header
// lines, separator, decimal mark, column meaning, footer) it is evaluated into
// a complex response on a linear grid from 0 Hz to the Nyquist frequency.
class TextFileCurveImporter : public QObject
{
    Q_OBJECT

public:
    // The first three values are shared with the FIR text importer.
    enum Status {
        Init = 0,
        FileOpenFailed,
        FileReadFailed,
        NonNumericData,
        ColumnsNotIdentified,
        TooFewSamples,
        NonLinearFrequencies,
        WrongSampleCount,
        SampleRateNotFound,
        ReadyForImport,
    };
    Q_ENUM(Status)

    // Column meanings: frequency with real and imaginary part in Pa, with
    // magnitude in Pa and phase in degrees, or with level in dB re 20 uPa and
    // phase in degrees.
    enum ColumnMode { FrequencyRealImag = 0, FrequencyMagnitudePhase = 1, FrequencyLevelPhase = 2 };

    // Files larger than this are not read (FileReadFailed).
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

    TextFileCurveImporter(const QString &path, QObject *parent = nullptr);
    // Over text already in memory (tests, fuzzing); fewer than 2 lines is FileReadFailed.
    static TextFileCurveImporter *fromText(const QByteArray &latin1Text, QObject *parent = nullptr);

    Status status() const { return m_status; }
    // With NonLinearFrequencies, the row of the evaluated data (1 for its
    // first row, as the dialog's table counts) whose frequency breaks the
    // even, increasing steps; 0 otherwise.
    int irregularRow() const { return m_irregularRow; }
    // The status text, with the row that breaks the steps when there is one.
    QString statusMessage() const;
    bool isFileRead() const { return m_status >= NonNumericData; }
    QString errorText() const;
    StringTableModel *model() const { return m_model; }
    Pxa::SampledResponse result() const { return m_result; }
    // The result's grid when ready, else 8193 points at sample rate -1.
    Pxa::FrequencyGrid grid() const;

    int headerLines() const { return m_headerLines; }
    int columnMode() const { return m_columnMode; }
    bool ignoreFooter() const { return m_ignoreFooter; }

    void setHeaderLines(int lines);
    void setColumnMode(int mode);
    void setSeparator(const QRegularExpression &separator);
    void setLocale(const QLocale &locale);
    void setIgnoreFooter(bool ignore);

    // The nearest of the common rates (kHz) within 5 %, else -1.
    static double snapSampleRate(double kHz);
    // The text of a status as the import dialog shows it; empty for 0 to 2.
    static QString statusText(Status status);

signals:
    void headerChanged(const QString &header);
    void footerChanged(const QString &footer);
    void resultChanged();

private:
    explicit TextFileCurveImporter(QObject *parent);
    void readText(const QByteArray &latin1Text);
    void evaluate();
    // Splits and converts every line once per separator and locale, so that a
    // change of header lines, columns or footer only evaluates again.
    void refreshLineCache();

    struct LineNumbers
    {
        double values[3];
        // How many of the first three parts converted.
        int converted;
    };

    Status m_status = Init;
    int m_irregularRow = 0;
    QStringList m_lines;
    StringTableModel *m_model;
    QRegularExpression m_separator{QStringLiteral("\\,")};
    QLocale m_locale = QLocale::c();
    int m_headerLines = 0;
    int m_columnMode = FrequencyRealImag;
    bool m_ignoreFooter = false;
    Pxa::SampledResponse m_result;
    bool m_cacheValid = false;
    std::shared_ptr<SplitLines> m_split;
    std::vector<LineNumbers> m_lineNumbers;
};

} // namespace Pxl
