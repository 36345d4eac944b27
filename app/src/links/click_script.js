// Hands clicks on links that ask for a new window (target "_blank", or Ctrl or Shift
// held) to the system's browser, mail or telephony handler instead of the web view.
(function () {
  "use strict";
  // Taken now, before any of the page's own scripts run.
  const invoke = window.ravelin && window.ravelin.invoke;
  const SCHEMES = ["http:", "https:", "mailto:", "tel:"];

  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;

    // The composed path crosses shadow roots and finds the link around an image or text.
    const anchor = event.composedPath().find(
      (entry) => entry instanceof Node && entry.nodeName.toUpperCase() === "A");
    if (!anchor || !anchor.href) return;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;

    let parsed;
    try {
      parsed = new URL(anchor.href);
    } catch {
      return;
    }
    if (!SCHEMES.includes(parsed.protocol)) return;

    event.preventDefault();
    // The result is not awaited: a refusal shows only in the developer console.
    if (typeof invoke === "function") invoke("links:open_external_url", { url: parsed.href });
  });
})();
