// Page entry: theme first, then the boot, then the root. The entry holds nothing else, so
// that WebKit has only a small script to fetch and compile before the boot's bridge
// calls leave; React, the root and the gate come in the chunk imported here, fetched and
// compiled while the service answers.
import "../styles/index.css";

import { initTheme } from "../chrome/theme";
import { createAppRootStore } from "./app-root-store";

initTheme();
const store = createAppRootStore();
// Asked for before the boot starts, so that its fetch is not queued behind the
// workspace chunk that the boot asks for.
const root = import("./render-root");
store.boot();
root.then(
  ({ renderRoot }) => renderRoot(store),
  (failure: unknown) => console.error("the page's root did not load:", failure),
);
