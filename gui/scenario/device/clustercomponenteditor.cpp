/*
 * Shows the components of one riggable device as a column of rows and keeps them bound to the
 * model. Each row has its own connector and component proxy, while the editor's own connector
 * serves only the weight. setObject() and a changed base setup lead to rebuildRows(), which drops
 * the old rows, appends one per available component and binds the shared tilt box to the first
 * row. Rows are thus never updated in place when the set of components changes.
 */
#include "scenario/device/clustercomponenteditor.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <stdexcept>

#include "pxl/scenario/scenariospeakerlibrary.h"
#include "scenario/editors/widgetmodelconnector.h"

ClusterComponentEditor::ClusterComponentEditor(QWidget *parent)
    : QWidget(parent)
    , m_connector(new WidgetModelConnector(this))
    , m_tilt(new QDoubleSpinBox(this))
    , m_weight(new QDoubleSpinBox(this))
    , m_tiltLabel(new QLabel(tr("Tilt"), this))
    , m_rowsLayout(new QVBoxLayout)
{
    m_tilt->setObjectName(QStringLiteral("tilt"));
    m_tilt->setRange(-90.0, 90.0);
    m_tilt->setDecimals(1);
    m_tilt->setSuffix(QStringLiteral("°"));
    m_weight->setObjectName(QStringLiteral("weight"));
    m_weight->setReadOnly(true);
    m_weight->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_weight->setRange(0.0, 9999.0);
    m_weight->setDecimals(2);
    m_weight->setSuffix(QStringLiteral(" kg"));
    // Only the weight is bound for good. The tilt box belongs to a component, so rebuildRows()
    // binds it anew each time.
    m_connector->addDoubleSpinBox(QStringLiteral("calc.weight"), m_weight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("<h3>Components</h3>"), this));
    auto *grid = new QGridLayout;
    grid->addWidget(m_tiltLabel, 0, 0);
    grid->addWidget(m_tilt, 0, 1);
    grid->addWidget(new QLabel(tr("Weight"), this), 0, 2);
    grid->addWidget(m_weight, 0, 3);
    layout->addLayout(grid);
    m_rowsLayout->setContentsMargins(0, 6, 0, 0);
    layout->addLayout(m_rowsLayout);
}

// The Row structs and their connectors have no Qt parent, so they would leak if they were not
// freed here.
ClusterComponentEditor::~ClusterComponentEditor()
{
    clearRows();
}

QWidget *ClusterComponentEditor::rowWidget(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row]->widget : nullptr;
}

QLineEdit *ClusterComponentEditor::rowTypeEdit(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row]->type : nullptr;
}

QComboBox *ClusterComponentEditor::rowFilterBox(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row]->filter : nullptr;
}

QDoubleSpinBox *ClusterComponentEditor::rowGainBox(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row]->gain : nullptr;
}

bool ClusterComponentEditor::isTiltShown() const
{
    // isHidden() tells whether the box itself was hidden; isVisible() would also be false while
    // the editor is not on screen.
    return !m_tilt->isHidden();
}

void ClusterComponentEditor::setObject(QObject *object)
{
    auto *riggable = qobject_cast<Pxl::RiggableDeviceObject *>(object);
    // The signal connection and the weight binding change only with the object; the rows are
    // rebuilt in either case. The old object may already be gone, hence the test before
    // disconnecting.
    if (riggable != m_object) {
        if (m_object)
            disconnect(m_object, nullptr, this, nullptr);
        m_object = riggable;
        if (m_object)
            connect(m_object, &Pxl::AbstractPersistentObject::somethingChanged, this,
                    &ClusterComponentEditor::onObjectChanged);
        m_connector->setObject(m_object, m_object ? m_object->systemKeyPrefix() : QString());
    }
    rebuildRows();
    m_connector->updateWidgets();
}

void ClusterComponentEditor::onObjectChanged(const QString &key)
{
    // The key can carry a system prefix, so only its end is compared. The rows are rebuilt for
    // system categories 1 and 4 alone.
    if (!m_object || !key.endsWith(QLatin1String("calc.base_setup")))
        return;
    const int category = m_object->systemCategory();
    if (category == 1 || category == 4)
        rebuildRows();
}

