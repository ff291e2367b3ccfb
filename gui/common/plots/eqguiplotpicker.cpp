#include "common/plots/eqguiplotpicker.h"

#include "common/plots/eqbandplot.h"
#include "common/plots/eqmarker.h"

#include <QAbstractItemModel>

#include <qwt_plot.h>
#include <qwt_text.h>

EqGuiPlotPicker::EqGuiPlotPicker(EqBandPlot *plot)
    : StylablePlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, plot->bandCanvas()), m_eqPlot(plot)
{
    setTrackerMode(QwtPicker::ActiveOnly);
    plot->setPicker(this);
}

QwtText EqGuiPlotPicker::trackerTextF(const QPointF &position) const
{
    QwtText text = StylablePlotPicker::trackerTextF(position);
    const EqMarker *marker = m_eqPlot->activeMarker();
    const QAbstractItemModel *model = m_eqPlot->model();
    if (marker && model) {
        const double frequency = model->index(marker->row(), 2).data(Qt::EditRole).toDouble();
        const double gain = model->index(marker->row(), 3).data(Qt::EditRole).toDouble();
        text.setText(bandTrackerString(frequency, gain, marker->typeId()), QwtText::PlainText);
    }
    return text;
}
