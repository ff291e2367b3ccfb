/*
 * Shows and edits the first component of a riggable device through two connectors: one bound to
 * the device for the weight, one bound to the component's own target for tilt, type and filter
 * setting. setObject drives everything: it takes a new component proxy, refills the two combo
 * boxes from the speaker library, rebinds both connectors and only then lets them load the
 * widgets. That order matters, because a combo box can show a value only once its entries exist.
 */
#include "scenario/editors/singlespeakereditor.h"

#include <QGridLayout>
#include <QLabel>

#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenariologcategories.h"

SingleSpeakerEditor::SingleSpeakerEditor(QWidget *parent)
    : QWidget(parent)
    , m_objectConnector(new WidgetModelConnector(this))
    , m_componentConnector(new WidgetModelConnector(this))
{
    setObjectName(QStringLiteral("SingleSpeakerEditor"));
    m_componentType = new CautiousComboBox(this);
    m_componentType->setObjectName(QStringLiteral("componentTypeBox"));
    m_filterSetting = new CautiousComboBox(this);
    m_filterSetting->setObjectName(QStringLiteral("filterSettingBox"));
    m_weight = new CautiousDoubleSpinBox(this);
    m_weight->setObjectName(QStringLiteral("weightBox"));
    m_weight->setSuffix(QStringLiteral(" kg"));
    m_weight->setRange(0.0, 9999.0);
    m_weight->setDecimals(2);
    // The weight is display only: the box takes no typing and has no step buttons.
    m_weight->setReadOnly(true);
    m_weight->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_tilt = new CautiousDoubleSpinBox(this);
    m_tilt->setObjectName(QStringLiteral("tiltBox"));
    m_tilt->setRange(-90.0, 90.0);
    m_tilt->setSuffix(QStringLiteral("°"));
    m_tilt->setDecimals(1);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("Tilt"), this), 0, 0);
    layout->addWidget(m_tilt, 0, 1);
    layout->addWidget(new QLabel(tr("Weight"), this), 0, 2);
    layout->addWidget(m_weight, 0, 3);
    layout->addWidget(m_componentType, 1, 0, 1, 2);
    layout->addWidget(m_filterSetting, 1, 2, 1, 2);

    m_objectConnector->addDoubleSpinBox(QStringLiteral("calc.weight"), m_weight);
    m_componentConnector->addComboBoxByData(QStringLiteral("component_type"), m_componentType);
    m_componentConnector->addComboBoxByData(QStringLiteral("filter_setting"), m_filterSetting);
    m_componentConnector->addDoubleSpinBox(QStringLiteral("mount_angle"), m_tilt);
}

SingleSpeakerEditor::~SingleSpeakerEditor() = default;

void SingleSpeakerEditor::setObject(QObject *object)
{
    auto *riggable = qobject_cast<Pxl::RiggableDeviceObject *>(object);
    // The same device again keeps its proxy, entries and bindings and only reloads the values.
    // Null does not take this shortcut, so it goes on to clear the bindings below.
    if (riggable && riggable == m_object) {
        m_objectConnector->updateWidgets();
        m_componentConnector->updateWidgets();
        return;
    }
    m_object = riggable;
    // The old proxy belongs to the previous device, so it goes even when the new device has no
    // component to replace it.
    m_proxy.reset();
    if (m_object && m_object->componentCount() > 0)
        m_proxy = m_object->componentProxy(0);
    if (m_object) {
        fillComponentTypes();
        Pxl::ScenarioSpeakerLibrary *library = m_object->speakerLibrary();
        // The list stays empty without a library or a proxy, so the proxy is used further down
        // only where it exists.
        const QStringList settings =
            library && m_proxy ? library->componentFilterSettings(m_proxy->componentType()) : QStringList();
        // A box with one setting or none offers no choice and is hidden; its old entries then stay
        // in it unseen.
        m_filterSetting->setVisible(settings.size() > 1);
        if (settings.size() > 1) {
            // The component connector is still bound to the previous target here, so the refill
            // must not send index changes.
            const QSignalBlocker blocker(m_filterSetting);
            m_filterSetting->clear();
            for (int i = 0; i < settings.size(); ++i)
                m_filterSetting->addItem(settings[i], i);
            // The item data is the position in the list. With three settings, a stored 2 selects
            // the third; a stored 5 is not found, and the resulting index -1 leaves the box
            // without a selection.
            m_filterSetting->setCurrentIndex(m_filterSetting->findData(m_proxy->filterSetting()));
        }
    }
    m_objectConnector->setObject(m_object, m_object ? m_object->systemKeyPrefix() : QString());
    if (m_proxy) {
        const auto target = m_proxy->target();
        m_componentConnector->setObject(target.first, target.second);
    } else {
        m_componentConnector->setObject(nullptr, QString());
    }
    m_objectConnector->updateWidgets();
    m_componentConnector->updateWidgets();
}

void SingleSpeakerEditor::fillComponentTypes()
{
    // Blocked for the same reason as the filter box. No selection is restored here; in setObject
    // the connectors' update follows.
    const QSignalBlocker blocker(m_componentType);
    m_componentType->clear();
    Pxl::ScenarioSpeakerLibrary *library = m_object ? m_object->speakerLibrary() : nullptr;
    const Pxl::ScenarioSpeakerLibrary::SystemInfo description =
        library ? library->systemInfo(m_object->speakerSystemType()) : Pxl::ScenarioSpeakerLibrary::SystemInfo();
    const QStringList types = description.availableComponentIds;
    if (types.isEmpty()) {
        qCCritical(lcScenarioEditors).noquote()
            << "Speaker" << (description.name.isEmpty() ? QStringLiteral("-- unknown --") : description.name)
            << "has no components defined!";
    }
    // The library is not null inside the loop, since without one the list of types is empty.
    for (const QString &type : types) {
        const std::optional<Pxl::ComponentGeometry> geometry = library->componentGeometry(type);
        // The geometry's name is only the label, with the type id standing in when it is missing
        // or empty; the id is the item data the connector works with.
        m_componentType->addItem(geometry && !geometry->name().isEmpty() ? geometry->name() : type, type);
    }
}
