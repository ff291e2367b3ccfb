/*
 * Connects a set of option widgets to a text curve importer and shows what the importer makes of
 * the file. Each changed option goes straight to the importer; its resultChanged signal leads back
 * to updateFromImporter, which refreshes preview, grid figures, status line and OK button
 * together. The dialog holds no parsed data of its own, so the importer is the single source of
 * what is shown and of what is imported after acceptance.
 */
#include "common/dialogs/textfilecurveimportdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>

#include "common/plots/measurementimportcurveplot.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/dsp/responsecurves.h"
#include "pxl/measurement/stringtablemodel.h"
#include "pxl/measurement/textfilecurveimporter.h"

// The importer is not owned and must outlive the dialog, which keeps the pointer for every
// refresh. The widgets belong to their Qt parents and need no destructor here.
TextFileCurveImportDialog::TextFileCurveImportDialog(Pxl::TextFileCurveImporter *importer, QWidget *parent)
    : QDialog(parent), m_importer(importer)
{
    setObjectName(QStringLiteral("TextFileCurveImportDialog"));
    setWindowTitle(tr("Importing Curve from Text File ..."));
    resize(699, 385);

    auto *formWidget = new QWidget(this);
    auto *form = new QFormLayout(formWidget);
    m_headerLines = new QSpinBox(formWidget);
    m_headerLines->setObjectName(QStringLiteral("headerLinesBox"));
    m_separator = new QComboBox(formWidget);
    m_separator->setObjectName(QStringLiteral("separatorBox"));
    // The order of the entries is the index into the pattern table further down; change both
    // together.
    m_separator->addItems({tr("Comma"), tr("Semicolon"), tr("White Space")});
    m_decimalMark = new QComboBox(formWidget);
    m_decimalMark->setObjectName(QStringLiteral("decimalMarkBox"));
    // Index 1, the comma, selects the German locale in the connection below.
    m_decimalMark->addItems({tr("Dot"), tr("Comma")});
    m_columns = new QComboBox(formWidget);
    m_columns->setObjectName(QStringLiteral("columnsBox"));
    // The index is handed to setColumnMode as it is, so the order here has to agree with the
    // importer's column modes.
    m_columns->addItems({tr("Frequency/Real/Imag"), tr("Frequency/Magnitude[Pa]/Phase"),
                         tr("Frequency/Magnitude[dB]/Phase")});
    m_sampleRate = new QDoubleSpinBox(formWidget);
    m_sampleRate->setObjectName(QStringLiteral("sampleRateBox"));
    // Sample rate and line count are results, not options: they are read-only, have no arrows and
    // are written by updateFromImporter.
    m_sampleRate->setReadOnly(true);
    m_sampleRate->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_sampleRate->setDecimals(1);
    // A spin box cuts off values above its maximum, and the default of 99.99 would show 192 kHz
    // wrongly.
    m_sampleRate->setMaximum(1000);
    m_sampleRate->setSuffix(QStringLiteral(" kHz"));
    m_lineCount = new QSpinBox(formWidget);
    m_lineCount->setObjectName(QStringLiteral("lineCountBox"));
    m_lineCount->setReadOnly(true);
    m_lineCount->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Raised for the same reason, as an integer spin box ends at 99 by default.
    m_lineCount->setMaximum(9999999);
    m_ignoreFooter = new QCheckBox(formWidget);
    m_ignoreFooter->setObjectName(QStringLiteral("ignoreFooterBox"));
    form->addRow(tr("Number of header lines"), m_headerLines);
    form->addRow(tr("Column separator"), m_separator);
    form->addRow(tr("Decimal mark"), m_decimalMark);
    form->addRow(tr("Columns"), m_columns);
    form->addRow(tr("Sample rate"), m_sampleRate);
    form->addRow(tr("Number of lines"), m_lineCount);
    form->addRow(tr("Ignore Footer"), m_ignoreFooter);
    formWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_status = new QLabel(tr("Ready for import..."), this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_plot = new MeasurementImportCurvePlot(this);
    m_plot->setObjectName(QStringLiteral("previewPlot"));
    m_plot->setMaximumSize(1000, 200);
    // High enough for the level axis and its title.
    m_plot->setMinimumHeight(160);
    // The file's table on the right takes the extra width.
    m_plot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_plot->setMinimumWidth(formWidget->sizeHint().width());

    auto *splitter = new QSplitter(Qt::Vertical, this);
    m_header = new QPlainTextEdit(splitter);
    m_header->setObjectName(QStringLiteral("headerText"));
    m_header->setReadOnly(true);
    m_header->setToolTip(tr("ignored header content"));
    m_table = new QTableView(splitter);
    m_table->setObjectName(QStringLiteral("dataTable"));
    // Three columns of numbers and their titles are readable without scrolling.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Room for three columns as wide as the longest kind of title, with two characters to spare
    // each, plus five digits.
    splitter->setMinimumWidth(3 * fontMetrics().horizontalAdvance(QStringLiteral("Magnitude [dB]__"))
                              + fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    m_table->setToolTip(tr("evaluated data"));
    m_footer = new QPlainTextEdit(splitter);
    m_footer->setObjectName(QStringLiteral("footerText"));
    m_footer->setReadOnly(true);
    m_footer->setToolTip(tr("ignored footer content"));

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(formWidget, 0, 0);
    grid->addWidget(m_status, 1, 0);
    grid->addWidget(m_plot, 2, 0);
    // The splitter fills the right column beside the form, status and plot, hence the span of
    // three rows.
    grid->addWidget(splitter, 0, 1, 3, 1);
    grid->addWidget(m_buttons, 3, 0, 1, 2);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);

    // The data table takes most of the height; the ignored lines show above and below.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 1);
    // Matches the unchecked box: toggled() fires only on a change, so the first state has to be
    // set by hand.
    m_footer->hide();
    m_table->setModel(importer->model());
    // Stays off until updateFromImporter finds the importer ready.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);

    // The option connections are made after the combo boxes were filled. Adding the first entries
    // moves the current index from -1 to 0 and emits a signal, which would otherwise reach the
    // importer while the dialog is still being built.
    connect(m_headerLines, qOverload<int>(&QSpinBox::valueChanged), importer,
            &Pxl::TextFileCurveImporter::setHeaderLines);
    connect(m_columns, qOverload<int>(&QComboBox::currentIndexChanged), importer,
            &Pxl::TextFileCurveImporter::setColumnMode);
    connect(m_ignoreFooter, &QCheckBox::toggled, importer, &Pxl::TextFileCurveImporter::setIgnoreFooter);
    // The same switch also shows the footer text, so the lines left out can be seen.
    connect(m_ignoreFooter, &QCheckBox::toggled, m_footer, &QWidget::setVisible);
    connect(m_separator, qOverload<int>(&QComboBox::currentIndexChanged), importer, [importer](int index) {
        // Regular expressions in the order of the combo box. The last one matches a whole run of
        // blanks or tabs, so columns aligned with several spaces have one separator between them.
        // An index outside 0 to 2, such as -1 for no selection, gives an empty pattern.
        static const char *const patterns[] = {"\\,", "\\;", "\\s+"};
        importer->setSeparator(QRegularExpression(index >= 0 && index < 3 ? QString::fromLatin1(patterns[index])
                                                                          : QString()));
    });
    connect(m_decimalMark, qOverload<int>(&QComboBox::currentIndexChanged), importer, [importer](int index) {
        // The locale decides how numbers are read: the German one takes "1,5" as one and a half,
        // the C locale takes "1.5".
        importer->setLocale(index == 1 ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
    });
    connect(importer, &Pxl::TextFileCurveImporter::headerChanged, m_header, &QPlainTextEdit::setPlainText);
    connect(importer, &Pxl::TextFileCurveImporter::footerChanged, m_footer, &QPlainTextEdit::setPlainText);
    connect(importer, &Pxl::TextFileCurveImporter::resultChanged, this, &TextFileCurveImportDialog::updateFromImporter);
    // Shows the state the importer already has, as no signal may come before the user changes
    // something.
    updateFromImporter();
}

// Brings every display in line with the importer's present state. It only reads from the importer,
// so it can run at any time without setting off another change.
void TextFileCurveImportDialog::updateFromImporter()
{
    const Pxa::SampledResponse result = m_importer->result();
    const bool ready = m_importer->status() == Pxl::TextFileCurveImporter::ReadyForImport;
    // Levels are computed only from a ready, non-empty result; otherwise an empty curve replaces
    // the former one, so that no outdated preview remains.
    if (ready && result.values.n_elem > 0) {
        const Pxa::LevelPhaseCurves curves = Pxa::responseToCurves(result.values, result.grid);
        m_plot->setCurve(curves.frequencies, curves.levels);
    } else {
        m_plot->setCurve({}, {});
    }
    // The grid is shown whenever its rate is above zero, even if the import is not ready. The rate
    // is converted from Hz to kHz, so 44100 appears as 44.1; without a valid rate both fields show
    // 0.
    const Pxa::FrequencyGrid grid = m_importer->grid();
    m_sampleRate->setValue(grid.sampleRate > 0 ? grid.sampleRate / 1000.0 : 0.0);
    m_lineCount->setValue(grid.sampleRate > 0 ? int(grid.pointCount) : 0);
    // Depends on the order of the status enumeration: for values before NonNumericData the label
    // keeps its former text.
    if (m_importer->status() >= Pxl::TextFileCurveImporter::NonNumericData)
        m_status->setText(m_importer->statusMessage());
    // An empty style sheet returns the label to its normal colour once the data is usable.
    m_status->setStyleSheet(ready ? QString()
                                  : QStringLiteral("color: ") + GlobalStyleParams::instance()->alertFontColor().name());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(ready);
}
