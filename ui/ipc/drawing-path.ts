// How the launcher draws this page, as its host announces it beside the page channel: "cpu" when
// it paints without compositing (a software GL renderer or none), "gpu" otherwise. A page
// without the host (a browser, the tests) counts as "gpu" and keeps every library default.
export type DrawingPath = "cpu" | "gpu";

export function drawingPath(): DrawingPath {
  const internals = (window as unknown as { __VANTR_INTERNALS__?: { drawing?: unknown } }).__VANTR_INTERNALS__;
  return internals?.drawing === "cpu" ? "cpu" : "gpu";
}
