#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>
#include <memory>
#include <tuple>
#include <vector>

#include "pxa/acoustics/radiatormeasurement.h"
#include "pxa/core/ownedtemporarydir.h"
#include "pxa/identity/vendorid.h"
#include "pxa/json/jsonpathobject.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxl/acoustics/channelfilterstack.h"
#include "pxl/definitions/dsdinfo.h"
#include "pxl/definitions/filtersetdescription.h"
#include "pxl/definitions/framedescription.h"
#include "pxl/definitions/speakersystemdescription.h"
#include "pxl/speakers/speakercomponentdescription.h"
#include "pxl/speakers/speakercomponentlibrary.h"


namespace Pxl {
class SpeakerLibraryLoadUndo;
}

namespace Pxa {
class DeviceIdentity;
class MeasuredFilter;
} // namespace Pxa

namespace Pxl {

class AbstractPresetDb;
class DCRUniversal;
class DbManager;
class ExtraPresetLib;
class XoverPresetIndex;
class XovPresetLibDescription;
class ZipArchive;

// Speaker definitions (.hysd: zip archives holding the enciphered document
// "speaker_library", measurement files and preset libraries) read into one
// library: components, frames, speaker systems, filter sets, filters, DSP
// stacks, limiters and measurement objects, each definition with its entry.
// Measurements are built on request on the global thread pool.
//
// The library also keeps, for the preset-library facades, the definitions
// that carry a preset store ("installed definitions"), each with its
// crossover preset list; every change of those is announced by modelReset.
class SpeakerLibrary : public QObject, public SpeakerComponentLibrary
{
    Q_OBJECT
public:
    using Key = QPair<QString, QString>;
    using MeasuredFilterKey = std::tuple<QString, QString, int>;

    struct Definition
    {
        QString id;
        Pxa::XoverPresetInfoList xoverPresetInfoList;
        QSharedPointer<XoverPresetIndex> xoverPresetIndex;
        QSharedPointer<AbstractPresetDb> presetStore;
        // Pictures of the speakers by product-line id, ".", component id.
        QHash<QString, QImage> speakerPictures;
    };

    struct DsdEntry
    {
        QString archivePath;
        DsdInfo info;
        std::shared_ptr<DbManager> presetDb;
        std::vector<std::shared_ptr<ExtraPresetLib>> extraPresetLibs;
        std::shared_ptr<XovPresetLibDescription> xovPresetLib;
    };

    struct LoadResult
    {
        QString id;
        Pxa::VendorId vendor;
    };

    static constexpr int SupportedFormatVersion = 3;

    explicit SpeakerLibrary(QObject *parent = nullptr);
    // With a registry, preset libraries of the definitions are read too.
    SpeakerLibrary(const DCRUniversal *registry, QObject *parent);
    ~SpeakerLibrary() override;

    // Reads one archive; throws on the first fault. A failed load leaves the
    // library as it was before, except for an entry of the definition's id
    // marked incomplete where the library held no complete one.
    LoadResult loadDsd(const QString &archivePath);
    // The same for a document already read; files it names come from the
    // archive.
    LoadResult loadDescription(const Pxa::JsonPathObject &document, const QString &archivePath);
    // Opens, deciphers and parses the document alone.
    static Pxa::JsonPathObject readDescription(const QString &archivePath);
    // The document enciphered as the archive stores it, and back.
    static QByteArray encipherDocument(const QByteArray &json);
    static QByteArray decipherDocument(const QByteArray &stored);

    const QMap<QString, std::shared_ptr<SpeakerComponentDescription>> &components() const { return m_components; }
    const QMap<QString, FrameDescription> &frames() const { return m_frames; }
    const QMap<QString, SpeakerSystemDescription> &speakerSystems() const { return m_speakerSystems; }
    const QMap<QString, FiltersetDescription> &filtersets() const { return m_filtersets; }
    const QMap<QString, DsdEntry> &entries() const { return m_entries; }
    const SpeakerComponentDescription *component(const QString &id) const;
    const FiltersetDescription *filterset(const QString &id) const;
    DsdEntry entry(const QString &dsdId) const { return m_entries.value(dsdId); }
    QString archivePath(const QString &dsdId) const { return m_entries.value(dsdId).archivePath; }
    ComponentGeometry componentGeometry(const QString &id) const;
    bool hasSystemFor(Pxa::VendorId vendor, int dspTypeId) const;
    // The library's own folder in the temporary folder (made on first use;
    // removed with the library, or by a later start after a killed run).
    QString temporaryFolder() const { return temporaryDir().path(); }
    // The start of its name: the prefix, "-" and six characters.
    static QString temporaryFolderPrefix();

    // Filters and limiters.
    Pxa::FilterPtr filter(const QString &dsdId, const QString &filterId) override;
    std::shared_ptr<SpeakerComponentDescription::Limiter> limiter(const QString &dsdId,
                                                                  const QString &limiterId) override;
    bool hasDspFilter(const QString &dsdId, const QString &reference) const;
    ChannelFilterStackPtr dspFilterStack(const QString &dsdId, const QString &reference,
                                         const QString &filtersetId) const;
    std::shared_ptr<const Pxa::MeasuredFilter> measuredFilter(const QString &dsdId, const QString &file, int channel);
    std::shared_ptr<const Pxa::MeasuredFilter> frequencyResponse(const QString &dsdId, const QString &file,
                                                                  int channel) override;
    QByteArray archiveFile(const QString &archive, const QString &fileName) override;
    // While a definition loads, parts naming the same cabinet file of its
    // archive share one drawing.
    std::shared_ptr<GeomJsonRenderer> cabinet(const QString &archive, const QString &fileName) override;

