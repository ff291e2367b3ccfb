/*
 * Shows the scenario's preset library as a searchable table with a details pane below it. The
 * library model feeds the search model, which feeds the table, so rows in the table are rows of
 * the search model. The details are rebuilt as HTML from the selection whenever it or the rows
 * change. Rename requests and download progress come back as signals from the library model and
 * end in the table's cell editor, the busy animation or a message. Two further buttons open
 * dialogs on the connected devices when the presets model supports it.
 */
#include "scenario/editors/presetlibraryeditor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/containers/extendedbusyanimation.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/fancytabledelegate.h"
#include "common/views/partiallysortableheaderview.h"
#include "common/views/styleduserpresetdecorations.h"
#include "common/views/userpresettableview.h"
#include "common/views/validatingdelegate.h"
#include "pxl/libraries/localpresetlibraryglobalmodel.h"
#include "pxl/libraries/userpresetlocalnamevalidator.h"
#include "pxl/mapping/mapperpresetlibrarylink.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/filtermodelpresetsearch.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariopresetsmodel.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "scenario/editors/inerttextbrowser.h"
#include "scenario/views/connecteddevicesoverview.h"
#include "scenario/views/readonlylibexaminedialog.h"
#include "scenario/views/readonlylibuploaddialog.h"

namespace {

// Values of the category in a preset's device specification. The category that componentListHtml
// asks the speaker library for is a separate numbering.
constexpr int AmplifierCategory = 0;
constexpr int SpeakerSystemCategory = 1;

QString noProfileHtml()
{
    return QObject::tr("<p><b>ERROR</b>: Preset contains no device specification</p>");
}

} // namespace

// Models are created before widgets and in order of dependence: the library takes the link, the
// search model takes the library, and the table takes the search model and the validator.
PresetLibraryEditor::PresetLibraryEditor(Pxl::ScenarioDbManager *scenario,
                                         Pxl::SystemConnectedDevicesModel *connectedDevices, QWidget *parent)
    : QWidget(parent)
    , m_scenario(scenario)
    , m_connected(connectedDevices)
{
    setObjectName(QStringLiteral("PresetLibraryEditor"));
    resize(402, 475);
    setWindowTitle(tr("Form"));
    Pxl::ScenarioPresetsModel *presets = scenario ? scenario->presetsModel() : nullptr;
    // The link needs a mapper, so it is created only when there is a device model that has one.
    if (connectedDevices && connectedDevices->mapper())
        m_link = new Pxl::MapperPresetLibraryLink(connectedDevices->mapper(), this);
    m_validator = new Pxl::UserPresetLocalNameValidator(presets, this);
    m_library = new Pxl::LocalPresetLibraryGlobalModel(scenario, m_link, this);
    m_library->setDecorations(std::make_shared<PxaGui::StyledUserPresetListDecorations>());
    m_search = new Pxl::FilterModelPresetSearch(m_library, presets, this);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_quickSearch = new QLineEdit(this);
    m_quickSearch->setObjectName(QStringLiteral("quickSearchEdit"));
    m_quickSearch->setClearButtonEnabled(true);
    m_quickSearch->setPlaceholderText(tr("Search in Preset Lib"));
    layout->addWidget(m_quickSearch);

    m_table = new UserPresetTableView(this);
    m_table->setObjectName(QStringLiteral("overviewTable"));
    // Clicks and keys do not open a cell editor. Editing starts in renamePreset, which gives the
    // validator its preset first.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    // A drag copies by default, so dropping a preset elsewhere does not ask for its removal here.
    m_table->setDefaultDropAction(Qt::CopyAction);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setProperty("hasHeader", true);
    m_table->verticalHeader()->setVisible(false);
    // Replaces the table's header, so the resize modes and the sorting must be set afterwards to
    // apply to this one.
    m_table->setHorizontalHeader(new PartiallySortableHeaderView({0, 1}, m_table));
    m_table->setItemDelegate(new PxaGui::FancyTableDelegate(m_table));
    // Takes precedence over the table's general delegate in the name column. Views do not own
    // their delegates, hence the table as parent of both.
    m_table->setItemDelegateForColumn(0, new ValidatingDelegate(m_validator, m_table));
    // Has to precede the resize mode of section 0, which exists only once the model has columns,
    // and the connection to the selection model, which setModel replaces.
    m_table->setModel(m_search);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 0 takes the width that the other columns, sized to their contents, leave over.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(0, Qt::AscendingOrder);
    layout->addWidget(m_table);

    m_details = new InertTextBrowser(this);
    m_details->setObjectName(QStringLiteral("detailView"));
    m_details->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_details);

    m_readOnlyGroup = new QGroupBox(tr("Read-only Device Lib"), this);
    m_readOnlyGroup->setObjectName(QStringLiteral("readOnlyGroup"));
    auto *readOnlyLayout = new QHBoxLayout(m_readOnlyGroup);
    m_readOnlyUpload = new QPushButton(tr("Upload..."), m_readOnlyGroup);
    m_readOnlyUpload->setObjectName(QStringLiteral("readOnlyUploadButton"));
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_readOnlyUpload->setIcon(style->icon(QStringLiteral("boxupload32")));
    m_readOnlyExamine = new QPushButton(tr("Examine Device..."), m_readOnlyGroup);
    m_readOnlyExamine->setObjectName(QStringLiteral("readOnlyExamineButton"));
    readOnlyLayout->addWidget(m_readOnlyUpload);
    readOnlyLayout->addWidget(m_readOnlyExamine);
    layout->addWidget(m_readOnlyGroup);
    m_readOnlyGroup->hide();
    m_devices = new ConnectedDevicesOverview(connectedDevices, this);
    // The cast also gives null for a missing presets model, so without a scenario both buttons are
    // disabled as well.
    const bool readOnlyLib = qobject_cast<Pxl::PresetsSystemModel *>(presets) != nullptr;
    m_readOnlyUpload->setEnabled(readOnlyLib);
    m_readOnlyExamine->setEnabled(readOnlyLib);
    connect(m_readOnlyUpload, &QPushButton::clicked, this, &PresetLibraryEditor::openReadOnlyLibUpload);
    connect(m_readOnlyExamine, &QPushButton::clicked, this, &PresetLibraryEditor::openReadOnlyLibExamine);

    m_busy = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), this);

    connect(m_quickSearch, &QLineEdit::textChanged, m_search, &Pxl::FilterModelPresetSearch::setSearchText);
    // Works on the selection model made by setModel above; setting another model later would leave
    // this connection on the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PresetLibraryEditor::updateDetails);
    // A reset clears the selection without emitting selectionChanged, so the details would
    // otherwise keep describing presets that are no longer selected.
    connect(m_search, &QAbstractItemModel::modelReset, this, &PresetLibraryEditor::updateDetails);
    // The count shown without a selection follows presets added and removed.
    connect(m_search, &QAbstractItemModel::rowsInserted, this, &PresetLibraryEditor::updateDetails);
    connect(m_search, &QAbstractItemModel::rowsRemoved, this, &PresetLibraryEditor::updateDetails);
    connect(m_library, &Pxl::LocalPresetLibraryGlobalModel::presetRenameRequested, this,
            &PresetLibraryEditor::renamePreset);
    // The text is set before the animation starts. Both downloadFinished and downloadFailed switch
    // it off again.
    connect(m_library, &Pxl::LocalPresetLibraryGlobalModel::downloadStarted, this, [this](const QString &text) {
        m_busy->setExplanation(text);
        m_busy->setBusy(true);
    });
    connect(m_library, &Pxl::LocalPresetLibraryGlobalModel::downloadFinished, this, [this] { m_busy->setBusy(false); });
    connect(m_library, &Pxl::LocalPresetLibraryGlobalModel::downloadFailed, this,
            &PresetLibraryEditor::onDownloadFailed);
    connect(m_library, &Pxl::LocalPresetLibraryGlobalModel::presetSourceIdentificationFailed, this,
            &PresetLibraryEditor::onSourceIdentificationFailed);
    // Nothing is selected yet, so this fills the pane with the preset count.
    updateDetails();
}

