// The effects the workspace runs while the root is mounted: the single-profile
// auto-continue and the launch-state polling of the progress and journal screens (none
// while the page is hidden).
import { useEffect, useRef } from "react";

import { pageAttention } from "../components/page-attention";
import type { WorkspaceContext } from "../model/workspace-context";
import { writeLastProfile } from "../storage/last-profile";
import { createLaunchPolling, pollLaunchState } from "./launch/launch-ops";
import type { HeldLog } from "./launch/launch-state";
import { autoContinueTarget, continueWithProfile } from "./profiles/profile-ops";

export function useWorkspaceEffects(ctx: WorkspaceContext): void {
  const latest = useRef(ctx);
  latest.current = ctx;
  const { screen, profiles, selectedProfileId } = ctx.state;

  // The root's guard holds the id the registry already continued with by itself during
  // this sign-in; returnToLogin empties it.
  const { guards } = ctx;
  useEffect(() => {
    const target = autoContinueTarget({ screen, profiles, selectedProfileId }, guards.autoContinuedProfileId);
    if (target === null) return;
    guards.autoContinuedProfileId = target;
    const { port, api } = latest.current;
    void continueWithProfile(port, api, writeLastProfile, target);
  }, [guards, screen, profiles, selectedProfileId]);

  const polling = useRef<ReturnType<typeof createLaunchPolling> | null>(null);
  const heldLog = useRef<HeldLog | null>(null);
  polling.current ??= createLaunchPolling(
    (isLive) => pollLaunchState(latest.current.port, latest.current.api, isLive, heldLog),
    pageAttention(),
  );
  useEffect(() => {
    polling.current?.show(screen);
  }, [screen]);
  useEffect(() => () => polling.current?.stop(), []);
}
