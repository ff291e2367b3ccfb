#pragma once

// An in-memory view of installed speaker definitions for tests of rigging and
// of adding devices. Its parts are given as the JSON objects a definition
// holds, so their geometry is read by the program's own reader.
//
// Line array "RG" (category 0): the frame "RG.frame" (weight 20, pin points
// at x = -0.3, 0 and 0.3, 0.1 above it; at most 4 components, 3 "RG.mid" and 1
// "RG.sub") with the
// cabinets "RG.top" (30, two inputs), "RG.mid" (25, one input) and "RG.sub"
// (60, no input list). Below the frame hang "RG.mid" or "RG.top" (0, 2 or 4
// degrees); below "RG.top" another "RG.top" (0, 2, 4; with the working load
// limit and rear anchor the test gives) or "RG.mid"; below "RG.mid"
// "RG.mid" (0, 5) or "RG.sub" (0); nothing below "RG.sub". Parts hang
// straight down with their pivots on the z axis: next pivots 0.1, 0.3, 0.25
// and 0.6. Parts are turned on the ground: their own z axis points down, so
// a centre of gravity 0.15 below a part's origin is written with z = 0.15
// and a pin point 0.1 above the frame with z = -0.1. Its filter-set rules: "with_sub" for one sub or more, else
// "plain"; a new line array has three cabinets, at most four.
// Cluster "CL" (category 1) of "CL.box" (one input) and the frame "RG.frame"
// with the setups "S1" (box, box) and "S2" (box, frame, box); single speaker
// "SG" (category 2) of "SG.box" (two inputs). Broken systems: "NF" a line
// array without frames, "DEAD" one whose frame holds nothing below it, "EMPTY"
// a single speaker without components, "NS" a cluster without setups; "BS" a
// line array with its own processor (category 3).

#include <QJsonDocument>
#include <QJsonObject>

#include <map>

#include "pxa/json/jsonpath.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "support/fakespeakerlibrary.h"

namespace HalcyraTest {

class RiggingSpeakerLibrary : public Pxl::ScenarioSpeakerLibrary
{
public:
    // The top-to-top link's working load limit (none when negative) and rear
    // anchor x; the wireframe every part's "cab.json" holds (one edge unless
    // given).
    explicit RiggingSpeakerLibrary(double topLoadLimit = -1.0, double topRearAnchorX = 0.4,
                                   const QByteArray &cabinet = QByteArray())
    {
        m_parts.archive = QStringLiteral("mem");
        m_parts.files = {{QStringLiteral("cab.json"),
                          cabinet.isEmpty()
                              ? QByteArrayLiteral(R"({"format_version": 1, "edges": [[[0, 0, 0], [0, 0, 0.5]]]})")
                              : cabinet}};
        const QString topLink =
            topLoadLimit < 0.0
                ? QStringLiteral(R"({"to": "RG.top", "allowed_angles": [0, 2, 4]})")
                : QStringLiteral(R"({"to": "RG.top", "allowed_angles": [0, 2, 4], "load_limit": %1,
                                     "rear_anchor": [%2, 0, 0]})")
                      .arg(topLoadLimit)
                      .arg(topRearAnchorX);
        add(QStringLiteral("RG.frame"), QStringLiteral(R"({"name": "Frame", "weight": 20, "cabinet": "cab.json",
            "next_pivot": [0, 0, 0.1], "gravity_centre": [0, 0, -0.05], "is_turned_on_ground": true,
            "connections": [{"to": "RG.top", "allowed_angles": [0, 2, 4]},
                            {"to": "RG.mid", "allowed_angles": [0, 2, 4]}]})"));
        add(QStringLiteral("RG.top"), QStringLiteral(R"({"name": "Top", "weight": 30, "cabinet": "cab.json",
            "next_pivot": [0, 0, 0.3], "gravity_centre": [0.2, 0, 0.15], "is_turned_on_ground": true,
            "connections": [%1, {"to": "RG.mid", "allowed_angles": [0, 5, 10]}]})")
                                          .arg(topLink));
        add(QStringLiteral("RG.mid"), QStringLiteral(R"({"name": "Mid", "weight": 25, "cabinet": "cab.json",
            "next_pivot": [0, 0, 0.25], "gravity_centre": [0.1, 0, 0.12], "is_turned_on_ground": true,
            "connections": [{"to": "RG.mid", "allowed_angles": [0, 5]},
                            {"to": "RG.sub", "allowed_angles": [0]}]})"));
        add(QStringLiteral("RG.sub"), QStringLiteral(R"({"name": "Sub", "weight": 60, "cabinet": "cab.json",
            "next_pivot": [0, 0, 0.6], "gravity_centre": [0.3, 0, 0.3], "is_turned_on_ground": true})"));
        add(QStringLiteral("CL.box"), QStringLiteral(R"({"name": "Cluster box", "weight": 8, "cabinet": "cab.json",
            "next_pivot": [0, 0, 0.2], "is_turned_on_ground": true})"));
        add(QStringLiteral("SG.box"), QStringLiteral(R"({"name": "Single box", "weight": 5, "cabinet": "cab.json",
            "next_pivot": [0, 0, 0.2], "is_turned_on_ground": true})"));
        add(QStringLiteral("DEAD.frame"), QStringLiteral(R"({"name": "Dead frame", "weight": 10,
            "cabinet": "cab.json", "next_pivot": [0, 0, 0.1], "is_turned_on_ground": true})"));

