#pragma once

#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxl {

class AbstractPresetDb;
class XoverPresetIndex;

// The installed speaker definitions by id: each with its crossover preset
// list, its crossover-preset index and the store of its presets. Every
// change is announced by modelReset.
class SpeakerLibrary : public QObject
{
    Q_OBJECT
public:
    struct Definition
    {
        QString id;
        Pxa::XoverPresetInfoList xoverPresetInfoList;
        QSharedPointer<XoverPresetIndex> xoverPresetIndex;
        QSharedPointer<AbstractPresetDb> presetStore;
        // Pictures of the speakers by product-line id, ".", component id.
        QHash<QString, QImage> speakerPictures;
    };

    explicit SpeakerLibrary(QObject *parent = nullptr);
    ~SpeakerLibrary() override;

    // Adds the definition, replacing one with the same id.
    void installDefinition(const Definition &definition);
    void removeDefinition(const QString &id);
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

private:
    QMap<QString, Definition> m_definitions;
};

} // namespace Pxl
