// The bodies of the workspace screens, gathered as one module so that they form one chunk
// the page loads after the gate (see load-screen-bodies.ts).
export { JournalScreen } from "./launch/JournalScreen";
export { ProgressScreen } from "./launch/ProgressScreen";
export { ProfilesScreen } from "./profiles/ProfilesScreen";
export { SectorCockpit } from "./sectors/SectorCockpit";
export { SectorListScreen } from "./sectors/SectorListScreen";
export { ControlPanelScreen } from "./settings/ControlPanelScreen";
export { ModulesScreen } from "./settings/ModulesScreen";
