// Injected at document start into the top frame's page world: defines the page channel
// the page calls. Calls travel as DOM events to the relay in the launcher's isolated script
// world, the only world that can reach the native handler; answers come back the same way
// as envelopes, {"ok": value} or {"err": text}, so a failure rejects with the text itself.
// The host injects this script inside a block that declares `drawingPath` ("cpu" when the
// web view paints without compositing, "gpu" otherwise), which the page reads as `drawing`.
(() => {
  const CALL_EVENT = "tarnwick:channel-call";
  const REPLY_EVENT = "tarnwick:channel-reply";
  const pending = new Map();
  let nextId = 1;

  // Replies arrive as "<id>:<envelope>".
  document.addEventListener(REPLY_EVENT, (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const colon = detail.indexOf(":");
    const id = Number(detail.slice(0, colon));
    const call = colon > 0 ? pending.get(id) : undefined;
    if (!call) return;
    pending.delete(id);
    let envelope;
    try {
      envelope = JSON.parse(detail.slice(colon + 1));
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
    value: Object.freeze({ invoke, drawing: drawingPath }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
