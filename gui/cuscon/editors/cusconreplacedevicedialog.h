#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;

namespace Pxl {
namespace Cus {
class DefinitionModel;
} // namespace Cus
} // namespace Pxl

// Exchanges one device for another in every control of the controller being
// designed. Apply keeps the dialog open, Ok closes it.
class CusConReplaceDeviceDialog : public QDialog
{
    Q_OBJECT
public:
    CusConReplaceDeviceDialog(Pxl::Cus::DefinitionModel *definitionModel, QWidget *parent = nullptr);

    // Preselects that device as the one to be replaced and shows the dialog
    // without blocking.
    void showForUniqueId(quint32 uniqueId);

public slots:
    void accept() override;

private:
    void apply();

    Pxl::Cus::DefinitionModel *m_definitionModel;
    QComboBox *m_toBeReplacedBox;
    QComboBox *m_replacementBox;
    QDialogButtonBox *m_buttonBox;
};
