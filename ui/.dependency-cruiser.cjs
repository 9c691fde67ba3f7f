// Import rules of the page: leaves (model, ipc, storage, components, styles) import no
// feature; features (gate, chrome, workspace) never import the app shell; nothing
// imports itself round about. Type-only imports count too.
const LEAVES = "^(model|ipc|storage|components|styles)/";
const FEATURES = "^(gate|chrome|workspace)/";

module.exports = {
  forbidden: [
    {
      name: "no-circular",
      severity: "error",
      comment: "Two modules that import each other, directly or round about: move the shared piece into a leaf.",
      from: {},
      to: { circular: true },
    },
    {
      name: "features-not-to-app",
      severity: "error",
      comment: "The app shell imports features, never the other way; shared types belong in model/.",
      from: { path: FEATURES },
      to: { path: "^app/" },
    },
    {
      name: "leaves-not-to-features",
      severity: "error",
      comment: "A leaf module imports other leaves only.",
      from: { path: LEAVES },
      to: { path: ["^app/", FEATURES] },
    },
    {
      name: "not-to-unresolvable",
      severity: "error",
      comment: "An import that resolves to no file.",
      from: {},
      to: { couldNotResolve: true },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    exclude: { path: "^(node_modules|dist)/" },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.json" },
    enhancedResolveOptions: {
      exportsFields: ["exports"],
      conditionNames: ["import", "require", "node", "default", "types"],
      extensions: [".ts", ".tsx", ".js", ".mjs", ".d.ts"],
    },
  },
};
