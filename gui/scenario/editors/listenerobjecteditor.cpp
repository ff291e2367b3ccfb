/*
 * Edits one listener object at a time, with a header that selects it, shared position boxes and a
 * stack of pages for the different object types. A selection arrives in showRow(), which hands the
 * object to the connector, swaps the connections to it and calls updatePages() to fit the visible
 * parts to its type. Code that wants another object shown moves the header's selection, so that
 * selector and form stay in step. The constructor depends on order: form first, then the
 * connector's boxes, then the header.
 */
#include "scenario/editors/listenerobjecteditor.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "pxl/core/orv.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/editors/lisoareageompageannularsector.h"
#include "scenario/editors/lisoareageompagerect.h"
#include "scenario/editors/lisoareageompagesector.h"
#include "scenario/editors/lisoareageompagetrapez.h"
#include "scenario/editors/lisoaveragepage.h"
#include "scenario/editors/lisoformparts.h"
#include "scenario/editors/objecteditorheader.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenariologcategories.h"

namespace {

// Coordinates run from -1000 to 1000. The fields left out keep the defaults of BoxForm: steps of
// 0.1, two decimals and the suffix " m".
LisoFormParts::BoxForm listenerEditorPositionBox(const QString &label, const QString &name)
{
    return LisoFormParts::BoxForm{label, QString(), name, QString(), -1000.0, 1000.0};
}

} // namespace

// Without a database, or with models of another type, the model pointers are null. The form is
// still built, and the methods test the pointers before using them.
ListenerObjectEditor::ListenerObjectEditor(Pxl::ScenarioDbManager *db, QList<QAction *> addActions, QWidget *parent)
    : QWidget(parent)
    , m_model(db ? qobject_cast<Pxl::ListenerObjectsModel *>(db->listenerObjectsModel()) : nullptr)
    , m_autoEqs(db ? qobject_cast<Pxl::AutoEqsModel *>(db->autoEqsModel()) : nullptr)
    , m_cloneAction(new QAction(tr("Clone Current Listener Area"), this))
    , m_connector(new WidgetModelConnector(this))
{
    m_cloneAction->setObjectName(QStringLiteral("cloneListenerObjectAction"));
    buildForm();

    // The boxes exist only after buildForm(). Each line ties a key of the object to the widget
    // that shows it, and showRow() later supplies the object.
    m_connector->addDoubleSpinBox(QStringLiteral("pos_x"), m_xBox);
    m_connector->addDoubleSpinBox(QStringLiteral("pos_y"), m_yBox);
    m_connector->addDoubleSpinBox(QStringLiteral("pos_z"), m_zBox);
    m_connector->addDoubleSpinBox(QStringLiteral("dir_phi"), m_phiBox);
    m_connector->addCheckBox(QStringLiteral("is_computed"), m_isComputedBox);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.spl_total"), m_splBox);

    auto *separator = new QAction(this);
    separator->setSeparator(true);
    // The list was passed by value, so the caller's own list does not grow.
    addActions << separator << m_cloneAction;
    // Connected before the header gets its model: a scenario that already
    // holds listener objects selects its first one there, and the page shows
    // that object (not an empty page under its name).
    connect(m_header, &ObjectEditorHeader::objectSelected, this, &ListenerObjectEditor::showRow);
    m_header->setUp(m_connector, m_model, 2, addActions);
    connect(m_header, &ObjectEditorHeader::removeRequested, this, &ListenerObjectEditor::removeCurrent);
    connect(m_cloneAction, &QAction::triggered, this, [this] {
        // The object is looked up when the action fires, so the clone is made from whatever is
        // shown at that moment.
        if (m_model && m_object)
            m_model->cloneObject(m_object);
    });
    connect(m_createAutoEqButton, &QPushButton::clicked, this, &ListenerObjectEditor::createAutoEq);
    connect(m_colourButton, &QPushButton::clicked, this, &ListenerObjectEditor::changeColour);
    if (m_model) {
        // Brings a new object, created or cloned, into the editor at once. If several rows arrive
        // together, the first of them is selected.
        connect(m_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int) { m_header->setCurrentIndex(first); });
        // After a reset the selector may keep its row, which selects nothing
        // anew: the last row is shown either way.
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            m_header->setCurrentIndex(m_model->rowCount() - 1);
            // If the selector did report the change, this second call finds the same object and
            // returns early. An empty model gives row -1 here.
            showRow(m_model->rowCount() - 1);
        });
    }
    // Needed even if the header has selected something: when showRow() is not reached, or gets no
    // object while none is shown, the pages have not yet been fitted.
    updatePages();
}

