/*
 * Shows the filter coefficients a text importer finds in a file and lets the user correct
 * separator and decimal mark. The two combo boxes write to the importer, whose resultChanged
 * signal calls updateFromImporter to redraw the bars, the status line and the OK button. The list
 * on the right shows the importer's own model of the file's lines. Nothing is copied into the
 * dialog for later use; the importer holds the outcome.
 */
#include "common/dialogs/textfilefirimportdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>

#include <qwt_column_symbol.h>
#include <qwt_plot.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_grid.h>

#include "common/styleparams/globalstyleparams.h"
#include "pxl/measurement/textfilefirimporter.h"

// The importer is borrowed and must live longer than the dialog. Signals are connected only after
// the combo boxes are filled, so setting them up does not change the importer's options.
TextFileFirImportDialog::TextFileFirImportDialog(Pxl::TextFileFirImporter *importer, QWidget *parent)
    : QDialog(parent), m_importer(importer)
{
    setObjectName(QStringLiteral("TextFileFirImportDialog"));
    setWindowTitle(tr("Importing Curve from Text File ..."));
    resize(668, 421);

    auto *formWidget = new QWidget(this);
    auto *form = new QFormLayout(formWidget);
    m_separator = new QComboBox(formWidget);
    m_separator->setObjectName(QStringLiteral("separatorBox"));
    // The connection below tells the entries apart by index, so their order is fixed.
    m_separator->addItems({tr("New Line"), tr("Comma"), tr("Semicolon")});
    m_decimalMark = new QComboBox(formWidget);
    m_decimalMark->setObjectName(QStringLiteral("decimalMarkBox"));
    m_decimalMark->addItems({tr("Dot"), tr("Comma")});
    form->addRow(tr("Separator"), m_separator);
    form->addRow(tr("Decimal mark"), m_decimalMark);
    formWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_status = new QLabel(tr("Ready for import..."), this);
    m_status->setObjectName(QStringLiteral("statusLabel"));

    m_plot = new QwtPlot(this);
    m_plot->setObjectName(QStringLiteral("tapPlot"));
    m_plot->setAxisTitle(QwtPlot::xBottom, tr("t [samples]"));
    m_plot->setAxisTitle(QwtPlot::yLeft, tr("FIR Coeff"));
    // The level axis is fixed from -1 to 1 and does not follow the data, so the bars of different
    // files can be compared by eye.
    m_plot->setAxisScale(QwtPlot::yLeft, -1.0, 1.0);
    // Grid and bar chart have no Qt parent: the plot deletes the items attached to it when it is
    // destroyed, and the chart in turn owns its symbol.
    auto *grid = new QwtPlotGrid;
    grid->attach(m_plot);
    m_bars = new QwtPlotBarChart(QString());
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::NoFrame);
    symbol->setPalette(QPalette(GlobalStyleParams::instance()->meterLevelMid()));
    m_bars->setSymbol(symbol);
    // Without gaps, filters of many taps still read as one shape.
    m_bars->setSpacing(0);
    m_bars->attach(m_plot);

    m_parts = new QListView(this);
    m_parts->setObjectName(QStringLiteral("partsView"));

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(formWidget, 0, 0);
    layout->addWidget(m_status, 1, 0);
    layout->addWidget(m_plot, 2, 0);
    layout->addWidget(m_parts, 0, 1, 3, 1);
    layout->addWidget(m_buttons, 3, 0, 1, 2);
    layout->setColumnStretch(0, 1);

    // Off by default; the call at the end of the constructor turns it on if the importer is ready
    // already.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_parts->setModel(importer->linesModel());
    connect(m_separator, qOverload<int>(&QComboBox::currentIndexChanged), importer, [importer](int index) {
        // Index 0 gives a line break and 1 a comma; every other index ends up as a semicolon.
        importer->setSeparator(index == 0 ? QChar(QLatin1Char('\n')) : index == 1 ? QChar(QLatin1Char(',')) : QChar(QLatin1Char(';')));
    });
    connect(m_decimalMark, qOverload<int>(&QComboBox::currentIndexChanged), importer, [importer](int index) {
        importer->setLocale(index == 1 ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
    });
    connect(importer, &Pxl::TextFileFirImporter::resultChanged, this, &TextFileFirImportDialog::updateFromImporter);
    updateFromImporter();
}

// Refreshes the view from the importer alone, both at the start and after each changed result.
void TextFileFirImportDialog::updateFromImporter()
{
    // A null pointer means there is no filter to draw. The bars are then hidden, not emptied, and
    // the former sample axis stays.
    if (const Pxa::FirFilter *fir = m_importer->firFilter()) {
        QVector<double> samples;
        samples.reserve(int(fir->taps().n_elem));
        // The taps are floats, while the chart takes doubles, so they are widened one by one.
        for (float tap : fir->taps())
            samples << double(tap);
        m_bars->setSamples(samples);
        m_bars->show();
        // One unit per tap with a tick every 64: 256 taps give ticks at 0, 64, 128, 192 and 256.
        m_plot->setAxisScale(QwtPlot::xBottom, 0, samples.size(), 64);
    } else {
        m_bars->hide();
    }
    // Needed because a QwtPlot does not redraw by itself after its items or axes change, unless
    // auto replot is turned on.
    m_plot->replot();
    switch (m_importer->status()) {
    case Pxl::TextFileFirImporter::NonNumericData:
        m_status->setText(tr("File contains data that couldn't be identified as numbers"));
        break;
    case Pxl::TextFileFirImporter::ReadyForImport:
        m_status->setText(tr("Ready for import"));
        break;
    case Pxl::TextFileFirImporter::ReadyForImportFixedUp:
        m_status->setText(tr("Ready for import (added 0.0 to reach even number of taps)"));
        break;
    // A status without a text of its own leaves the label as it was; only colour and button follow
    // below.
    default:
        break;
    }
    // The importer is asked instead of comparing one status, since more than one of them stands
    // for data that can be imported.
    const bool ready = m_importer->isReadyForImport();
    m_status->setStyleSheet(ready ? QString()
                                  : QStringLiteral("color: ") + GlobalStyleParams::instance()->alertFontColor().name());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(ready);
}