PresetLibraryEditor::~PresetLibraryEditor() = default;

namespace {

// Window-modal on the editor, deleted when closed.
void openOn(QDialog *dialog)
{
    // QDialog::open returns at once and no pointer is kept here, so the dialog has to delete
    // itself. Having the editor as parent covers the case that the editor goes first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

} // namespace

// Casts the model again instead of relying on the button's state, and does nothing if the scenario
// or the suitable model is absent.
void PresetLibraryEditor::openReadOnlyLibUpload()
{
    auto *presets = m_scenario ? qobject_cast<Pxl::PresetsSystemModel *>(m_scenario->presetsModel()) : nullptr;
    if (!presets)
        return;
    openOn(new ReadOnlyLibUploadDialog(presets, m_devices, m_scenario->scenario(), this));
}

void PresetLibraryEditor::openReadOnlyLibExamine()
{
    auto *presets = m_scenario ? qobject_cast<Pxl::PresetsSystemModel *>(m_scenario->presetsModel()) : nullptr;
    if (!presets)
        return;
    openOn(new ReadOnlyLibExamineDialog(presets, m_devices, this));
}

bool PresetLibraryEditor::isBusy() const
{
    return m_busy->isBusy();
}

void PresetLibraryEditor::updateDetails()
{
    m_details->setHtml(detailsHtml());
}

// Chooses among three texts: the count for no preset, a full description for one, and a summary
// for several. Each returns an HTML fragment in which names and labels are escaped.
QString PresetLibraryEditor::detailsHtml() const
{
    QList<Pxl::PresetObject *> presets;
    // Full rows are selected, so column 0 stands for each row. Rows that yield no preset object
    // are skipped, and a selection of only such rows reads as empty.
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows(0)) {
        if (auto *preset = qobject_cast<Pxl::PresetObject *>(Pxl::presetObjectOf(index)))
            presets.append(preset);
    }
    if (presets.isEmpty())
        return tr("Preset Lib contains %n preset(s)", nullptr, m_search->presetCount());

