/*
 * Loads one definition file into a library of its own and exposes the presets found there.
 * makeDsdFileFacade loads the file and tests for a preset store before it calls the constructor,
 * which uses the library without a null check.
 */
#include "pxl/definitions/dsdddfacadedsdfile.h"

#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetlistmodel.h"

namespace Pxl {

DsdDddFacadeDsdFile::DsdDddFacadeDsdFile(std::unique_ptr<SpeakerLibrary> library, const QString &definitionId,
                                         QObject *parent)
    : DsdDddFacade(parent), m_library(std::move(library)), m_definitionId(definitionId),
      m_model(new XoverPresetListModel(this))
{
    // The parameter library has been moved from and is null by now, so the body has to read the
    // member.
    m_model->setPresetInfoLists(m_library->xoverPresetInfoLists());
    m_model->setPresetStore(m_library->presetStore(m_definitionId));
}

// QObject would delete its children only in the base destructor, after m_library is already
// destroyed.
DsdDddFacadeDsdFile::~DsdDddFacadeDsdFile()
{
    // The model refers to the library's store: it goes first.
    delete m_model;
    m_model = nullptr;
}

Pxa::VendorId DsdDddFacadeDsdFile::vendorId() const
{
    return m_library->entry(m_definitionId).info.vendorId;
}

QString DsdDddFacadeDsdFile::fileName() const
{
    return m_library->entry(m_definitionId).info.displayName();
}

QSharedPointer<DsdDddFacadeDsdFile> makeDsdFileFacade(const DCRUniversal *registry, const QString &path)
{
    auto library = std::make_unique<SpeakerLibrary>(registry, nullptr);
    const QString id = library->loadDsd(path).id;
    if (!library->presetStore(id))
        return {};
    return QSharedPointer<DsdDddFacadeDsdFile>::create(std::move(library), id);
}

} // namespace Pxl
