// Loads the workspace screen bodies from their own chunk, once. The root asks for them as
// soon as the boot starts, so a sign-in normally finds them loaded. The request carries its
// outcome on itself (the fields React's `use` reads), so a body rendered after the chunk
// arrived draws at once instead of suspending for a turn.
import { Suspense, use, type ReactNode } from "react";

export type ScreenBodies = typeof import("./screen-bodies");

type TrackedRequest = Promise<ScreenBodies> & {
  status?: "pending" | "fulfilled" | "rejected";
  value?: ScreenBodies;
  reason?: unknown;
};

let request: TrackedRequest | null = null;

export function loadScreenBodies(): Promise<ScreenBodies> {
  if (request) return request;
  const pending: TrackedRequest = import("./screen-bodies");
  pending.status = "pending";
  pending.then(
    (bodies) => {
      pending.status = "fulfilled";
      pending.value = bodies;
    },
    (reason: unknown) => {
      pending.status = "rejected";
      pending.reason = reason;
    },
  );
  request = pending;
  return pending;
}

function LoadedBody({ draw }: { draw: (bodies: ScreenBodies) => ReactNode }) {
  return draw(use(loadScreenBodies()));
}

// A workspace screen's body; nothing while its chunk is still on the way.
export function ScreenBody({ draw }: { draw: (bodies: ScreenBodies) => ReactNode }) {
  return (
    <Suspense fallback={null}>
      <LoadedBody draw={draw} />
    </Suspense>
  );
}