    Pxl::PresetObject *first = presets.first();
    Pxl::DeviceSpecObject *profile = first->deviceSpec();
    if (presets.size() == 1) {
        QString html = QStringLiteral("<h3>%1</h3>").arg(first->name().toHtmlEscaped());
        if (!profile)
            return html + noProfileHtml();
        html += tr("<p>of type <b>%1</b></p>").arg(profile->label().toHtmlEscaped());
        // An amplifier preset names the preset it is based on, a speaker system lists its
        // components, and other categories end in an error paragraph.
        switch (profile->spec().category) {
        case AmplifierCategory:
            return html + tr("<p>based on <b>%1</b></p>").arg(first->basePresetName().toHtmlEscaped());
        case SpeakerSystemCategory:
            return html + componentListHtml(first);
        default:
            return html + tr("<p><b>ERROR</b>: Unknown device category</p>");
        }
    }

    QString html = tr("<h3>%n preset(s) selected</h3>", nullptr, presets.size());
    for (Pxl::PresetObject *preset : qAsConst(presets)) {
        // Types are compared by the identity of the specification object, not by content. A preset
        // with a specification next to one without counts as different, while several without any
        // pass this loop and reach the error paragraph below.
        if (preset->deviceSpec() != profile)
            return html + tr("<p>of different types</p>");
    }
    if (!profile)
        return html + noProfileHtml();
    html += tr("<p>of type <b>%1</b></p>").arg(profile->label().toHtmlEscaped());
    // The base preset name belongs to a single preset and is therefore left out here. The
    // component list depends only on the shared specification, so the first preset can stand for
    // all.
    if (profile->spec().category == SpeakerSystemCategory)
        html += componentListHtml(first);
    return html;
}

// Returns an ordered list of the specification's components in their stored order, or an empty
// string without a preset or specification, so callers can append the result unconditionally.
QString PresetLibraryEditor::componentListHtml(Pxl::PresetObject *preset) const
{
    Pxl::DeviceSpecObject *profile = preset ? preset->deviceSpec() : nullptr;
    if (!profile)
        return QString();
    const Pxl::PresetDeviceSpec &record = profile->spec();
    Pxl::ScenarioSpeakerLibrary *library = m_scenario ? m_scenario->speakerLibrary() : nullptr;
    // A system the library does not hold has the default description, of
    // category 0.
    const int category = library ? library->systemCategory(record.systemType) : 0;
    // Only systems of library category 0 or 3 get a list. As an unknown system and an absent
    // library also give 0, their components are listed too.
    if (category != 0 && category != 3)
        return QString();
    QString html = QStringLiteral("<ol>");
    for (const Pxl::PresetDeviceSpec::Component &component : record.components) {
        // The component type serves as the name unless the library has a geometry with a non-empty
        // name of its own.
        QString name = component.componentType;
        if (const std::optional<Pxl::ComponentGeometry> geometry =
                library ? library->componentGeometry(component.componentType) : std::nullopt;
            geometry && !geometry->name().isEmpty())
            name = geometry->name();
        // The angle has one decimal in the user's locale: 7.5 appears as "(at 7.5°)" in English
        // and "(at 7,5°)" in German.
        html += tr("<li>%1 (at %2\u00b0)</li>")
                    .arg(name.toHtmlEscaped(), QLocale().toString(component.mountAngle, 'f', 1));
    }
    return html + QStringLiteral("</ol>");
}

// Answers the library model's request by opening the editor on the preset's name cell. The row is
// looked up in the search model, since that is what the table shows; a negative row ends the
// request without a message.
void PresetLibraryEditor::renamePreset(const Pxl::PresetObject *preset)
{
    const int row = m_search->proxyRowOf(preset);
    if (row < 0)
        return;
    // Must come before the edit call so that the delegate's validator already refers to this
    // preset. The cast is needed because the signal delivers a const pointer and the validator
    // takes a mutable one.
    m_validator->setPreset(const_cast<Pxl::PresetObject *>(preset));
    const QModelIndex index = m_search->index(row, 0);
    m_table->setCurrentIndex(index);
    // An explicit edit call opens the editor even though the table has no edit triggers.
    m_table->edit(index);
}

void PresetLibraryEditor::onDownloadFailed(const QString &report)
{
    // Ends the busy state before the message appears, so the animation does not keep running
    // behind it.
    m_busy->setBusy(false);
    // The report is the library model's HTML, in which every outside text
    // (the device's name) is escaped already.
    PxaGui::Prompter::instance().message(this, QMessageBox::Critical, tr("Preset Download Failed"),
                                         tr("<h3>Failed to download presets from device:</h3> %1").arg(report),
                                         QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
}

// Only informs the user; the busy state is left as it is, and the text contains no outside values
// that would need escaping.
void PresetLibraryEditor::onSourceIdentificationFailed()
{
    PxaGui::Prompter::instance().message(
        this, QMessageBox::Critical, tr("Failed to Determine Source Configuration"),
        tr("The preset cannot be copied to this scenario, as the configuration of the source device could not be "
           "determined unambiguously. It may be needed to identify the source device in this scenario."),
        QMessageBox::Ok, QMessageBox::Ok);
}
