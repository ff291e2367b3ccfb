#pragma once

#include <QSharedPointer>
#include <QString>

#include <memory>

#include "pxl/definitions/dsdddfacade.h"

namespace Pxl {

class DCRUniversal;

// The presets embedded in one speaker-definition file, read into a private
// speaker library that the facade owns (with its temporary folder).
class DsdDddFacadeDsdFile : public DsdDddFacade
{
    Q_OBJECT
public:
    DsdDddFacadeDsdFile(std::unique_ptr<SpeakerLibrary> library, const QString &definitionId,
                        QObject *parent = nullptr);
    ~DsdDddFacadeDsdFile() override;

    Kind kind() const override { return DsdFile; }
    Pxa::VendorId vendorId() const override;
    // The definition's display name.
    QString fileName() const override;
    XoverPresetListModel *xoverPresetListModel() const override { return m_model; }
    SpeakerLibrary *presetLibrary() const override { return m_library.get(); }
    QString definitionId() const { return m_definitionId; }

private:
    std::unique_ptr<SpeakerLibrary> m_library;
    QString m_definitionId;
    XoverPresetListModel *m_model;
};

// Reads the file into a new library; null (and no library left behind) when
// the definition carries no embedded preset library. Faults of the file are
// the speaker-definition reader's exceptions; duplicate presets throw
// Pxa::DuplicateInfoException.
QSharedPointer<DsdDddFacadeDsdFile> makeDsdFileFacade(const DCRUniversal *registry, const QString &path);

} // namespace Pxl
