#pragma once

#include <QDialog>
#include <QPointer>
#include <QVector>

#include "pxl/libraries/readonlylib.h"

class QComboBox;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;
class ReadOnlyLibFilteredUploadModel;

namespace Pxa {
class Device;
class RetrievePresetMappingRequest;
} // namespace Pxa

namespace Pxl {
class AbstractDeviceOverviewModel;
class DeviceLibUploadModel;
class PresetsSystemModel;
} // namespace Pxl

// "Read-only Device Lib: Examine...": reads the encoder-preset mapping back
// from the chosen device and tells whether it agrees with the scenario's
// read-only library, or which positions differ. A library with duplicates is
// only listed.
class ReadOnlyLibExamineDialog : public QDialog
{
    Q_OBJECT
public:
    ReadOnlyLibExamineDialog(Pxl::PresetsSystemModel *presets, Pxl::AbstractDeviceOverviewModel *devices,
                             QWidget *parent = nullptr);
    ~ReadOnlyLibExamineDialog() override;

    Pxa::Device *selectedDevice() const;
    QString comparisonHtml() const;
    const Pxl::ReadOnlyLib &library() const { return m_lib; }

public slots:
    void fetchMapping();

private:
    void onMappingReceived();
    void onMappingFailed(int reason);

    QVBoxLayout *m_layout;
    QComboBox *m_deviceSelector;
    QTextBrowser *m_libStatusView;
    QPushButton *m_closeButton;
    Pxl::DeviceLibUploadModel *m_uploadModel;
    ReadOnlyLibFilteredUploadModel *m_filtered;
    Pxl::ReadOnlyLib m_lib;
    QPointer<Pxa::RetrievePresetMappingRequest> m_request;
    QVector<Pxl::EncoderMappingEntry> m_mapping;
};

// The duplicates of the library as the examine dialog lists them; empty
// without duplicates.
QString readOnlyLibDuplicatesHtml(const Pxl::ReadOnlyLib &lib);
