// A scripted stand-in for the host's page channel in jsdom tests: each command
// answers from its list in order (the last answer repeats); unscripted commands
// resolve with null. Every call is recorded.
export type ScriptedAnswer = { value: unknown } | { error: string };
export type Script = Record<string, ScriptedAnswer | ScriptedAnswer[]>;
export type RecordedCall = { cmd: string; args: Record<string, unknown> };

export function installScriptedChannel(script: Script): RecordedCall[] {
  const calls: RecordedCall[] = [];
  const served: Record<string, number> = {};
  const invoke = (cmd: string, args: Record<string, unknown>) => {
    calls.push({ cmd, args });
    const entry = script[cmd];
    if (entry === undefined) return Promise.resolve(null);
    const list = Array.isArray(entry) ? entry : [entry];
    const index = Math.min(served[cmd] ?? 0, list.length - 1);
    served[cmd] = (served[cmd] ?? 0) + 1;
    const answer = list[index];
    return "error" in answer ? Promise.reject(answer.error) : Promise.resolve(answer.value);
  };
  (window as unknown as { __VANTR_INTERNALS__: unknown }).__VANTR_INTERNALS__ = { invoke };
  return calls;
}

export const ok = (value: unknown = null): ScriptedAnswer => ({ value });
export const fail = (error: string): ScriptedAnswer => ({ error });
