#pragma once

#include "pxl/mv7/mv7firxmlexporter.h"

#include <QGroupBox>

#include <memory>

class Mv7ChannelEditor;
class PresetManager;
class QPushButton;

namespace Pxa {
class DPreset;
} // namespace Pxa

namespace Pxl {
class SignalFlowSim;
} // namespace Pxl

// The preset designer's MV7 panel: the channel mapping and the two exports of
// the MV7 FIR document (enciphered and plain text). An export waits for the
// working preset to be stored and for the FIRs of the mapped outputs; what
// refuses or fails it is shown to the user.
class ExportMv7GroupBox : public QGroupBox
{
    Q_OBJECT
public:
    ExportMv7GroupBox(PresetManager *presetManager, QWidget *parent = nullptr);

    Mv7ChannelEditor *channelEditor() const { return m_channelEditor; }

public slots:
    void exportFirXml(bool enciphered);

signals:
    // An export ended: written, or refused with the message shown (empty when written).
    void exportFinished(const QString &fileName, const QString &error);

private:
    void exportWhenCurvesReady(const std::shared_ptr<Pxa::DPreset> &copy, const QString &fileName, bool enciphered);
    void runExport(const Pxa::DPreset &copy, const QString &fileName, bool enciphered);
    void fail(const QString &fileName, const QString &message);

    PresetManager *m_presetManager;
    Pxl::Mv7FirXmlExporter m_exporter;
    Mv7ChannelEditor *m_channelEditor;
};
