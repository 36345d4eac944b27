// The page-side interface of the external-link hand-off, under the shell's object.
(function () {
  "use strict";
  const ravelin = window.ravelin;
  if (!ravelin) return;
  ravelin.opener = Object.freeze({
    openUrl: (url, program) => ravelin.invoke("links:open_external_url", { url, with: program }),
    revealItemInDir: (path) => ravelin.invoke("links:reveal_item_in_dir", { path }),
  });
})();
