#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>
#include <variant>

#include "pxa/presetlist/presetinfolist.h"

namespace Pxa {

// The crossover presets a device, a DDD preset database or a speaker library
// holds, indexed by product line, speaker component and preset id. Every level
// keeps insertion order and is searched linearly.
class XoverPresetInfoList
{
public:
    static constexpr int RecordHeadSize = 152;

    // Names one crossover preset: (presetId, speakerComponentId, productLineId).
    struct Key
    {
        QString presetId;
        QString speakerComponentId;
        QString productLineId;

        bool operator==(const Key &o) const
        {
            return presetId == o.presetId && speakerComponentId == o.speakerComponentId
                && productLineId == o.productLineId;
        }
        bool operator!=(const Key &o) const { return !(*this == o); }
    };

    // Where the preset lives: a slot on a device (tag 0) or a database row (tag 1).
    using Location = std::variant<PresetInfoList::Index, int>;
    enum LocationTag { DeviceSlot = 0, DatabaseRow = 1 };

    struct Info
    {
        QString productLineName;
        QString speakerComponentName;
        QString productLineId;
        QString speakerComponentId;
        QString presetId;
        QString presetDisplayName;
        QString presetName;
        QVector<int> channelCategories;
        quint8 sampleRate = 0;
        Location location;

        Key key() const { return Key{presetId, speakerComponentId, productLineId}; }
        static bool sameKey(const Info &a, const Info &b) { return a.key() == b.key(); }
        int locationTag() const { return int(location.index()); }
    };

    // (entry, component, product line); -1 where the search failed from that level on.
    struct Position
    {
        int entry = -1;
        int component = -1;
        int productLine = -1;

        bool operator==(const Position &o) const
        {
            return entry == o.entry && component == o.component && productLine == o.productLine;
        }
    };

    XoverPresetInfoList() = default;
    // Parses the binary list a device sends; throws PresetListParseFailed,
    // TreeImportFailure or SplitOffParseFailed on malformed records.
    explicit XoverPresetInfoList(const QByteArray &bytes);

    // Throws DuplicateInfoException when the preset id exists in its component.
    void add(const Info &info);

    Info findInfo(const Key &key) const;
    Info xoverPresetInfo(const Key &key) const { return findInfo(key); }
    Position positionOf(const Key &key) const;
    static bool isValidPosition(const Position &p)
    {
        return p.entry >= 0 && p.component >= 0 && p.productLine >= 0;
    }

    // These take a position that isValidPosition() accepts for the levels they use.
    const Info &infoAt(const Position &p) const;
    QString presetIdAt(const Position &p) const;
    QString componentIdAt(const Position &p) const;
    QString productLineIdAt(const Position &p) const;
    int infoCountAt(const Position &p) const;
    int groupCountAt(const Position &p) const;

    int presetCount() const;
    int productLineCount() const { return m_productLines.size(); }
    QString productLineNameOf(const QString &productLineId) const;
    QString speakerComponentNameOf(const QString &productLineId, const QString &componentId) const;
    QVector<Position> positionsOfComponent(const QString &productLineId, const QString &componentId) const;
    QVector<Position> positionsOfProductLine(const QString &productLineId) const;
    QSet<PresetInfoList::Index> deviceIndexes() const;
    QString toString() const;

private:
    using Entry = QPair<QString, Info>;
    using Component = QPair<QString, QVector<Entry>>;
    using ProductLine = QPair<QString, QVector<Component>>;

    int productLineAt(const QString &productLineId) const;
    static int componentAt(const ProductLine &line, const QString &componentId);

    QVector<ProductLine> m_productLines;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::XoverPresetInfoList::Info)
