// The one way out of the page: every native command goes through invokeCommand.

type Channel = {
  invoke: (cmd: string, args: Record<string, unknown>, options?: unknown) => Promise<unknown>;
};

function channel(): Channel {
  const internals = (window as unknown as { __VANTR_INTERNALS__?: Channel }).__VANTR_INTERNALS__;
  // The page has always rejected with this text where no host injected the channel.
  if (!internals) throw "bridge unavailable";
  return internals;
}

// Returns the host's promise unchanged: a rejection carries the command's error text.
export function invokeCommand<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  try {
    return channel().invoke(cmd, args) as Promise<T>;
  } catch (failure) {
    return Promise.reject(failure);
  }
}
