#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTableView;
class MeasurementImportCurvePlot;

namespace Pxl {
class TextFileCurveImporter;
}

// Shows a text curve file split into ignored header, evaluated data and
// ignored footer, lets the user set the importer's options, previews the
// magnitude and says in one status line what is wrong. OK is enabled only
// while the importer is ready; the caller then takes the importer's result.
class TextFileCurveImportDialog : public QDialog
{
    Q_OBJECT

public:
    TextFileCurveImportDialog(Pxl::TextFileCurveImporter *importer, QWidget *parent = nullptr);

private:
    void updateFromImporter();

    Pxl::TextFileCurveImporter *m_importer;
    QSpinBox *m_headerLines;
    QComboBox *m_separator;
    QComboBox *m_decimalMark;
    QComboBox *m_columns;
    QDoubleSpinBox *m_sampleRate;
    QSpinBox *m_lineCount;
    QCheckBox *m_ignoreFooter;
    QLabel *m_status;
    MeasurementImportCurvePlot *m_plot;
    QPlainTextEdit *m_header;
    QTableView *m_table;
    QPlainTextEdit *m_footer;
    QDialogButtonBox *m_buttons;
};
