/*
 * Uploads the scenario's preset library to the devices selected in a table and then reports the
 * outcome. The constructor builds the widgets, attaches the filtered device table and keeps the
 * upload button in step with the selection. startUpload() hands the presets to the upload model
 * and then triggers each selected row; onLibUploadFinished() waits until no upload is running,
 * counts the results and switches both page stacks to their second page. A library with duplicates
 * cannot be uploaded.
 */
#include "scenario/views/readonlylibuploaddialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "common/views/progressbardelegate.h"
#include "common/views/readonlydelegate.h"
#include "common/views/rowwisehoverdelegatedecorator.h"
#include "common/views/rowwisehovertableview.h"
#include "pxl/devicemanager/devicelibuploadmodel.h"
#include "scenario/views/readonlylibfiltereduploadmodel.h"

ReadOnlyLibUploadDialog::ReadOnlyLibUploadDialog(Pxl::PresetsSystemModel *presets,
                                                 Pxl::AbstractDeviceOverviewModel *devices, Pxl::Scenario *scenario,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_uploadModel(new Pxl::DeviceLibUploadModel(devices, this))
    , m_filtered(new ReadOnlyLibFilteredUploadModel(m_uploadModel, this))
    , m_version(Pxl::readOnlyLibVersion(scenario))
    , m_lib(presets)
{
    // Has to come first: the lines after it use the widget pointers it sets.
    buildWidgets();
    m_introStack->setCurrentIndex(0);
    m_buttonStack->setCurrentIndex(0);
    const QPixmap icon = style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(90, 90);
    m_errorIcon->setPixmap(icon);
    m_errorIcon->setFixedSize(icon.size());
    m_errorIcon->hide();

    m_filtered->setAcceptedIdentities(m_lib.deviceIdentities());
    m_deviceTable->setModel(m_filtered);
    QHeaderView *header = m_deviceTable->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Set after the general mode, which would otherwise overwrite it: column 0 takes the spare
    // width while the others fit their contents.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *readOnly = new PxaGui::ReadOnlyDelegate(m_deviceTable);
    // A view does not take ownership of its delegates, so both the inner delegate and its
    // decorator get the table as parent and are deleted with it.
    m_deviceTable->setItemDelegate(new PxaGui::RowWiseHoverDelegateDecorator(readOnly, m_deviceTable));
    auto *progress = new PxaGui::ProgressBarDelegate(m_deviceTable);
    // A delegate set for a column takes precedence over the table's general one, so column 3 draws
    // progress bars and the rest stay read-only.
    m_deviceTable->setItemDelegateForColumn(3, new PxaGui::RowWiseHoverDelegateDecorator(progress, m_deviceTable));

    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_uploadButton, &QPushButton::clicked, this, &ReadOnlyLibUploadDialog::startUpload);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model exists only once setModel() has run, and another setModel() would create
    // a new one that this connection does not cover.
    connect(m_deviceTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ReadOnlyLibUploadDialog::updateUploadButton);
    connect(m_filtered, &QAbstractItemModel::dataChanged, this, &ReadOnlyLibUploadDialog::updateUploadButton);
    m_summary->setHtml(m_lib.summaryHtml(m_version));
    // Sets the initial state: nothing is selected yet, so the button starts disabled.
    updateUploadButton();
}

ReadOnlyLibUploadDialog::~ReadOnlyLibUploadDialog() = default;

