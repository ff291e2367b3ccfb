/*
 * Builds the rigging form and keeps it in step with the object it edits. setObject swaps the
 * signal connections and then refreshes, which rebuilds one ComponentRow per component; widgets
 * are bound to keys by one connector for the form and one in each row. Changes come back as key
 * strings that onObjectChanged sorts, and a changed component type refills its own row and the
 * next, whose choices follow from it. Rows come and go at the end only, since each points to the
 * row before it, and the grid must be emptied before its direction changes.
 */
#include "scenario/editors/riggingsubeditor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

#include "common/indicators/actionpushbutton.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiousspinbox.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenariologcategories.h"

namespace {

// Qt evaluates style sheet selectors on properties when a widget is polished, so a changed
// property such as readOnly shows its style only after this round trip.
void repolishRiggingWidget(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QIcon riggingIcon(const QString &name)
{
    // Without a style instance the buttons get an empty icon.
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->icon(name) : QIcon();
}

} // namespace

// ---------------------------------------------------------------- layout

RiggingSubEditor::StaggeredLayout::StaggeredLayout(const QString &typeTitle, const QString &angleTitle)
{
    // The titles take row 0, which is why m_counter starts at 1. From then on it is 1 plus twice
    // the number of rows placed.
    addWidget(new QLabel(typeTitle), 0, 0);
    addWidget(new QLabel(angleTitle), 0, 1);
}

void RiggingSubEditor::StaggeredLayout::addRow(QWidget *typeWidget, QWidget *angleWidget)
{
    // Top down, the first row puts its angle at grid row 1 and its type at 2, the second at 3 and
    // 4. With a span of two, the second angle covers rows 3 and 4, the lower half of the first
    // type and the upper half of the second.
    const int r = m_counter;
    if (m_direction == TopDown) {
        addWidget(angleWidget, r, 1, 2, 1);
        addWidget(typeWidget, r + 1, 0, 2, 1);
    } else {
        // Bottom up, the newest row goes on top: older cells move down by two, then the type lands
        // at row 1 and the angle at 2. After two rows the types start at 1 and 3 and the angles at
        // 2 and 4, so the newer angle again sits between both types.
        insertAt(angleWidget, 2, 1);
        insertAt(typeWidget, 1, 0);
    }
    m_counter += 2;
}

void RiggingSubEditor::StaggeredLayout::removeLastRow()
{
    // A counter below 3 means that no row is placed, and the titles must stay.
    if (m_counter < 3)
        return;
    // The direction must still be the one the rows were added with, as it decides whether the last
    // row is looked for at the end or at the top.
    if (m_direction == TopDown) {
        removeAt(m_counter - 2, 1);
        removeAt(m_counter - 1, 0);
    } else {
        removeAt(1, 0);
        removeAt(2, 1);
    }
    m_counter -= 2;
}

void RiggingSubEditor::StaggeredLayout::moveCell(int from, int to, int column)
{
    QLayoutItem *item = itemAtPosition(from, column);
    if (!item)
        return;
    // The item itself is taken out and added again, so the widget is neither recreated nor given a
    // new parent.
    takeAt(indexOf(item));
    addItem(item, to, column, 2, 1);
}

void RiggingSubEditor::StaggeredLayout::insertAt(QWidget *widget, int row, int column)
{
    // Goes from the last cell upwards, so each target is already free. In the other order a moved
    // cell would overlap the next one and itemAtPosition could find the wrong item.
    for (int i = column == 1 ? m_counter - 1 : m_counter - 2; i >= row; i -= 2)
        moveCell(i, i + 2, column);
    addWidget(widget, row, column, 2, 1);
}

void RiggingSubEditor::StaggeredLayout::removeAt(int row, int column)
{
    if (QLayoutItem *item = itemAtPosition(row, column))
        delete takeAt(indexOf(item));
    // Closes the gap by moving later cells up two rows. m_counter still has its old value here;
    // removeLastRow lowers it after both columns are done.
    for (int i = row + 2; i < m_counter; i += 2)
        moveCell(i, i - 2, column);
}

// ---------------------------------------------------------------- rows

RiggingSubEditor::ComponentRow::ComponentRow(RiggingSubEditor *editor, ComponentRow *previous,
                                             std::unique_ptr<Pxl::RiggableDeviceObject::ComponentProxy> proxy)
    : m_editor(editor)
    , m_previous(previous)
    , m_proxy(std::move(proxy))
{
    m_typeWidget = new QWidget(editor);
    m_typeWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(m_typeWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    m_typeBox = new CautiousComboBox(m_typeWidget);
    m_typeBox->setObjectName(QStringLiteral("componentTypeBox"));
    m_typeBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_filterSettingBox = new CautiousComboBox(m_typeWidget);
    m_filterSettingBox->setObjectName(QStringLiteral("filterSettingBox"));
    m_gainBox = new CautiousDoubleSpinBox(m_typeWidget);
    m_gainBox->setObjectName(QStringLiteral("gainBox"));
    m_gainBox->setSuffix(QStringLiteral(" dB"));
    m_gainBox->setDecimals(1);
    m_gainBox->setRange(-200.0, 20.0);
    layout->addWidget(m_typeBox);
    layout->addWidget(m_filterSettingBox);
    layout->addWidget(m_gainBox);

    // The first component has nothing before it to limit its angle, so it gets a free value from
    // -90 to 90 degrees. Later rows choose from the angles their connection allows.
    if (!m_previous) {
        m_angleSpinBox = new CautiousDoubleSpinBox(editor);
        m_angleSpinBox->setSuffix(QStringLiteral("°"));
        m_angleSpinBox->setDecimals(1);
        m_angleSpinBox->setRange(-90.0, 90.0);
        m_angleWidget = m_angleSpinBox;
    } else {
        m_angleComboBox = new CautiousComboBox(editor);
        m_angleWidget = m_angleComboBox;
    }
    m_angleWidget->setObjectName(QStringLiteral("angleBox"));
    m_angleWidget->setProperty("dynamic", true);

    // The lists are filled before the connector is set up, because a value can only be selected by
    // its data once its entry exists.
    refillFilterSettings();
    updateGainVisibility();
    refillTypes();
    if (m_previous)
        refillAngles();

    // Has no parent, so the destructor has to delete it.
    m_connector = new WidgetModelConnector;
    if (m_angleSpinBox)
        m_connector->addDoubleSpinBox(QStringLiteral("mount_angle"), m_angleSpinBox);
    else
        m_connector->addComboBoxByData(QStringLiteral("mount_angle"), m_angleComboBox);
    m_connector->addCustomWidget(QStringLiteral("component_type"), m_typeBox,
                                 [this](QWidget *, const QVariant &value) {
                                     // The list is filled again before selecting, so that the
                                     // value is looked up among the types allowed now.
                                     refillTypes();
                                     selectType(value);
                                 });
    m_connector->addDoubleSpinBox(QStringLiteral("gain"), m_gainBox);
    m_connector->addComboBoxByData(QStringLiteral("filter_setting"), m_filterSettingBox);
    QObject::connect(m_typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), m_typeBox,
                     [this](int index) { onTypeChosen(index); });
    // A row without a proxy binds its connector to no object and an empty prefix.
    const auto target = m_proxy ? m_proxy->target() : qMakePair<Pxl::AbstractPersistentObject *, QString>(nullptr, {});
    m_connector->setObject(target.first, target.second);
    writeValues();
}

RiggingSubEditor::ComponentRow::~ComponentRow()
{
    // The connector goes first, while the widgets it was given still exist. The widgets go through
    // deleteLater, so they outlast any signal of theirs that is still being delivered.
    delete m_connector;
    if (m_angleWidget)
        m_angleWidget->deleteLater();
    if (m_typeWidget)
        m_typeWidget->deleteLater();
}

void RiggingSubEditor::ComponentRow::onTypeChosen(int index)
{
    // A choice of the user; refills block the box's signals.
    if (!m_proxy || index < 0)
        return;
    const auto target = m_proxy->target();
    if (!target.first)
        return;
    const QVariant type = m_typeBox->itemData(index, Qt::UserRole);
    // Writing only a real difference keeps a choice that equals the stored type from setting off
    // another round of change signals. The second half of target is the key prefix, put directly
    // before the key name.
    if (type != m_proxy->value(QStringLiteral("component_type")))
        target.first->setValue(target.second + QStringLiteral("component_type"), type);
}

void RiggingSubEditor::ComponentRow::selectType(const QVariant &value)
{
    const QSignalBlocker blocker(m_typeBox);
    // A type that is not in the list gives index -1, which leaves the box without a selection
    // instead of showing a wrong type.
    m_typeBox->setCurrentIndex(m_typeBox->findData(value, Qt::UserRole));
}

void RiggingSubEditor::ComponentRow::writeValues()
{
    m_connector->updateWidgets();
}

void RiggingSubEditor::ComponentRow::refillTypes()
{
    // Clearing and filling move the current index. Without the blocker onTypeChosen would take
    // that for a choice and write it to the object. Callers must select the stored type
    // afterwards.
    const QSignalBlocker blocker(m_typeBox);
    m_typeBox->clear();
    const Pxl::ScenarioSpeakerLibrary::SystemInfo description = m_editor->systemDescription();
    Pxl::ScenarioSpeakerLibrary *library = m_editor->speakerLibrary();
    QStringList allowed;
    QString previousType;
    if (!m_previous) {
        // The first component may be any cabinet or frame of the system. For the others the
        // library decides from the system, the frame and the type before them.
        allowed = description.availableComponentIds + description.availableFrameIds;
    } else if (m_previous->m_proxy && library) {
        previousType = m_previous->m_proxy->componentType();
        Pxl::RiggableDeviceObject *owner = m_proxy ? m_proxy->owner() : nullptr;
        QString frame;
        if (owner) {
            try {
                frame = owner->firstComponentDescription().id;
            } catch (const std::out_of_range &) {
            }
        }
        allowed = library->componentTypesBelow(description.systemId, frame, previousType);
    }
    // Also reached when there is no library or the previous row has no proxy. The box is then left
    // without entries.
    if (allowed.isEmpty()) {
        qCCritical(lcScenarioEditors).noquote()
            << "No allowed component for" << QStringLiteral("DsdId(%1)").arg(description.systemId) << "after"
            << (m_previous ? previousType : QStringLiteral("NULL"));
    }
    for (const QString &key : qAsConst(allowed)) {
        const std::optional<Pxl::ComponentGeometry> geometry = library ? library->componentGeometry(key) : std::nullopt;
        // The name is only the label. The key is the item's data, and onTypeChosen and selectType
        // work with that alone.
        m_typeBox->addItem(geometry && !geometry->name().isEmpty() ? geometry->name() : key, key);
    }
    // The type of the first component is shown but cannot be changed here. A child disabled on its
    // own stays so when updateLock enables the container again.
    if (!m_previous)
        m_typeBox->setEnabled(false);
    updateLock();
}

void RiggingSubEditor::ComponentRow::refillAngles()
{
    if (!m_angleComboBox || !m_previous)
        return;
    const QSignalBlocker blocker(m_angleComboBox);
    m_angleComboBox->clear();
    const std::optional<Pxl::ComponentGeometry> geometry = componentGeometry();
    const QString key = geometry ? geometry->id() : (m_proxy ? m_proxy->componentType() : QString());
    // The previous row is asked because the connection belongs to the upper component's geometry.
    // The angle becomes the item's data, by which the connector finds mount_angle.
    for (const auto &choice : m_previous->angleChoices(key))
        m_angleComboBox->addItem(choice.second, choice.first);
}

QVector<std::pair<double, QString>> RiggingSubEditor::ComponentRow::angleChoices(const QString &nextKey) const
{
    QVector<std::pair<double, QString>> choices;
    if (!m_proxy)
        return choices;
    const std::optional<Pxl::ComponentGeometry> geometry = componentGeometry();
    if (!geometry)
        return choices;
    QString frame;
    if (Pxl::RiggableDeviceObject *owner = m_proxy->owner()) {
        try {
            frame = owner->firstComponentDescription().id;
        } catch (const std::out_of_range &) {
        }
    }
    // Connections are keyed by the configuration of the first component.
    if (frame.isEmpty() && m_proxy->owner() && m_proxy->owner()->componentCount() > 0)
        frame = m_proxy->owner()->componentProxy(0)->componentType();
    const std::vector<double> angles = geometry->connection(nextKey, frame).allowedAngles;
    const QStringList names = geometry->allowedAngleNames(nextKey, frame);
    for (size_t i = 0; i < angles.size(); ++i) {
        // Names may be fewer than angles. With angles 0 and 2.5 and the single name \"A\", the
        // labels are \"A\" and \"2.5°\", the latter with the decimal sign of the locale.
        const QString label = int(i) < names.size() ? names.at(int(i))
                                                     : QStringLiteral("%1°").arg(QLocale().toString(angles[i], 'f', 1));
        choices.append({angles[i], label});
    }
    return choices;
}

std::optional<Pxl::ComponentGeometry> RiggingSubEditor::ComponentRow::componentGeometry() const
{
    // Without a proxy the answer is a default geometry and not nullopt, so a filled optional does
    // not prove that there is a component. angleChoices therefore tests m_proxy first.
    if (!m_proxy)
        return Pxl::ComponentGeometry();
    return m_proxy->geometry();
}

void RiggingSubEditor::ComponentRow::refillFilterSettings()
{
    Pxl::ScenarioSpeakerLibrary *library = m_editor->speakerLibrary();
    const QStringList settings =
        library && m_proxy ? library->componentFilterSettings(m_proxy->componentType()) : QStringList();
    // One setting or none leaves nothing to choose, so the box is hidden and its old entries are
    // left as they are.
    m_filterSettingBox->setVisible(settings.size() > 1);
    if (settings.size() <= 1)
        return;
    const QSignalBlocker blocker(m_filterSettingBox);
    m_filterSettingBox->clear();
    for (int i = 0; i < settings.size(); ++i)
        m_filterSettingBox->addItem(settings[i], i);
    // More than one setting can only come from a library and a proxy, so m_proxy is not null here.
    // The data is the position in the list, so setting 1 selects the second name.
    m_filterSettingBox->setCurrentIndex(m_filterSettingBox->findData(m_proxy->filterSetting()));
}

void RiggingSubEditor::ComponentRow::updateGainVisibility()
{
    Pxl::RiggableDeviceObject *owner = m_proxy ? m_proxy->owner() : nullptr;
    // The gain shows only for components of category 0, and not at all in systems for which
    // isSystemCategory3Or4 is true or when the proxy has no owner.
    m_gainBox->setVisible(m_proxy && m_proxy->category() == 0 && owner && !owner->isSystemCategory3Or4());
}

void RiggingSubEditor::ComponentRow::onOwnTypeChanged()
{
    // Filter settings, gain and the angles against the previous component all follow from the
    // row's own type. They are refilled before the values are written into them.
    refillFilterSettings();
    updateGainVisibility();
    if (m_previous)
        refillAngles();
    writeValues();
}

void RiggingSubEditor::ComponentRow::onPreviousTypeChanged()
{
    // The allowed types and the angles both depend on the component before this one. Filter
    // settings and gain do not, so they are left alone.
    refillTypes();
    refillAngles();
    writeValues();
}

void RiggingSubEditor::ComponentRow::refreshTypes()
{
    refillTypes();
    writeValues();
}

void RiggingSubEditor::ComponentRow::updateLock()
{
    // Works on the container of type, filter and gain. The angle widget is outside it and stays
    // usable on a locked object.
    if (m_typeWidget)
        m_typeWidget->setEnabled(!m_editor->isLocked());
}

// ---------------------------------------------------------------- editor

RiggingSubEditor::RiggingSubEditor(QWidget *parent)
    : QWidget(parent)
    , m_connector(new WidgetModelConnector(this))
{
    setObjectName(QStringLiteral("RiggingSubEditor"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *heading = new QLabel(QStringLiteral("<h3>Rigging</h3>"), this);
    heading->setProperty("ver4_style", QStringLiteral("heading"));
    outer->addWidget(heading);

    m_componentCount = new CautiousSpinBox(this);
    m_componentCount->setObjectName(QStringLiteral("componentCountBox"));
    // The upper limit depends on the system and is set in refresh.
    m_componentCount->setMinimum(1);
    m_weight = new CautiousDoubleSpinBox(this);
    m_weight->setObjectName(QStringLiteral("weightBox"));
    m_weight->setSuffix(QStringLiteral(" kg"));
    m_weight->setRange(0.0, 9999.0);
    m_weight->setDecimals(2);
    m_weight->setReadOnly(true);
    m_weight->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_delta = new CautiousDoubleSpinBox(this);
    m_delta->setObjectName(QStringLiteral("deltaBox"));
    m_delta->setSuffix(QStringLiteral("°"));
    // The whole range of the delta: a centre of gravity beside or above the
    // pin point is shown as it is, never clamped to a value it does not have.
    m_delta->setRange(-180.0, 180.0);
    m_delta->setDecimals(1);
    m_delta->setReadOnly(true);
    m_delta->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pinpoint = new CautiousSpinBox(this);
    m_pinpoint->setObjectName(QStringLiteral("pinpointBox"));
    m_pinpoint->setProperty("dynamic", true);
    m_manualPinpoint = new QPushButton(QStringLiteral("Manual Select"), this);
    m_manualPinpoint->setObjectName(QStringLiteral("manualPinpointButton"));
    m_manualPinpoint->setCheckable(true);
    m_autoSplay = new ActionPushButton(riggingIcon(QStringLiteral("wand32")), this);
    m_autoSplay->setObjectName(QStringLiteral("autoSplayButton"));
    m_resetSplay = new ActionPushButton(riggingIcon(QStringLiteral("recycle32")), this);
    m_resetSplay->setObjectName(QStringLiteral("resetSplayButton"));

    auto *deltaLabel = new QLabel(QStringLiteral("Delta"), this);
    auto *pinpointLabel = new QLabel(QStringLiteral("Pinpoint"), this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Component Count"), this), 0, 0);
    grid->addWidget(m_componentCount, 0, 1);
    grid->addWidget(m_autoSplay, 0, 2, 1, 2);
    grid->addWidget(m_resetSplay, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Weight"), this), 2, 0);
    grid->addWidget(m_weight, 2, 1);
    grid->addWidget(deltaLabel, 2, 2);
    grid->addWidget(m_delta, 2, 3);
    grid->addWidget(pinpointLabel, 3, 0);
    grid->addWidget(m_pinpoint, 3, 1);
    grid->addWidget(m_manualPinpoint, 3, 2, 1, 2);
    outer->addLayout(grid);
    // These are shown or hidden together, depending on whether the first component has pin points.
    // The two labels are listed because no member keeps them.
    m_pinpointWidgets = {m_pinpoint, m_manualPinpoint, m_delta, deltaLabel, pinpointLabel};

    m_grid = new StaggeredLayout(QStringLiteral("Component Type"), QStringLiteral("Angle"));
    m_grid->setContentsMargins(0, 6, 0, 0);
    outer->addLayout(m_grid);

    m_connector->addSpinBox(QStringLiteral("calc.n_components_wo_baseframe"), m_componentCount);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.weight"), m_weight);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.delta"), m_delta);
    m_connector->addCheckBox(QStringLiteral("ls.is_manual_pinpoint"), m_manualPinpoint);
    // Stored from 0, shown from 1.
    m_connector->addCustomWidget(QStringLiteral("ls.pinpoint"), m_pinpoint, [this](QWidget *, const QVariant &value) {
        // Without the blocker, showing a value would run the handler below and write it back to
        // the object.
        const QSignalBlocker blocker(m_pinpoint);
        m_pinpoint->setValue(value.toInt() + 1);
    });
    connect(m_pinpoint, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int shown) {
        if (m_object)
            m_object->setValue(m_connector->prefix() + QStringLiteral("ls.pinpoint"), shown - 1);
    });
    // Stays disabled until refresh finds an object.
    setEnabled(false);
}

RiggingSubEditor::~RiggingSubEditor()
{
    // Cut while the members still exist. QObject would drop the connections only after they are
    // destroyed.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    // The rows go before QWidget's destructor deletes the widgets they point to, which are
    // children of this editor.
    m_rows.clear();
}

bool RiggingSubEditor::isLocked() const
{
    return m_object && m_object->hasDeviceUniqueId();
}

Pxl::ScenarioSpeakerLibrary *RiggingSubEditor::speakerLibrary() const
{
    return m_object ? m_object->speakerLibrary() : nullptr;
}

Pxl::ScenarioSpeakerLibrary::SystemInfo RiggingSubEditor::systemDescription() const
{
    Pxl::ScenarioSpeakerLibrary *library = speakerLibrary();
    // A library is only returned together with an object, so m_object needs no check of its own
    // here.
    return library ? library->systemInfo(m_object->speakerSystemType()) : Pxl::ScenarioSpeakerLibrary::SystemInfo();
}

void RiggingSubEditor::setObject(Pxl::RiggableDeviceObject *object)
{
    // The same object again keeps its connections and only has the form refreshed.
    if (object != m_object) {
        for (const QMetaObject::Connection &connection : qAsConst(m_connections))
            disconnect(connection);
        m_connections.clear();
        m_object = object;
        if (m_object) {
            m_connections << connect(m_object.data(), &Pxl::AbstractPersistentObject::somethingChanged, this,
                                     &RiggingSubEditor::onObjectChanged);
            // Only a single system has this signal. Groups report component changes through
            // somethingChanged, which onObjectChanged takes apart.
            if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(m_object.data()))
                m_connections << connect(system, &Pxl::LoudspeakerSystemObject::somethingChangedOnComponent, this,
                                         &RiggingSubEditor::onComponentChanged);
            m_connector->setObject(m_object, m_object->systemKeyPrefix());
        } else {
            m_connector->setObject(nullptr, QString());
        }
    }
    refresh();
}

void RiggingSubEditor::refresh()
{
    setEnabled(m_object);
    if (m_object) {
        // Lowering the maximum can clamp the shown number and emit valueChanged, which must not
        // pass for a choice of the user. qMax keeps the limit at 1, the box's minimum, when no
        // description is available.
        const QSignalBlocker blocker(m_componentCount);
        m_componentCount->setMaximum(qMax(1, systemDescription().maxComponents));
    }
    // The rows come first, since updatePinpointMode sets up the angle box of the first row.
    rebuildRows();
    m_connector->updateWidgets();
    updatePinpointMode();
    updatePinpointChoices();
    m_resetSplay->setAction(m_actions && m_object ? m_actions->resetSplayAction(m_object) : nullptr);
    // The cast gives null for a group, which hides the auto splay button and clears its action.
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(m_object.data());
    m_autoSplay->setAction(m_actions && system ? m_actions->autoSplayAction(system) : nullptr);
    m_autoSplay->setVisible(system);
    updateLock();
}

void RiggingSubEditor::refreshComponentTypes()
{
    if (!m_object)
        return;
    // Renews the allowed types in place, without recreating the rows or their widgets.
    for (const auto &row : m_rows)
        row->refreshTypes();
}

void RiggingSubEditor::updateDirection()
{
    // Call this only while the grid is empty. The grid finds its last row by the direction, so a
    // change with rows in place would take out the wrong cells.
    m_grid->setDirection(m_object && m_object->componentCount() > 0 && m_object->isFirstComponentKnown()
                             ? StaggeredLayout::BottomUp
                             : StaggeredLayout::TopDown);
}

void RiggingSubEditor::rebuildRows()
{
    // Emptied under the old direction, before updateDirection may change it.
    while (!m_rows.empty())
        removeLastRow();
    if (!m_object)
        return;
    updateDirection();
    syncRowCount();
}

void RiggingSubEditor::relayoutRows()
{
    // Takes the cells out but keeps the row objects and their widgets, then places them again in
    // component order under the new direction.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_grid->removeLastRow();
    updateDirection();
    for (const auto &row : m_rows)
        m_grid->addRow(row->typeWidget(), row->angleWidget());
}

void RiggingSubEditor::appendRow()
{
    ComponentRow *previous = m_rows.empty() ? nullptr : m_rows.back().get();
    // The row count before push_back is the new component's index, so row 3 edits component 3. The
    // raw pointer to the previous row stays valid when the vector grows, because only the
    // unique_ptrs move.
    auto row = std::make_unique<ComponentRow>(this, previous, m_object->componentProxy(int(m_rows.size())));
    m_grid->addRow(row->typeWidget(), row->angleWidget());
    m_rows.push_back(std::move(row));
}

void RiggingSubEditor::removeLastRow()
{
    // The cells leave the grid before the row is destroyed, which keeps the grid's counter in step
    // with the number of rows.
    m_grid->removeLastRow();
    m_rows.pop_back();
}

void RiggingSubEditor::syncRowCount()
{
    if (!m_object)
        return;
    // Works at the end only, so the remaining rows keep their widgets and their previous pointers.
    // Going from 3 rows to 5 adds rows for components 3 and 4.
    const int n = m_object->componentCount();
    while (int(m_rows.size()) < n)
        appendRow();
    while (int(m_rows.size()) > n)
        removeLastRow();
}

void RiggingSubEditor::onObjectChanged(const QString &key)
{
    // A destroyed object leaves everything as it is until the next refresh.
    if (!m_object)
        return;
    if (key == QLatin1String("calc.n_components_wo_baseframe")) {
        syncRowCount();
        updateLock();
    } else if (key == QLatin1String("calc.base_setup")) {
        relayoutRows();
        rebuildRows();
        updatePinpointChoices();
    } else if (key.endsWith(QLatin1String("ls.is_manual_pinpoint"))) {
        updatePinpointMode();
    } else if (key.endsWith(QLatin1String("dsp.unique_id"))) {
        updateLock();
    } else {
        // A group announces its components' keys as its own.
        static const QRegularExpression groupComponentKey(QStringLiteral("^calc\\.cmpts\\.(\\d+)\\.(.+)$"));
        const QRegularExpressionMatch match = groupComponentKey.match(key);
        // For a group, \"calc.cmpts.2.component_type\" becomes key \"component_type\" at index 2.
        // A single system already reports this through its own signal and would otherwise be
        // handled twice.
        if (match.hasMatch() && !qobject_cast<Pxl::LoudspeakerSystemObject *>(m_object.data()))
            onComponentChanged(match.captured(2), match.captured(1).toInt());
    }
}

void RiggingSubEditor::onComponentChanged(const QString &key, int index)
{
    // Only a new type changes what can be chosen. Indices without a row are ignored.
    if (!m_object || key != QLatin1String("component_type") || index < 0 || index >= int(m_rows.size()))
        return;
    m_rows[size_t(index)]->onOwnTypeChanged();
    // A new type at index 2 refills row 2 and then row 3, whose allowed types and angles come from
    // row 2.
    if (index + 1 < int(m_rows.size()))
        m_rows[size_t(index) + 1]->onPreviousTypeChanged();
}

void RiggingSubEditor::updatePinpointMode()
{
    if (!m_object)
        return;
    // Either the pin point or the first angle is open to input: manual mode frees the pin point
    // and makes the angle read-only, automatic mode does the reverse.
    const bool manual = m_object->isManualPinpoint();
    m_pinpoint->setReadOnly(!manual);
    m_pinpoint->setButtonSymbols(manual ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    repolishRiggingWidget(m_pinpoint);
    if (!m_rows.empty()) {
        if (CautiousDoubleSpinBox *angle = m_rows.front()->angleSpinBox()) {
            angle->setReadOnly(manual);
            angle->setButtonSymbols(manual ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
            repolishRiggingWidget(angle);
        }
    }
}

void RiggingSubEditor::updatePinpointChoices()
{
    if (!m_object)
        return;
    int n = 0;
    // Without components there is no description to ask for, and n stays 0, which hides the pin
    // point widgets.
    if (m_object->componentCount() > 0)
        n = m_object->firstComponentDescription().pinPoints.size();
    for (QWidget *widget : qAsConst(m_pinpointWidgets))
        widget->setVisible(n > 0);
    if (n > 0) {
        // A smaller range can clamp the value and emit valueChanged. If 8 pin points become 5
        // while 7 is shown, the box drops to 5 and, unblocked, would store 4.
        const QSignalBlocker blocker(m_pinpoint);
        m_pinpoint->setRange(1, n);
        m_connector->updateWidget(m_pinpoint);
    }
}

void RiggingSubEditor::updateLock()
{
    // A locked object keeps its number of components as well as their types, filter settings and
    // gains.
    m_componentCount->setEnabled(!isLocked());
    for (const auto &row : m_rows)
        row->updateLock();
}
