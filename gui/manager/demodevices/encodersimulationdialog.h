#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QDialogButtonBox;

namespace Pxl {
class BsaMockDevice;
}

// Sets the encoder of a demo beam-steering amplifier by hand: a letter
// from "A" to "O" and a number from "01" to "15". Accepting hands both
// positions straight to the demo device, which selects the preset of
// that position; cancelling changes nothing.
class EncoderSimulationDialog : public QDialog
{
    Q_OBJECT

public:
    // The device is not owned; without one the dialog only shows the choices.
    explicit EncoderSimulationDialog(Pxl::BsaMockDevice *device, QWidget *parent = nullptr);

    void accept() override;

private:
    QPointer<Pxl::BsaMockDevice> m_device;
    QComboBox *m_encoder1 = nullptr;
    QComboBox *m_encoder2 = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
