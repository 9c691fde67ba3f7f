// Waiting in the harness: a pause, and a condition polled until it holds. Needs nothing
// from the environment, so the bench imports it without naming a launcher.

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Resolves when `check()` returns a truthy value; rejects after `timeoutMs`.
export async function until(check, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}
