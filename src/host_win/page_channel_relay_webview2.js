// Injected at document creation after the page channel (host_gtk/page_channel.js): carries its
// calls to the launcher as WebView2 web messages, "<id>:<message>", and hands every answer,
// "<id>:<envelope>", back to it. The launcher answers only the application page's
// top document, whose address WebView2 reports with each message.
(() => {
  const CALL_EVENT = "tarnwick:channel-call";
  const REPLY_EVENT = "tarnwick:channel-reply";
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const answer = (detail) => document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail }));

  webview.addEventListener("message", (event) => {
    if (typeof event.data === "string") answer(event.data);
  });

  document.addEventListener(CALL_EVENT, (event) => {
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    const id = Number(call.id);
    try {
      webview.postMessage(`${id}:${String(call.message)}`);
    } catch (error) {
      answer(`${id}:${JSON.stringify({ err: String(error && error.message ? error.message : error) })}`);
    }
  });
})();
