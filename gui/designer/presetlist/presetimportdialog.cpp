/*
 * Lets the user browse for a project file and choose presets in it for import. The file dialog is
 * embedded as an ordinary widget, and each change of its current entry goes to selectFile, which
 * opens a matching file read-only. updateState then derives m_state from the file and its device
 * type, and sets the list, the message and the accept button to suit. selectedPresetIds stays
 * empty unless that state allows an import. measurementIdsOfPresets works without the dialog and
 * gathers the measurements that a set of presets uses.
 */
#include "designer/presetlist/presetimportdialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/utils/filedialogfit.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/designer/presetmanager.h"

namespace {

// Kept without the dot: the name filter and the check in selectFile each put it in front.
const QString kPresetImportExtension = QStringLiteral("zorp");

} // namespace

// Merges the ids into one set, so a measurement used by two presets appears once. Ids without a
// row and presets whose loading throws a std::exception are passed over, and the caller is not
// told.
QSet<int> measurementIdsOfPresets(const Pxl::PresetListSqlModel *presets, const QSet<int> &presetIds)
{
    QSet<int> ids;
    for (const int id : presetIds) {
        const int row = presets->rowOfId(id);
        if (row < 0)
            continue;
        const Pxa::DPreset *preset = nullptr;
        try {
            preset = presets->presetAt(row);
        } catch (const std::exception &) {
        }
        if (preset)
            ids += usedMeasurementIds(*preset);
    }
    return ids;
}

PresetImportDialog::PresetImportDialog(Pxl::DCRUniversal *repository, int deviceTypeId, const QString &startFolder,
                                       QWidget *parent)
    : QDialog(parent),
      m_deviceTypeId(deviceTypeId),
      m_repository(repository),
      m_fileDialog(new QFileDialog(this, QString(), startFolder)),
      m_infoLabel(new QLabel(this)),
      m_presetView(new QListView(this))
{
    setObjectName(QStringLiteral("PresetImportDialog"));
    setWindowTitle(tr("Import Presets from Project..."));
    setMinimumSize(640, 480);
    qCDebug(Pxl::lcDesigner).noquote() << "Starting in directory" << startFolder;

    m_fileDialog->setObjectName(QStringLiteral("importFileDialog"));
    // A native dialog is not a widget that could sit in the layout, and updateState could not find
    // its button box.
    m_fileDialog->setOption(QFileDialog::DontUseNativeDialog);
    // Makes the dialog a plain child widget instead of a window of its own.
    m_fileDialog->setWindowFlags(Qt::Widget);
    // arg fills the lowest-numbered marker present, so a lone %2 works and the filter becomes
    // (*.zorp).
    m_fileDialog->setNameFilter(tr("Designer Project File (*.%2)").arg(kPresetImportExtension));
    m_fileDialog->setLabelText(QFileDialog::Accept, tr("Import Presets"));
    PxaGui::fitFileDialogTexts(m_fileDialog);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_infoLabel->setWordWrap(true);
    m_infoLabel->setFixedWidth(150);
    m_presetView->setObjectName(QStringLiteral("presetView"));
    m_presetView->setFixedWidth(150);
    m_presetView->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fileDialog);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    layout->addWidget(line);
    auto *side = new QVBoxLayout;
    side->setContentsMargins(9, 9, 9, 9);
    side->setSizeConstraint(QLayout::SetFixedSize);
    side->addWidget(m_infoLabel);
    side->addWidget(m_presetView);
    layout->addLayout(side);

    // The buttons belong to the inner dialog, which would otherwise finish alone; its outcome is
    // passed on to the outer one.
    connect(m_fileDialog, &QFileDialog::accepted, this, &QDialog::accept);
    connect(m_fileDialog, &QFileDialog::rejected, this, &QDialog::reject);
    connect(m_fileDialog, &QFileDialog::currentChanged, this, &PresetImportDialog::selectFile);
    // No database is open yet, so this starts the dialog in NoFile with its prompt.
    updateState();
}

PresetImportDialog::~PresetImportDialog()
{
    // Members are destroyed before child widgets, so the view would otherwise outlive
    // m_sourceDatabase while still attached to its model.
    m_presetView->setModel(nullptr);
}

