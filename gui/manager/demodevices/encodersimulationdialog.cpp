/*
 * Lets the user pick both encoder positions of a demo amplifier by hand. The index of each combo
 * box is the encoder position itself: the constructor fills the boxes in position order and
 * selects the device's current pair, and accept() passes the selected indices back.
 */
#include "manager/demodevices/encodersimulationdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>

#include "pxl/demodevices/bsamockdevice.h"

namespace {

// Positions per encoder: "A" to "O" and "01" to "15".
constexpr int Positions = 15;

} // namespace

EncoderSimulationDialog::EncoderSimulationDialog(Pxl::BsaMockDevice *device, QWidget *parent)
    : QDialog(parent), m_device(device)
{
    setObjectName(QStringLiteral("EncoderSimulationDialog"));
    resize(258, 94);
    setWindowTitle(tr("Encoder Setting (DEMO)"));

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_encoder1 = new QComboBox(this);
    m_encoder1->setObjectName(QStringLiteral("encoder1"));
    m_encoder2 = new QComboBox(this);
    m_encoder2->setObjectName(QStringLiteral("encoder2"));
    // Item i stands for position i in both boxes: i = 0 gives "A" and "01", i = 14 gives "O" and
    // "15". Reordering the items would break the index handed over in accept().
    for (int i = 0; i < Positions; ++i) {
        m_encoder1->addItem(QString(QChar(QLatin1Char('A').unicode() + i)));
        m_encoder2->addItem(QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    }
    grid->addWidget(m_encoder1, 0, 0);
    grid->addWidget(m_encoder2, 0, 1);

    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(m_buttonBox, 1, 0, 1, 2);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &EncoderSimulationDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &EncoderSimulationDialog::reject);

    if (m_device) {
        const QPair<quint8, quint8> position = m_device->encoderPosition();
        m_encoder1->setCurrentIndex(position.first);
        m_encoder2->setCurrentIndex(position.second);
    }
}

void EncoderSimulationDialog::accept()
{
    // The guarded pointer is null once the device has been deleted, even while the dialog is open.
    // The device gets its positions before the dialog reports acceptance.
    if (m_device)
        m_device->setEncoderPosition(quint8(m_encoder1->currentIndex()), quint8(m_encoder2->currentIndex()));
    QDialog::accept();
}
