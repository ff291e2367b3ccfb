#pragma once

#include <QString>

namespace Pxl {
class ScenarioDbManager;
}

// The report of a scenario as an A4 PDF: its title and description, the list
// of the loudspeaker components and frames its loudspeaker systems use, and
// one section per system with its rigging diagram, its properties and its
// components. Every text taken from the scenario or the speaker definitions
// is escaped. Made on the stack for one report; runs in the GUI thread.
class SystemReport
{
public:
    explicit SystemReport(Pxl::ScenarioDbManager *manager);

    // Writes the report through a save file, so an existing file is replaced
    // only by a complete report; false when the file cannot be written.
    bool writePdf(const QString &path) const;

    // The size of each rigging diagram in pixels.
    static constexpr int diagramWidth = 300;
    static constexpr int diagramHeight = 600;
    // Its size on the page, in pixels of 1/96 inch (40 x 79 mm), so that a
    // system's diagram and tables share its page.
    static constexpr int printedDiagramWidth = 150;
    static constexpr int printedDiagramHeight = 300;
    // The text size of the body; headings are larger.
    static constexpr double bodyPointSize = 10.0;

private:
    Pxl::ScenarioDbManager *m_manager;
};