        SystemInfo rg;
        rg.systemId = QStringLiteral("RG");
        rg.name = QStringLiteral("Rig");
        rg.defaultComponents = 3;
        rg.maxComponents = 8;
        rg.availableComponentIds = QStringList{"RG.top", "RG.mid", "RG.sub"};
        rg.availableFrameIds = QStringList{"RG.frame"};
        rg.filtersetRules = {{{{QStringLiteral("RG.sub"), 1}}, QStringLiteral("with_sub")},
                             {{}, QStringLiteral("plain")}};
        systems.insert(rg.systemId, rg);
        SystemInfo cl;
        cl.systemId = QStringLiteral("CL");
        cl.category = 1;
        cl.availableComponentIds = QStringList{"CL.box"};
        cl.setupIds = QStringList{"S1", "S2"};
        systems.insert(cl.systemId, cl);
        SystemInfo sg;
        sg.systemId = QStringLiteral("SG");
        sg.category = 2;
        sg.availableComponentIds = QStringList{"SG.box"};
        systems.insert(sg.systemId, sg);
        SystemInfo nf = rg;
        nf.systemId = QStringLiteral("NF");
        nf.availableFrameIds.clear();
        systems.insert(nf.systemId, nf);
        SystemInfo dead = rg;
        dead.systemId = QStringLiteral("DEAD");
        dead.availableFrameIds = QStringList{"DEAD.frame"};
        systems.insert(dead.systemId, dead);
        SystemInfo empty = sg;
        empty.systemId = QStringLiteral("EMPTY");
        empty.availableComponentIds.clear();
        systems.insert(empty.systemId, empty);
        SystemInfo ns = cl;
        ns.systemId = QStringLiteral("NS");
        ns.setupIds.clear();
        systems.insert(ns.systemId, ns);
        SystemInfo bs = rg;
        bs.systemId = QStringLiteral("BS");
        bs.category = 3;
        bs.dspTypeId = 257;
        systems.insert(bs.systemId, bs);
    }

    QFuture<VerifyResult> verifyFile(const QString &) override { return QFuture<VerifyResult>(); }

    InstalledIds installedIds() const override
    {
        InstalledIds ids;
        for (const QString &id : systems.keys())
            ids.systemIds.insert(id);
        for (const auto &part : m_geometries)
            (part.first.endsWith(QLatin1String(".frame")) ? ids.frameIds : ids.componentIds).insert(part.first);
        return ids;
    }
    ComponentInfo componentInfo(const QString &type) const override
    {
        if (type.endsWith(QLatin1String(".frame")) && m_geometries.count(type))
            return {1, 0};
        if (type == QLatin1String("RG.top") || type == QLatin1String("SG.box"))
            return {0, 2};
        if (type == QLatin1String("RG.mid") || type == QLatin1String("CL.box"))
            return {0, 1};
        if (type == QLatin1String("RG.sub"))
            return {0, 0};
        return {};
    }
    SystemInfo systemInfo(const QString &systemType) const override { return systems.value(systemType); }
    int systemCategory(const QString &systemType) const override { return systems.value(systemType).category; }
    QString systemDisplayName(const QString &systemType) const override
    {
        const QString name = systems.value(systemType).name;
        return name.isEmpty() ? QStringLiteral("-- unknown --") : name;
    }
    std::optional<Pxl::ComponentGeometry> componentGeometry(const QString &type) const override
    {
        const auto it = m_geometries.find(type);
        return it == m_geometries.end() ? std::nullopt : std::optional<Pxl::ComponentGeometry>(it->second);
    }
    bool isSubComponent(const QString &type) const override { return type == QLatin1String("RG.sub"); }
    FrameInfo frameInfo(const QString &frameId) const override
    {
        if (frameId == QLatin1String("RG.frame"))
            return {frameId,
                    1,
                    {{-0.3, 0.0, -0.1}, {0.0, 0.0, -0.1}, {0.3, 0.0, -0.1}},
                    {{QStringLiteral("total"), 4}, {QStringLiteral("RG.mid"), 3}, {QStringLiteral("RG.sub"), 1}}};
        if (frameId == QLatin1String("DEAD.frame"))
            return {frameId, 1, {}, {}};
        return {};
    }
    QStringList availableComponentIds(const QString &systemType) const override
    {
        return systems.value(systemType).availableComponentIds;
    }
    // As the installed library answers: the upper part's links to parts the
    // system lists.
    QStringList componentTypesBelow(const QString &systemType, const QString &frameId,
                                    const QString &upperType) const override
    {
        const std::optional<Pxl::ComponentGeometry> upper = componentGeometry(upperType);
        if (!upper)
            return {};
        const SystemInfo system = systems.value(systemType);
        return upper->connectableIds(system.availableComponentIds, system.availableFrameIds, frameId);
    }
    std::optional<QStringList> clusterSetupComponents(const QString &systemType,
                                                      const QString &setupId) const override
    {
        const QVector<Pxl::ClusterSetupElement> elements = clusterSetupElements(systemType, setupId);
        if (elements.isEmpty())
            return std::nullopt;
        QStringList types;
        for (const Pxl::ClusterSetupElement &element : elements)
            types << element.componentId;
        return types;
    }
    QVector<Pxl::ClusterSetupElement> clusterSetupElements(const QString &systemType,
                                                           const QString &setupId) const override
    {
        if (systemType != QLatin1String("CL"))
            return {};
        QStringList types;
        if (setupId == QLatin1String("S1"))
            types = QStringList{"CL.box", "CL.box"};
        else if (setupId == QLatin1String("S2"))
            types = QStringList{"CL.box", "RG.frame", "CL.box"};
        QVector<Pxl::ClusterSetupElement> elements;
        for (int i = 0; i < types.size(); ++i) {
            Pxl::ClusterSetupElement element;
            element.componentId = types[i];
            element.elementName = QStringLiteral("E%1").arg(i);
            element.position = {0.0, double(i), 0.0};
            elements << element;
        }
        return elements;
    }

    QStringList componentFilterSettings(const QString &type) const override { return filterSettings.value(type); }

    // Another part, given as its definition's JSON object (cabinet "cab.json").
    void addPart(const QString &id, const QString &json) { add(id, json); }

    QMap<QString, SystemInfo> systems;
    // The filter_settings names by component type; none unless a test sets them.
    QMap<QString, QStringList> filterSettings;

private:
    void add(const QString &id, const QString &json)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            qFatal("rigging test part %s does not parse: %s", qPrintable(id), qPrintable(error.errorString()));
        m_geometries.emplace(id, Pxl::ComponentGeometry(Pxa::JsonPathObject(document.object(), Pxa::JsonPath(id)),
                                                        QStringLiteral("lib"), id, m_parts.archive, m_parts));
    }

    FakeSpeakerLibrary m_parts;
    std::map<QString, Pxl::ComponentGeometry> m_geometries;
};

} // namespace HalcyraTest
