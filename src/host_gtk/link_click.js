// Injected with the opener into the top frame: a link the page does not handle itself and
// that asks for a new window (target "_blank", or Ctrl/Shift held) opens in the user's
// browser instead of the web view.
window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const anchor = event
    .composedPath()
    .find((node) => typeof node.tagName === "string" && node.tagName.toUpperCase() === "A");
  if (!anchor || !anchor.href) return;
  if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
  let url;
  try {
    url = new URL(anchor.href);
  } catch {
    return;
  }
  if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
  event.preventDefault();
  window.__VANTR_INTERNALS__
    .invoke("plugin:opener|open_url", { url: url.href })
    .catch(() => {});
});
