// The one way out of the page: every native command goes through invokeCommand.

type Bridge = {
  invoke: (cmd: string, args: Record<string, unknown>, options?: unknown) => Promise<unknown>;
};

function bridge(): Bridge {
  const internals = (window as unknown as { __VANTR_INTERNALS__?: Bridge }).__VANTR_INTERNALS__;
  if (!internals) throw "bridge unavailable";
  return internals;
}

// Returns the host's promise unchanged: a rejection carries the command's error text.
export function invokeCommand<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  try {
    return bridge().invoke(cmd, args) as Promise<T>;
  } catch (failure) {
    return Promise.reject(failure);
  }
}