    // A measurement, shared by every requester while it loads or lives.
    QFuture<Pxa::RadiatorMeasurementPtr> measurement(const QString &dsdId, const QString &measurementId,
                                                     bool testOnly) override;
    bool isLoadingMeasurements() const { return !m_measurementLoads.isEmpty(); }

    // Preset libraries of the loaded definitions. The first extra library of
    // the definition for the identity's device type and (single) model, when
    // the identity's vendor is the definition's; else null.
    ExtraPresetLib *extraPresetLibFor(const QString &dsdId, const Pxa::DeviceIdentity &identity) const;
    XovPresetLibDescription *xovPresetLib(const QString &dsdId) const { return xovPresetLibShared(dsdId).get(); }
    std::shared_ptr<XovPresetLibDescription> xovPresetLibShared(const QString &dsdId) const
    {
        return m_entries.value(dsdId).xovPresetLib;
    }
    // Whether every extra library's files match their checksums and its
    // version is its definition's version; logs the first that fails.
    bool verifyExtraPresetLibs() const;

    // Installed definitions of the preset-library facades.
    void installDefinition(const Definition &definition);
    void removeDefinition(const QString &id);
    // Empties the installed definitions and every map of loaded definitions;
    // the temporary folder stays.
    void clear();
    QStringList definitionIds() const { return m_definitions.keys(); }
    bool contains(const QString &id) const { return m_definitions.contains(id); }
    // Null for an id the library does not hold.
    const Definition *definition(const QString &id) const;
    QSharedPointer<XoverPresetIndex> xoverPresetIndex(const QString &id) const;
    QSharedPointer<AbstractPresetDb> presetStore(const QString &id) const;
    // The crossover preset lists of the definitions that carry a preset
    // store, by definition id.
    QMap<QString, Pxa::XoverPresetInfoList> xoverPresetInfoLists() const;
    // The picture of the speaker in the first definition that has one.
    QImage speakerPicture(const QString &speakerKey) const;

signals:
    void modelReset();
    void startedLoadingSpeakers();
    void finishedLoadingSpeakers();

private:
    // The archive opened once, with its document entry; throws what loadDsd
    // throws for a missing file, a file that is no archive or one without the
    // document.
    static std::shared_ptr<ZipArchive> openDefinitionArchive(const QString &archivePath);
    static Pxa::JsonPathObject readDescription(ZipArchive &archive);
    // Whether the archive holds the file (from the archive being loaded
    // without opening it again).
    bool archiveHasFile(const QString &archive, const QString &fileName);
    // Before the running load writes an entry of one of the library's maps,
    // the entry's earlier state is noted, so that a failed load is undone
    // entry by entry (no copy of the whole maps per load).
    template<typename Map>
    void noteLoadWrite(Map &map, const typename Map::key_type &key);
    // The document's components, frames and systems, read once.
    struct DocumentParts
    {
        const QVector<Pxa::JsonPathObject> &components;
        const QVector<Pxa::JsonPathObject> &frames;
        const QVector<Pxa::JsonPathObject> &systems;
    };
    void readDocument(const Pxa::JsonPathObject &document, const DocumentParts &parts, const QString &dsdId,
                      const QString &archivePath);
    void readMeasurements(const Pxa::JsonPathObject &document, const QString &dsdId);
    void readFilters(const QVector<Pxa::JsonPathObject> &filters, const QString &dsdId);
    void readPresetLibraries(const Pxa::JsonPathObject &document, const QString &dsdId, DsdEntry &entry);
    void onMeasurementLoaded(const Key &key, const QFuture<Pxa::RadiatorMeasurementPtr> &load);

    // The archive being loaded, open for the whole load.
    std::shared_ptr<ZipArchive> m_loadingZip;
    // The cabinets read from it, by file name.
    QHash<QString, std::shared_ptr<GeomJsonRenderer>> m_loadingCabinets;
    SpeakerLibraryLoadUndo *m_loadUndo = nullptr;
    QString m_loadingPath;
    const Pxa::OwnedTemporaryDir &temporaryDir() const;
    // Made when a definition first needs it (most loads never do).
    mutable std::unique_ptr<Pxa::OwnedTemporaryDir> m_tempDir;
    const DCRUniversal *m_registry = nullptr;
    QMap<Key, Pxa::JsonPathObject> m_measurementObjects;
    QMap<Key, std::weak_ptr<const Pxa::RadiatorMeasurement>> m_measurementCache;
    QMap<Key, QFuture<Pxa::RadiatorMeasurementPtr>> m_measurementLoads;
    QMap<MeasuredFilterKey, std::weak_ptr<const Pxa::MeasuredFilter>> m_measuredFilterCache;
    QMap<Key, Pxa::FilterPtr> m_filters;
    QMap<Key, ChannelFilterStackPtr> m_dspFilterStacks;
    QMap<Key, std::shared_ptr<SpeakerComponentDescription::Limiter>> m_limiters;
    QMap<QString, std::shared_ptr<SpeakerComponentDescription>> m_components;
    QMap<QString, FrameDescription> m_frames;
    QMap<QString, SpeakerSystemDescription> m_speakerSystems;
    QMap<QString, FiltersetDescription> m_filtersets;
    QMap<QString, DsdEntry> m_entries;
    QMap<QString, Definition> m_definitions;
};

} // namespace Pxl