void ClusterComponentEditor::clearRows()
{
    while (!m_rows.isEmpty()) {
        Row *row = m_rows.takeLast();
        m_rowsLayout->removeWidget(row->widget);
        // The connector goes first, so that it no longer links the row's widgets to the model
        // while they are hidden and wait for deletion. The widgets are deleted later because a
        // rebuild can start inside a signal that one of them sent. The proxy is freed with the
        // row.
        delete row->connector;
        row->widget->hide();
        row->widget->deleteLater();
        delete row;
    }
}

void ClusterComponentEditor::rebuildRows()
{
    clearRows();
    if (!m_object)
        return;
    const int count = m_object->componentCount();
    for (int i = 0; i < count; ++i)
        appendRow(i);

    // Tilt is offered for a single component or for categories 3 and 4. The box must be bound
    // again to the new first row, as its former connector was deleted by clearRows(). The row list
    // can be empty even when the count is not, since appendRow() may skip a component.
    const bool tilt = count == 1 || m_object->isSystemCategory3Or4();
    m_tilt->setVisible(tilt);
    m_tiltLabel->setVisible(tilt);
    if (tilt && !m_rows.isEmpty()) {
        WidgetModelConnector *first = m_rows.first()->connector;
        first->addDoubleSpinBox(QStringLiteral("mount_angle"), m_tilt);
        first->updateWidget(m_tilt);
        m_tiltConnector = first;
    }
}

// A component that has no proxy, or whose index is out of range, gets no row. Row numbers can then
// fall behind component indices; the widget's object name carries the component index.
void ClusterComponentEditor::appendRow(int index)
{
    std::unique_ptr<Pxl::RiggableDeviceObject::ComponentProxy> proxy;
    try {
        proxy = m_object->componentProxy(index);
    } catch (const std::out_of_range &) {
        return;
    }
    if (!proxy)
        return;

    auto *row = new Row;
    row->gain = new QDoubleSpinBox;
    row->gain->setObjectName(QStringLiteral("componentGain"));
    row->gain->setRange(-200.0, 20.0);
    row->gain->setDecimals(1);
    row->gain->setSuffix(QStringLiteral(" dB"));
    row->filter = new QComboBox;
    row->filter->setObjectName(QStringLiteral("componentFilterSetting"));
    row->widget = new QWidget(this);
    row->widget->setObjectName(QStringLiteral("componentRow%1").arg(index));
    // Made without a parent: clearRows() deletes it explicitly, ahead of the widgets.
    row->connector = new WidgetModelConnector;
    row->type = new QLineEdit;
    row->type->setObjectName(QStringLiteral("componentType"));
    auto *layout = new QHBoxLayout(row->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row->type);
    layout->addWidget(row->filter);
    layout->addWidget(row->gain);
    row->type->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const QString type = proxy->componentType();
    Pxl::ScenarioSpeakerLibrary *library = m_object->speakerLibrary();
    const QStringList settings = library ? library->componentFilterSettings(type) : QStringList();
    // With one setting or none there is nothing to choose, so the box stays hidden and empty.
    row->filter->setVisible(settings.size() > 1);
    if (settings.size() > 1) {
        // Signals are blocked so that filling the box does not look like a choice by the user. The
        // item data is the setting's index, which is what the connector binds by below.
        const QSignalBlocker blocker(row->filter);
        row->filter->clear();
        for (int i = 0; i < settings.size(); ++i)
            row->filter->addItem(settings[i], i);
        row->filter->setCurrentIndex(proxy->filterSetting());
    }
    row->gain->setVisible(proxy->category() == 0 && !m_object->isSystemCategory3Or4());

    row->connector->addReadOnlyLineEdit(QStringLiteral("calc.component_type_string"), row->type);
    row->connector->addComboBoxByData(QStringLiteral("filter_setting"), row->filter);
    row->connector->addDoubleSpinBox(QStringLiteral("gain"), row->gain);
    const QPair<Pxl::AbstractPersistentObject *, QString> target = proxy->target();
    // The target is set after the widgets are registered, and the update then fills them from the
    // model.
    row->connector->setObject(target.first, target.second);
    row->connector->updateWidgets();
    // Moved only now, after the last use of the local pointer; the row keeps the proxy for as long
    // as it lives.
    row->proxy = std::move(proxy);

    m_rowsLayout->addWidget(row->widget);
    m_rows.append(row);
}
