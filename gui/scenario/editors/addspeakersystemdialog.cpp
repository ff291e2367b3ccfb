/*
 * Offers the speaker systems of a library in a list and adds the chosen one to the scenario's
 * devices under a name derived from its own. The selection drives the OK button, and accept turns
 * the selected row into a system description, names it and hands it to the devices model.
 * Installing and managing definitions is only requested by signal; the dialog stays open and takes
 * up a changed library through the model's reset.
 */
#include "scenario/editors/addspeakersystemdialog.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/cuscon/namevalidator.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/definitions/speakersystemdescription.h"
#include "pxl/scenario/devicesmodel.h"
#include "scenario/views/scenariologcategories.h"

namespace {
// A device stores names of at most 31 characters.
constexpr int speakerSystemDeviceNameLength = 31;
} // namespace

AddSpeakerSystemDialog::AddSpeakerSystemDialog(Pxl::SpeakerLibraryModel *library, Pxl::DevicesModel *devices,
                                               QWidget *parent)
    : QDialog(parent)
    , m_library(library)
    , m_devices(devices)
{
    setObjectName(QStringLiteral("AddSpeakerSystemDialog"));
    resize(400, 300);
    setWindowTitle(tr("Add Speaker System"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *listLayout = new QVBoxLayout();
    listLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    listLayout->setSpacing(0);
    listLayout->setContentsMargins(-1, -1, -1, 0);
    m_systemLibraryList = new QListView(this);
    m_systemLibraryList->setObjectName(QStringLiteral("systemLibraryList"));
    m_systemLibraryList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_systemLibraryList->setProperty("joinWithBelow", true);
    listLayout->addWidget(m_systemLibraryList);
    m_importDsdButton = new QPushButton(tr("Install Speaker Definitions ..."), this);
    m_importDsdButton->setObjectName(QStringLiteral("importDsdButton"));
    m_importDsdButton->setProperty("joinWithAbove", true);
    m_importDsdButton->setIcon(GlobalStyleParams::instance()->icon(QStringLiteral("plus32"), false, QString()));
    listLayout->addWidget(m_importDsdButton);
    layout->addLayout(listLayout);
    m_manageDsdButton = new QPushButton(tr("Manage Speaker Definitions ..."), this);
    m_manageDsdButton->setObjectName(QStringLiteral("manageDsdButton"));
    layout->addWidget(m_manageDsdButton);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The view makes its selection model when the model is set, so the connection below depends on
    // this order.
    m_systemLibraryList->setModel(library);
    connect(m_systemLibraryList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AddSpeakerSystemDialog::updateOkButton);
    // A reset clears the selection without a selectionChanged signal, so without this connection
    // the OK button would stay enabled with nothing selected.
    if (library)
        connect(library, &QAbstractItemModel::modelReset, this, &AddSpeakerSystemDialog::updateOkButton);
    // A double click goes straight to accept and does not pass through the OK button, so accept
    // checks the selection itself.
    connect(m_systemLibraryList, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(m_importDsdButton, &QPushButton::clicked, this, [this] { emit installDefinitionsRequested(this); });
    connect(m_manageDsdButton, &QPushButton::clicked, this, &AddSpeakerSystemDialog::manageDefinitionsRequested);
    updateOkButton();
}

// Builds the name of a new system: "Alpha" becomes "My Alpha", and a system without a name becomes
// "My -- unknown --". For categories 3 and 4 the result is then fitted to the device's limit; "My
// " takes 3 of the 31 characters, which leaves 28 for the system's own name.
QString AddSpeakerSystemDialog::newSystemName(const Pxl::SpeakerSystemDescription &system)
{
    QString name = tr("My %1").arg(system.name.isEmpty() ? tr("-- unknown --") : system.name);
    if (system.isCategory3Or4())
        Pxl::Cus::fixupLatin1Name(name, speakerSystemDeviceNameLength);
    return name;
}

void AddSpeakerSystemDialog::accept()
{
    const QModelIndexList selected = m_systemLibraryList->selectionModel()->selectedRows();
    // With no selection, or without one of the two models, nothing is added and no message
    // appears; the dialog just closes.
    if (!selected.isEmpty() && m_library && m_devices) {
        const Pxl::SpeakerSystemDescription system = m_library->systemAt(selected.first().row());
        // Stays at -1 if the call throws, so an exception and a negative id returned by the model
        // lead to the same message below.
        int id = -1;
        try {
            id = m_devices->addLoudspeakerSystem(system.systemId, newSystemName(system));
        } catch (const std::exception &error) {
            qCWarning(lcScenarioEditors).noquote() << "Failed to add a speaker system:" << error.what();
        }
        if (id < 0)
            PxaGui::Prompter::critical(this, tr("Failed to add Speaker System..."),
                                       tr("An error occurred when trying to add the Speaker System."));
    }
    // Reached after a failure too, so an accepted dialog does not prove that a system was added.
    QDialog::accept();
}

void AddSpeakerSystemDialog::updateOkButton()
{
    // Exactly one row must be selected, because accept uses only the first.
    const bool one = m_systemLibraryList->selectionModel()
                     && m_systemLibraryList->selectionModel()->selectedRows().size() == 1;
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(one);
}
