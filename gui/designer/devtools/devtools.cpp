/*
 * Assembles the developer window from the command box and an export button, and forwards that
 * button to an MV7 export box that is never laid out.
 */
#include "designer/devtools/devtools.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/devtools/devicecommbox.h"
#include "designer/mv7/exportmv7groupbox.h"

DevTools::DevTools(Pxa::DeviceCommunicator *serialCommunicator, Pxa::DeviceCommunicator *ipCommunicator,
                   PresetManager *presetManager, QAbstractItemModel *foundDevices, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("devTools"));
    setWindowTitle(QStringLiteral("Devtools"));
    auto *frame = new QFrame(this);
    auto *layout = new QVBoxLayout(frame);
    m_commBox = new DeviceCommBox(serialCommunicator, ipCommunicator, presetManager, foundDevices, frame);
    m_exportButton = new QPushButton(QStringLiteral("Export MV7 plain text..."), frame);
    m_exportButton->setObjectName(QStringLiteral("exportMv7PlainButton"));
    // The export box is needed only for its exportFirXml(). As a child of the window outside any
    // layout it would appear on top of the content once the window is shown, hence hide().
    m_mv7Export = new ExportMv7GroupBox(presetManager, this);
    m_mv7Export->hide();
    layout->addWidget(m_commBox);
    layout->addWidget(m_exportButton);
    setCentralWidget(frame);
    connect(m_exportButton, &QPushButton::clicked, this, &DevTools::exportMv7FirXmlPlainText);
}

void DevTools::exportMv7FirXmlPlainText()
{
    m_mv7Export->exportFirXml(false);
}