ListenerObjectEditor::~ListenerObjectEditor() = default;

// Creates the widgets the rest of the class relies on, so it runs once and before anything is
// connected. What is visible for which object is decided later in updatePages().
void ListenerObjectEditor::buildForm()
{
    setObjectName(QStringLiteral("ListenerObjectEditor"));
    resize(389, 633);
    setWindowTitle(tr("Form"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    m_header = new ObjectEditorHeader(this);
    m_header->setObjectName(QStringLiteral("headerWidget"));
    layout->addWidget(m_header);

    m_basicControlsWidget = new QWidget(this);
    m_basicControlsWidget->setObjectName(QStringLiteral("basicControlsWidget"));
    m_basicControlsWidget->setMinimumSize(100, 100);
    m_basicControlsWidget->setProperty("ver4_style", QStringLiteral("transparent"));
    auto *basicGrid = new QGridLayout(m_basicControlsWidget);
    basicGrid->setObjectName(QStringLiteral("gridLayout"));
    LisoFormParts::setThreeEqualColumns(basicGrid);
    basicGrid->addWidget(LisoFormParts::largeHeading(m_basicControlsWidget, QStringLiteral("label_2"),
                                                     tr("Position (front centre)")),
                         0, 0, 1, 2);
    m_xBox = LisoFormParts::addBox(m_basicControlsWidget, basicGrid, 1, 0,
                                   listenerEditorPositionBox(tr("x = "), QStringLiteral("xBox")));
    m_yBox = LisoFormParts::addBox(m_basicControlsWidget, basicGrid, 1, 1,
                                   listenerEditorPositionBox(tr("y = "), QStringLiteral("yBox")));
    // Taken as a variable, unlike x and y, because the height box adds a tool tip to the common
    // form.
    LisoFormParts::BoxForm z = listenerEditorPositionBox(tr("z = "), QStringLiteral("zBox"));
    z.boxToolTip = tr("height");
    m_zBox = LisoFormParts::addBox(m_basicControlsWidget, basicGrid, 1, 2, z);
    basicGrid->addWidget(
        LisoFormParts::richHeading(m_basicControlsWidget, QStringLiteral("label_6"), tr("<h3>Orientation</h3>")), 2, 0);
    // The values follow the field order of BoxForm, so a field inserted there shifts them. They
    // give whole degrees from 0 to 360 in steps of 1, and the last true selects the AngleSpinBox.
    m_phiBox = LisoFormParts::addBox(m_basicControlsWidget, basicGrid, 3, 0,
                                     {tr("φ = "), QString(), QStringLiteral("phiBox"), QString(), 0.0, 360.0, 1.0, 0,
                                      QStringLiteral("°"), true, true});
    layout->addWidget(m_basicControlsWidget);

    m_extraStack = new QStackedWidget(this);
    m_extraStack->setObjectName(QStringLiteral("extraStack"));
    // The pages are created without a parent; addWidget() below makes the stack their owner.
    m_rectPage = new LisoAreaGeomPageRect();
    m_rectPage->setObjectName(QStringLiteral("rectPage"));
    m_sectorPage = new LisoAreaGeomPageSector();
    m_sectorPage->setObjectName(QStringLiteral("sectorPage"));
    m_annulPage = new LisoAreaGeomPageAnnularSector();
    m_annulPage->setObjectName(QStringLiteral("annulPage"));
    m_trapezPage = new LisoAreaGeomPageTrapez();
    m_trapezPage->setObjectName(QStringLiteral("trapezPage"));
    m_averagePage = new LisoAveragePage();
    m_averagePage->setObjectName(QStringLiteral("averagePage"));
    m_extraStack->addWidget(m_rectPage);
    m_extraStack->addWidget(m_sectorPage);
    m_extraStack->addWidget(m_annulPage);
    m_extraStack->addWidget(m_trapezPage);
    m_extraStack->addWidget(m_averagePage);
    // Index 4 is the averaging page, the last of the five added. It is a starting state, since
    // updatePages() picks the page by object type.
    m_extraStack->setCurrentIndex(4);
    PxaGui::sizeStackToCurrentPage(m_extraStack);
    layout->addWidget(m_extraStack);

    layout->addWidget(LisoFormParts::sunkenLine(this, QStringLiteral("line_2")));

    m_soundFieldWidget = new QWidget(this);
    m_soundFieldWidget->setObjectName(QStringLiteral("soundFieldWidget"));
    m_soundFieldWidget->setMinimumSize(100, 50);
    m_soundFieldWidget->setProperty("ver4_style", QStringLiteral("transparent"));
    auto *soundGrid = new QGridLayout(m_soundFieldWidget);
    soundGrid->setObjectName(QStringLiteral("gridLayout_2"));
    soundGrid->setContentsMargins(0, 0, 0, 0);
    soundGrid->setColumnStretch(0, 1);
    soundGrid->setColumnStretch(1, 1);
    soundGrid->addWidget(
        LisoFormParts::richHeading(m_soundFieldWidget, QStringLiteral("label_9"), tr("<h3>Sound Field</h3>")), 0, 0, 1,
        2);
    auto *splLabel = new QLabel(tr("Total SPL"), m_soundFieldWidget);
    splLabel->setObjectName(QStringLiteral("label"));
    soundGrid->addWidget(splLabel, 1, 0);
    m_splBox = new QDoubleSpinBox(m_soundFieldWidget);
    m_splBox->setObjectName(QStringLiteral("splBox"));
    // The level is a result and not an input, so the box can neither be typed in nor stepped.
    m_splBox->setReadOnly(true);
    m_splBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_splBox->setDecimals(1);
    m_splBox->setRange(-100.0, 200.0);
    m_splBox->setSuffix(QStringLiteral(" dB"));
    // Qt shows this text in place of the minimum, so a value of -100 dB, or a lower one clamped to
    // it, appears as "-".
    m_splBox->setSpecialValueText(QStringLiteral("-"));
    splLabel->setBuddy(m_splBox);
    soundGrid->addWidget(m_splBox, 1, 1);
    layout->addWidget(m_soundFieldWidget);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_5"));
    buttons->setContentsMargins(-1, -1, -1, 0);
    m_isComputedBox = new QCheckBox(tr("Compute Sound Field"), this);
    m_isComputedBox->setObjectName(QStringLiteral("isComputedBox"));
    m_isComputedBox->setChecked(true);
    m_colourButton = new QPushButton(tr("Change Colour ..."), this);
    m_colourButton->setObjectName(QStringLiteral("colourButton"));
    buttons->addWidget(m_isComputedBox, 1);
    buttons->addWidget(m_colourButton, 1);
    layout->addLayout(buttons);

    layout->addWidget(LisoFormParts::sunkenLine(this, QStringLiteral("line_4")));

    m_createAutoEqButton = new QPushButton(tr("Create Subsystem for this Object ..."), this);
    m_createAutoEqButton->setObjectName(QStringLiteral("createAutoEqButton"));
    layout->addWidget(m_createAutoEqButton);
    // Takes up the spare height, which keeps the controls together at the top when parts above are
    // hidden.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// Goes through the header instead of calling showRow(), so that the selector names the object on
// the page. A null object leaves the current one in place.
void ListenerObjectEditor::showObject(Pxl::ListenerObject *object)
{
    if (!object || !m_model)
        return;
    m_header->setCurrentIndex(m_model->rowOfId(object->id()));
}

void ListenerObjectEditor::showRow(int row)
{
    Pxl::ListenerObject *object = m_model ? m_model->listenerObjectAt(row) : nullptr;
    // Comes before the early return, so the connector is handed the object even when the editor
    // already shows it.
    m_connector->setObject(object, QString());
    // Going on with the same object would rebuild its connections and emit showingObject() again
    // for no change.
    if (object == m_object)
        return;
    // Cuts just the connections made below for the previous object. Left in place, a colour change
    // there would still redraw the button icon of this editor.
    for (const QMetaObject::Connection &connection : qAsConst(m_objectConnections))
        disconnect(connection);
    m_objectConnections.clear();
    m_object = object;
    if (object) {
        // The form has to be fitted again when the shown object is deleted while it is open.
        m_objectConnections << connect(object, &QObject::destroyed, this, &ListenerObjectEditor::updatePages);
        m_objectConnections << connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this,
                                       [this](const QString &key) {
                                           if (key == QLatin1String("colour"))
                                               updateColourIcon();
                                       });
    }
    updatePages();
    // Emitted last, so receivers find the editor already fitted to the new object. The pointer is
    // null when nothing is shown.
    emit showingObject(m_object);
}

// Derives the state of the whole form from m_object and keeps nothing from the previous run, so it
// may be called at any time after buildForm(). The switch collects the choices and the lines after
// it apply them.
void ListenerObjectEditor::updatePages()
{
    m_header->updateButtons();
    Pxl::ListenerObject *object = m_object;
    const bool shown = object != nullptr;
    m_createAutoEqButton->setEnabled(shown);
    m_colourButton->setEnabled(shown);
    m_isComputedBox->setEnabled(shown);

    // These starting values describe an editor without an object: no page, no position boxes, no
    // sound field and no cloning.
    QWidget *page = nullptr;
    bool basicShown = false;
    bool basicEnabled = true;
    bool soundField = false;
    bool clone = false;
    if (object) {
        basicShown = true;
        clone = true;
        switch (object->objectType()) {
        // A single position has no geometry page. It is the one type that shows the sound field,
        // and it cannot be cloned.
        case Pxl::Orv::Position:
            soundField = true;
            clone = false;
            break;
        case Pxl::Orv::RectangleArea:
            page = m_rectPage;
            break;
        case Pxl::Orv::TrapeziumArea:
        // Both kinds of trapezium are edited on the same page.
        case Pxl::Orv::RightTrapeziumArea:
            page = m_trapezPage;
            break;
        case Pxl::Orv::SectorArea:
            page = m_sectorPage;
            break;
        case Pxl::Orv::AnnularSectorArea:
            page = m_annulPage;
            break;
        case Pxl::Orv::Average:
            page = m_averagePage;
            // The averaging page replaces the position and orientation boxes instead of joining
            // them.
            basicShown = false;
            break;
        default:
            // For other types the position boxes remain visible but greyed out, so the values can
            // be read and not edited.
            basicEnabled = false;
            clone = false;
            break;
        }
    }
    m_basicControlsWidget->setVisible(basicShown);
    m_basicControlsWidget->setEnabled(basicEnabled);
    m_soundFieldWidget->setVisible(soundField);
    m_cloneAction->setEnabled(clone);
    // Without a page the stack keeps its previous one, which does not show because the stack is
    // hidden next.
    if (page)
        m_extraStack->setCurrentWidget(page);
    m_extraStack->setVisible(page != nullptr);
    // Pages that do not fit the object drop theirs, so that their hidden
    // boxes reach no object.
    m_rectPage->setObject(page == m_rectPage ? object : nullptr);
    m_sectorPage->setObject(page == m_sectorPage ? object : nullptr);
    m_annulPage->setObject(page == m_annulPage ? object : nullptr);
    m_trapezPage->setObject(page == m_trapezPage ? object : nullptr);
    // At most one of these five comparisons holds, so one page at most has an object. When page is
    // null they all get null.
    m_averagePage->setObject(page == m_averagePage ? object : nullptr);

    if (object) {
        // A newly shown object sends no colour change, so its icon is fetched here. Later changes
        // arrive through the handler set up in showRow().
        updateColourIcon();
        m_connector->updateWidgets();
    }
}

void ListenerObjectEditor::updateColourIcon()
{
    if (m_object)
        m_colourButton->setIcon(m_object->icon());
}

void ListenerObjectEditor::changeColour()
{
    if (!m_object)
        return;
    const QColor colour = PxaGui::Prompter::instance().pickColour(
        this, m_object->colour(), tr("Change Colour of \"%1\"").arg(m_object->name()));
    // An invalid colour means that nothing was picked. The object is tested again because it may
    // have gone while the picker was open.
    if (colour.isValid() && m_object)
        m_object->setColour(colour);
}

void ListenerObjectEditor::createAutoEq()
{
    if (!m_object || !m_autoEqs)
        return;
    // This runs as a slot, and Qt does not support exceptions that leave a slot. A failure is
    // therefore logged, and the editor goes on showing the object.
    try {
        m_autoEqs->createAutoEqForListener(m_object);
    } catch (const std::exception &error) {
        qCWarning(lcScenarioEditors).noquote() << "Failed to create a subsystem:" << error.what();
    }
}

void ListenerObjectEditor::removeCurrent()
{
    if (!m_object)
        return;
    try {
        // As in createAutoEq(), a failure ends in the log and not in the event loop. The object is
        // then still shown.
        m_object->removeFromDb();
    } catch (const std::exception &error) {
        qCWarning(lcScenarioEditors).noquote() << "Failed to remove" << m_object->name() << ":" << error.what();
    }
}

Pxl::ListenerObject *ListenerObjectEditor::currentObject() const
{
    // Null while no object is selected, so callers have to test it.
    return m_object;
}
