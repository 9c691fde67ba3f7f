// Import rules of the page: leaves (model, ipc, storage, components, styles) import no
// feature; features (gate, chrome, workspace) never import the app shell; nothing
// imports itself round about. Type-only imports count too. And of the window harness
// (paths from ui/): the suites and the window bench import tests/harness/, which imports
// none of them, and no suite imports another.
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
      name: "harness-not-to-suites",
      severity: "error",
      comment: "The shared window harness imports no suite and no bench: move the shared piece into tests/harness/.",
      from: { path: "^\\.\\./tests/harness/" },
      to: { path: "^\\.\\./(tests/(?!harness/)|bench/)" },
    },
    {
      name: "suites-not-to-other-suites",
      severity: "error",
      comment: "A suite imports the harness and its own folder, never another suite or the bench.",
      from: { path: "^\\.\\./tests/([^/]+)/", pathNot: "^\\.\\./tests/harness/" },
      to: { path: "^\\.\\./(tests|bench)/", pathNot: "^\\.\\./tests/($1|harness)/" },
    },
    {
      name: "bench-not-to-suites",
      severity: "error",
      comment: "The window bench imports the harness, never a suite.",
      from: { path: "^\\.\\./bench/" },
      to: { path: "^\\.\\./tests/(?!harness/)" },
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