// Lays out a grid of three rows: the intro or report text, the summary beside the device table,
// and the buttons. The top and bottom rows are stacks whose page 0 belongs to the time before the
// upload and page 1 to the time after it.
void ReadOnlyLibUploadDialog::buildWidgets()
{
    setObjectName(QStringLiteral("ReadOnlyLibUploadDialog"));
    resize(781, 404);
    setWindowTitle(tr("Read-only Device Lib Upload..."));
    m_grid = new QGridLayout(this);
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    m_grid->setSizeConstraint(QLayout::SetMinimumSize);

    m_introStack = new QStackedWidget(this);
    m_introStack->setObjectName(QStringLiteral("introStack"));
    m_introStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *introPage = new QWidget(m_introStack);
    introPage->setObjectName(QStringLiteral("introPage"));
    auto *introLayout = new QVBoxLayout(introPage);
    introLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    introLayout->setContentsMargins(0, 0, 0, 0);
    auto *instruction = new QLabel(
        tr("<html><head/><body><p>In order to include a preset in the encoder library, start the preset name with an "
           "uppercase letter and two digits, e.g. <span style=\" font-weight:600;\">D09 My Preset</span>. Presets "
           "that do not adhere to this naming scheme are ignored.</p></body></html>"),
        introPage);
    instruction->setObjectName(QStringLiteral("instructionLabel"));
    instruction->setWordWrap(true);
    introLayout->addWidget(instruction);
    auto *reportPage = new QWidget(m_introStack);
    reportPage->setObjectName(QStringLiteral("reportPage"));
    auto *reportLayout = new QHBoxLayout(reportPage);
    reportLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    reportLayout->setContentsMargins(0, 0, 0, 0);
    // The text is only a placeholder: the constructor replaces it with the style's critical icon.
    m_errorIcon = new QLabel(tr("Error"), reportPage);
    m_errorIcon->setObjectName(QStringLiteral("errorIcon"));
    m_reportLabel = new QLabel(tr("Update worked nicely everywhere..."), reportPage);
    m_reportLabel->setObjectName(QStringLiteral("reportLabel"));
    m_reportLabel->setWordWrap(true);
    reportLayout->addWidget(m_errorIcon);
    reportLayout->addWidget(m_reportLabel);
    // The order of adding gives the page numbers that the constructor and onLibUploadFinished()
    // use: 0 for the instruction, 1 for the report.
    m_introStack->addWidget(introPage);
    m_introStack->addWidget(reportPage);
    m_grid->addWidget(m_introStack, 0, 0, 1, 2);

    m_summary = new QTextBrowser(this);
    m_summary->setObjectName(QStringLiteral("projectSummaryBrowser"));
    m_summary->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_summary->setMinimumWidth(200);
    m_grid->addWidget(m_summary, 1, 0);

    m_deviceTable = new RowWiseHoverTableView(this);
    m_deviceTable->setObjectName(QStringLiteral("deviceTable"));
    m_deviceTable->setMinimumWidth(300);
    m_deviceTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_deviceTable->setProperty("hasHeader", true);
    m_deviceTable->verticalHeader()->hide();
    m_grid->addWidget(m_deviceTable, 1, 1);

    m_buttonStack = new QStackedWidget(this);
    m_buttonStack->setObjectName(QStringLiteral("buttonStack"));
    auto *initPage = new QWidget(m_buttonStack);
    initPage->setObjectName(QStringLiteral("initButtonPage"));
    auto *initLayout = new QHBoxLayout(initPage);
    initLayout->setObjectName(QStringLiteral("horizontalLayout"));
    initLayout->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer takes the free width and so pushes both buttons to the right.
    initLayout->addItem(new QSpacerItem(437, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_uploadButton = new QPushButton(tr("Upload to Selected Devices"), initPage);
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), initPage);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    initLayout->addWidget(m_uploadButton);
    initLayout->addWidget(m_cancelButton);
    auto *closePage = new QWidget(m_buttonStack);
    closePage->setObjectName(QStringLiteral("closeButtonPage"));
    auto *closeLayout = new QHBoxLayout(closePage);
    closeLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    closeLayout->setContentsMargins(0, 0, 0, 0);
    m_closeButton = new QPushButton(tr("Close"), closePage);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    closeLayout->addWidget(m_closeButton);
    // As with the intro stack, the order matters: page 0 holds Upload and Cancel, page 1 holds
    // Close.
    m_buttonStack->addWidget(initPage);
    m_buttonStack->addWidget(closePage);
    m_grid->addWidget(m_buttonStack, 2, 0, 1, 2);
    // The columns share the width 2 to 3: of 1000 pixels, margins and spacing aside, the summary
    // gets 400 and the table 600.
    m_grid->setColumnStretch(0, 2);
    m_grid->setColumnStretch(1, 3);
}

