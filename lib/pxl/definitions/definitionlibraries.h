#pragma once

namespace Pxl {

class ScenarioConfiguration;

// Makes the installed definition libraries of the run once and hands them to
// the configuration, which parents them: the DSP definition library over the
// configuration's data folder (built-in definitions from "demo-projects" of
// the program's folder), the speaker library model over the same data folder
// and the facade over the installed speaker presets. Throws
// DefinitionFolderError when a folder of installed definitions cannot be
// made. A configuration that has its libraries already is left alone.
void createDefinitionLibraries(ScenarioConfiguration &configuration);

} // namespace Pxl
