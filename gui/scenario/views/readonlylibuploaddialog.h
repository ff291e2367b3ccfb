#pragma once

#include <QDialog>

#include "pxl/libraries/readonlylib.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class ReadOnlyLibFilteredUploadModel;
class RowWiseHoverTableView;

namespace Pxl {
class AbstractDeviceOverviewModel;
class DeviceLibUploadModel;
class PresetsSystemModel;
class Scenario;
} // namespace Pxl

// "Read-only Device Lib Upload...": what the scenario's read-only library
// holds, the devices of the matching types, and the upload of the library to
// the selected ones with a report when the last has ended. A library with
// duplicates cannot be uploaded.
class ReadOnlyLibUploadDialog : public QDialog
{
    Q_OBJECT
public:
    ReadOnlyLibUploadDialog(Pxl::PresetsSystemModel *presets, Pxl::AbstractDeviceOverviewModel *devices,
                            Pxl::Scenario *scenario, QWidget *parent = nullptr);
    ~ReadOnlyLibUploadDialog() override;

    const Pxl::ReadOnlyLib &library() const { return m_lib; }
    quint8 libraryVersion() const { return m_version; }
    Pxl::DeviceLibUploadModel *uploadModel() const { return m_uploadModel; }

public slots:
    void updateUploadButton();
    void startUpload();
    void onLibUploadFinished();

private:
    void buildWidgets();

    QGridLayout *m_grid = nullptr;
    QStackedWidget *m_introStack = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_reportLabel = nullptr;
    QTextBrowser *m_summary = nullptr;
    RowWiseHoverTableView *m_deviceTable = nullptr;
    QStackedWidget *m_buttonStack = nullptr;
    QPushButton *m_uploadButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    Pxl::DeviceLibUploadModel *m_uploadModel;
    ReadOnlyLibFilteredUploadModel *m_filtered;
    quint8 m_version;
    Pxl::ReadOnlyLib m_lib;
};
