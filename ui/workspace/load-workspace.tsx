// Loads the workspace chunk once. The root asks for it as soon as the boot starts, so a
// sign-in normally finds it loaded, and draws workspace parts through WorkspaceBody.
import { lazy, Suspense, type ReactNode } from "react";

// The screens' styles stay in the first style sheet, in the order they always had, so
// the cascade does not change with the moment the workspace chunk arrives.
import "./launch/launch.css";
import "./profiles/profiles.css";
import "./sectors/sectors.css";
import "./settings/settings.css";
import "./workspace.css";

export type WorkspaceChunk = typeof import("./workspace-chunk");
type Draw = (chunk: WorkspaceChunk) => ReactNode;
type DrawingModule = { default: (props: { draw: Draw }) => ReactNode };

let loaded: WorkspaceChunk | null = null;
let request: Promise<WorkspaceChunk> | null = null;

export function loadWorkspace(): Promise<WorkspaceChunk> {
  request ??= import("./workspace-chunk").then((chunk) => (loaded = chunk));
  return request;
}

const drawingWith = (chunk: WorkspaceChunk): DrawingModule => ({ default: ({ draw }) => draw(chunk) });

// Once the chunk is here, the loader hands React a thenable that settles while React
// subscribes, which React.lazy takes as loaded: the body draws in the same render
// instead of suspending for a turn.
const LoadedBody = lazy(() =>
  loaded
    ? ({ then: (settle: (module: DrawingModule) => void) => settle(drawingWith(loaded!)) } as unknown as Promise<DrawingModule>)
    : loadWorkspace().then(drawingWith),
);

// Something drawn from the workspace chunk; nothing while the chunk is still on the way.
export function WorkspaceBody({ draw }: { draw: Draw }) {
  return (
    <Suspense fallback={null}>
      <LoadedBody draw={draw} />
    </Suspense>
  );
}
