// Injected at document start into the top frame, in the launcher's isolated script world:
// passes calls from the page world's channel script to the native handler, which exists only in
// this world, and hands every answer back. Frames never get this script, so no other
// document can reach the handler.
(() => {
  const CALL_EVENT = "tarnwick:channel-call";
  const REPLY_EVENT = "tarnwick:channel-reply";
  const handler = window.webkit.messageHandlers.tarnwick;

  document.addEventListener(CALL_EVENT, (event) => {
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    // "<id>:<envelope>" as a plain string: a string crosses to the page world as it is,
    // whereas wrapping it in JSON would escape and unescape a long answer once more.
    const answer = (envelope) =>
      document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: `${call.id}:${envelope}` }));
    const fail = (error) =>
      answer(JSON.stringify({ err: String(error && error.message ? error.message : error) }));
    try {
      handler.postMessage(String(call.message)).then((envelope) => answer(String(envelope)), fail);
    } catch (error) {
      fail(error);
    }
  });
})();
