// One ordered scenario as node:test cases: once a step fails, the later ones are skipped,
// since they would only fail for the same reason.
import { test } from "node:test";

// A `step(name, body, { skip })` for one scenario; each scenario file makes its own. A
// step given `skip` (a reason, or true) is reported as skipped and does not stop the rest.
export function orderedSteps({ timeoutMs = 240000 } = {}) {
  let failedStep = null;
  /** @param {string} name @param {() => Promise<void>} body @param {{ skip?: boolean | string }} [options] */
  return function step(name, body, { skip = false } = {}) {
    test(name, { timeout: timeoutMs, skip }, async (t) => {
      if (failedStep) {
        t.skip(`after "${failedStep}" failed`);
        return;
      }
      try {
        await body();
      } catch (error) {
        failedStep = name;
        throw error;
      }
    });
  };
}