QString PresetImportDialog::selectedFile() const
{
    const QStringList files = m_fileDialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QSet<int> PresetImportDialog::selectedPresetIds() const
{
    QSet<int> ids;
    if (!m_sourceDatabase || !m_presetView->selectionModel() || !isImportable())
        return ids;
    // updateState gives the view this very model, with no proxy between them, so a row of the view
    // is a row here.
    const Pxl::PresetListSqlModel *presets = m_sourceDatabase->presetModel();
    for (const QModelIndex &index : m_presetView->selectionModel()->selectedRows(0))
        ids.insert(presets->idAt(index.row()));
    return ids;
}

bool PresetImportDialog::isImportable() const
{
    return m_sourceDatabase && (m_state == Convertible || m_state == SameType);
}

void PresetImportDialog::selectFile(const QString &path)
{
    // Detached first, because the lines below let go of the database that supplied the view's
    // model.
    m_presetView->setModel(nullptr);
    // Browsing also reports folders, even ones whose name ends in the extension. These and files
    // of other kinds clear the database, which brings the dialog back to NoFile.
    if (path.endsWith(QLatin1Char('.') + kPresetImportExtension) && !QFileInfo(path).isDir())
        m_sourceDatabase = Pxl::DbManager::openReadOnly(m_repository, path);
    else
        m_sourceDatabase.reset();
    updateState();
}

void PresetImportDialog::updateState()
{
    int selectedType = 0;
    if (!m_sourceDatabase) {
        m_state = NoFile;
    } else {
        const int fileState = m_sourceDatabase->fileState();
        if (fileState == Pxl::DbManager::CannotBeOpened) {
            m_state = CannotOpen;
        } else if (fileState != Pxl::DbManager::Okay) {
            m_state = Unreadable;
        } else {
            const Pxl::ProjectSettings *settings = m_sourceDatabase->projectSettings();
            // A project without settings counts as type 0.
            selectedType = settings ? settings->deviceTypeId() : 0;
            // Equality is tested first, because identical device types also share a preset type
            // and would end up as Convertible. Two different device types are Convertible when
            // both map to the same preset type, otherwise Incompatible.
            if (selectedType == m_deviceTypeId)
                m_state = SameType;
            else if (Pxl::presetTypeIdForDeviceType(selectedType) == Pxl::presetTypeIdForDeviceType(m_deviceTypeId))
                m_state = Convertible;
            else
                m_state = Incompatible;
        }
    }

    const bool listed = m_state == Convertible || m_state == SameType;
    m_presetView->setModel(listed ? m_sourceDatabase->presetModel() : nullptr);
    if (listed) {
        // Has to follow setModel, since QListView ignores a column that its current model lacks.
        // The selection is made afterwards as well, because setModel starts with an empty one; all
        // presets are thus preselected.
        m_presetView->setModelColumn(1);
        m_presetView->selectAll();
    }
    // This compares positions in the enum, so reordering the states changes which of them show the
    // list. For Incompatible the list is visible but empty and disabled.
    m_presetView->setVisible(m_state >= Incompatible);
    m_presetView->setEnabled(listed);

    QString text;
    switch (m_state) {
    case NoFile:
        text = tr("Please select a Designer Project File to the left.");
        break;
    case CannotOpen:
        text = tr("I cannot open this file.");
        break;
    case Unreadable:
        text = tr("This file is not in a format that I can read.");
        break;
    case Incompatible:
        text = tr("Presets cannot be imported from this project, as it belongs to an incompatible device type");
        break;
    case Convertible:
        text = tr("Selected presets will on import be converted.");
        break;
    default:
        text = tr("The presets selected below will be imported:");
        break;
    }
    QString html = QStringLiteral("<p>%1</p>").arg(text);
    // Both project types are named only where they differ; a dash stands in for the selected type
    // when the project has no settings.
    if (m_state == Incompatible || m_state == Convertible) {
        const bool hasSettings = m_sourceDatabase && m_sourceDatabase->projectSettings();
        html = tr("<h3>Current Project Type</h3>%1").arg(Pxl::stringTableText(m_deviceTypeId).toHtmlEscaped())
               + tr("<h3>Selected Project Type</h3>%1")
                     .arg(hasSettings ? Pxl::stringTableText(selectedType).toHtmlEscaped() : QStringLiteral("-"))
               + html;
    }
    m_infoLabel->setText(html);

    // The file dialog enables its own button on every selection change: the
    // state's word comes after it.
    const bool importable = listed;
    // importable is captured by value and the dialog is the context, so the call applies the state
    // found in this run and is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, importable] {
        if (auto *box = m_fileDialog->findChild<QDialogButtonBox *>())
            if (QPushButton *open = box->button(QDialogButtonBox::Open))
                open->setEnabled(importable);
    });
}
