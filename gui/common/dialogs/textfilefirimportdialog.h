#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListView;
class QwtPlot;
class QwtPlotBarChart;

namespace Pxl {
class TextFileFirImporter;
}

// Lets the user choose how a text file of FIR taps is split and which decimal
// mark it uses, lists the parts, draws the taps as bars and says whether the
// import can go ahead. OK is enabled only while the importer is ready; the
// caller then takes the importer's FIR filter.
class TextFileFirImportDialog : public QDialog
{
    Q_OBJECT

public:
    TextFileFirImportDialog(Pxl::TextFileFirImporter *importer, QWidget *parent = nullptr);

    QwtPlotBarChart *barChart() const { return m_bars; }

private:
    void updateFromImporter();

    Pxl::TextFileFirImporter *m_importer;
    QComboBox *m_separator;
    QComboBox *m_decimalMark;
    QLabel *m_status;
    QwtPlot *m_plot;
    QwtPlotBarChart *m_bars;
    QListView *m_parts;
    QDialogButtonBox *m_buttons;
};