void ReadOnlyLibUploadDialog::updateUploadButton()
{
    const bool selected = m_deviceTable->selectionModel() && m_deviceTable->selectionModel()->hasSelection();
    m_uploadButton->setEnabled(selected && !m_lib.hasDuplicates());
}

void ReadOnlyLibUploadDialog::startUpload()
{
    // The button is already disabled in this case; the check also covers a call that does not come
    // from the button.
    if (m_lib.hasDuplicates())
        return;
    // The presets and version are set before any row is triggered below. The examine dialog builds
    // its expected mapping from the same uploadList(1), so both work on the same selection of
    // presets.
    m_uploadModel->setPresets(m_lib.uploadList(1), m_version);
    // The unique connection keeps a repeated start from connecting the slot twice, which would run
    // the report twice for one signal.
    connect(m_uploadModel, &Pxl::DeviceLibUploadModel::libUploadFinished, this,
            &ReadOnlyLibUploadDialog::onLibUploadFinished, Qt::UniqueConnection);
    // Starting may refilter the table; take the devices first.
    QList<QPersistentModelIndex> rows;
    // Persistent indexes follow their rows when the table changes. If rows 0, 1 and 2 are selected
    // and row 0 is filtered out, its index turns invalid and the other two move to rows 0 and 1,
    // still naming the same devices.
    for (const QModelIndex &index : m_deviceTable->selectionModel()->selectedRows(0))
        rows << index;
    // Disabled before the first row is triggered, so neither Upload nor Cancel can be clicked
    // during the run; onLibUploadFinished() enables the stack again.
    m_buttonStack->setEnabled(false);
    for (const QPersistentModelIndex &index : rows) {
        // A row that an earlier pass of this loop removed from the table is skipped. The write
        // goes through the proxy, which maps the index to the upload model's row.
        if (index.isValid())
            m_filtered->setData(index, true, Qt::UserRole + 64);
    }
}

void ReadOnlyLibUploadDialog::onLibUploadFinished()
{
    // The signal can arrive while other devices are still uploading; the report waits for the call
    // that finds none left.
    if (m_uploadModel->isUploading())
        return;
    m_introStack->setCurrentIndex(1);
    m_buttonStack->setCurrentIndex(1);
    m_buttonStack->setEnabled(true);
    // A device that went away during its upload has no row any more.
    int failed = m_uploadModel->lostUploadCount();
    int succeeded = 0;
    // Only rows the filter shows are counted, and a row that is neither Failed nor Success counts
    // for nothing. With 1 lost upload and rows Success, Success, Failed and NoUpload, failed
    // becomes 2 and succeeded 2, so the text reads 2 of 4.
    for (int row = 0; row < m_filtered->rowCount(); ++row) {
        const auto status = m_filtered->data(m_filtered->index(row, 0), Pxl::DeviceLibUploadModel::StatusRole)
                                .value<Pxl::DeviceLibUploadModel::UploadStatus>();
        if (status == Pxl::DeviceLibUploadModel::Failed)
            ++failed;
        else if (status == Pxl::DeviceLibUploadModel::Success)
            ++succeeded;
    }
    if (failed > 0) {
        m_errorIcon->show();
        m_reportLabel->setText(tr("<b>Upload failed on %1 of %2 devices</b>").arg(failed).arg(failed + succeeded));
    } else {
        m_errorIcon->hide();
        // tr() puts the count in place of %n and lets a translation choose the matching plural
        // form.
        m_reportLabel->setText(tr("Successfully uploaded Preset Lib on %n device(s)", nullptr, succeeded));
    }
}
