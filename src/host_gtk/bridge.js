// Injected at document start into the top frame's page world: defines the command bridge
// the page calls. Calls travel as DOM events to the relay in the launcher's isolated script
// world, the only world that can reach the native handler; answers come back the same way
// as envelopes, {"ok": value} or {"err": text}, so a failure rejects with the text itself.
(() => {
  const CALL_EVENT = "tarnwick:bridge-call";
  const REPLY_EVENT = "tarnwick:bridge-reply";
  const pending = new Map();
  let nextId = 1;

  document.addEventListener(REPLY_EVENT, (event) => {
    let reply;
    try {
      reply = JSON.parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    let envelope;
    try {
      envelope = JSON.parse(reply.envelope);
    } catch {
      call.reject("invalid answer from the launcher");
      return;
    }
    if (envelope !== null && typeof envelope === "object" && "ok" in envelope) {
      call.resolve(envelope.ok);
    } else {
      call.reject(String(envelope && envelope.err));
    }
  });

  function invoke(cmd, args = {}, _options = undefined) {
    return new Promise((resolve, reject) => {
      let message;
      try {
        message = JSON.stringify({ cmd: String(cmd), args: args ?? {} });
      } catch (error) {
        reject(String(error && error.message ? error.message : error));
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      document.dispatchEvent(
        new CustomEvent(CALL_EVENT, { detail: JSON.stringify({ id, message }) }),
      );
    });
  }

  Object.defineProperty(window, "__VANTR_INTERNALS__", {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
