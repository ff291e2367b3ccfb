#include "scenario/analysis/delayalignmentcontrols.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>

#include <algorithm>

#include "common/inputs/wholeitemscombobox.h"
#include "common/utils/uiscaler.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/filtermodellistenerpositions.h"
#include "pxl/scenario/filtermodelloudspeakersystems.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "scenario/views/scenarioviewhelpers.h"

namespace {

template<class Object>
Object *delayAlignmentChosen(const QComboBox *box)
{
    const QVariant object = box->currentData(Pxl::AbstractPersistentObjectsModel::ObjectRole);
    return qobject_cast<Object *>(object.value<Pxl::AbstractPersistentObject *>());
}

// The box and the list it opens are as wide as the widest name needs: no
// name is elided there. Both are measured again when names come, go or
// change, not on other changes of the rows (a box adjusting itself to its
// contents measures every name 20 ms after any change of its model's data:
// each step of a drag of one of a hundred systems).
void keepListWide(QComboBox *box)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    const auto fit = [box] {
        // Its size hint made again, from the names as they are now.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        QAbstractItemView *list = box->view();
        const int names = box->count() > 0 ? list->sizeHintForColumn(box->modelColumn()) : 0;
        list->setMinimumWidth(names + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width());
    };
    QAbstractItemModel *model = box->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box, fit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, fit);
    // Names that change: not each step of a drag or each level that comes,
    // which measured every name of the list again (a hundred systems).
    if (!connectListedChanges(qobject_cast<QSortFilterProxyModel *>(model), box, [fit](int) { fit(); }))
        QObject::connect(model, &QAbstractItemModel::dataChanged, box, fit);
    QObject::connect(model, &QAbstractItemModel::modelReset, box, fit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, box, fit);
    fit();
}

} // namespace

DelayAlignmentControls::DelayAlignmentControls(Pxl::ScenarioDbManager *manager, QWidget *parent)
    : PlotControl(parent)
    , m_listenerSelector(new WholeItemsComboBox(this))
    , m_sourceSelector(new WholeItemsComboBox(this))
{
    setObjectName(QStringLiteral("DelayAlignmentControls"));
    setWindowTitle(tr("Form"));
    resize(336, 47);
    setAutoFillBackground(true);
    auto *layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_listenerSelector->setObjectName(QStringLiteral("listenerSelector"));
    m_sourceSelector->setObjectName(QStringLiteral("sourceSelector"));
    layout->addWidget(m_listenerSelector, 0, Qt::AlignLeft);
    layout->addWidget(m_sourceSelector, 0, Qt::AlignLeft);
    // A plot narrower than the two boxes side by side gets them one above
    // the other.
    if (parent)
        parent->installEventFilter(this);
    if (manager && manager->listenerObjectsModel()) {
        m_listenerSelector->setModel(new Pxl::FilterModelListenerPositions(manager->listenerObjectsModel(), this));
        m_listenerSelector->setModelColumn(2);
    }
    if (manager && manager->devicesModel()) {
        m_sourceSelector->setModel(new Pxl::FilterModelLoudspeakerSystems(manager->devicesModel(), this));
        m_sourceSelector->setModelColumn(2);
    }
    // Names come and change after the first showing: the boxes follow them.
    for (QComboBox *box : {m_listenerSelector, m_sourceSelector}) {
        box->setFixedHeight(PxaGui::UiScaler::px(20));
        keepListWide(box);
    }
    connect(m_listenerSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this]() { emit listenerSelected(selectedListener()); });
    connect(m_sourceSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this]() { emit sourceSelected(selectedSource()); });
}

void DelayAlignmentControls::arrange()
{
    auto *boxes = qobject_cast<QBoxLayout *>(layout());
    const QWidget *plot = parentWidget();
    if (!boxes || !plot)
        return;
    const QMargins margins = boxes->contentsMargins();
    const int oneRow = margins.left() + margins.right() + m_listenerSelector->sizeHint().width()
                       + std::max(0, boxes->spacing()) + m_sourceSelector->sizeHint().width();
    boxes->setDirection(oneRow <= plot->width() - 2 * edgeMargin ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

bool DelayAlignmentControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        arrange();
    return PlotControl::eventFilter(watched, event);
}

bool DelayAlignmentControls::event(QEvent *event)
{
    // The boxes' names changed their widths.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return PlotControl::event(event);
}

Pxl::ListenerPosition *DelayAlignmentControls::selectedListener() const
{
    return delayAlignmentChosen<Pxl::ListenerPosition>(m_listenerSelector);
}

Pxl::LoudspeakerSystemObject *DelayAlignmentControls::selectedSource() const
{
    return delayAlignmentChosen<Pxl::LoudspeakerSystemObject>(m_sourceSelector);
}
