#include "controller/eq/controllereqview.h"

#include <QTableView>

#include "controller/eq/amp2eqtablemodel.h"
#include "controller/eq/pceqgui.h"
#include "controller/eq/pceqtabledelegate.h"
#include "controller/views/centeringproxymodel.h"
#include "controller/views/transposingproxymodel.h"

void setUpControllerEqView(PcEqGui *plot, QTableView *view, Amp2EqTableModel *model)
{
    view->setItemDelegate(new PcEqTableDelegate(view));
    auto *transposed = new TransposingProxyModel(view);
    transposed->setSourceModel(model);
    auto *centred = new CenteringProxyModel(view);
    centred->setSourceModel(transposed);
    view->setModel(centred);

    plot->setAxisScale(QwtPlot::yLeft, -20, 20);
    plot->setModel(model);
    plot->liveEditing = true;
    plot->setTableView(view, model->address());
    QObject::connect(plot, &EqGui::eqHovered, model, &Amp2EqTableModel::setHoveredRow);
}
