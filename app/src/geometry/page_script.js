// The page-side interface of the window-geometry memory, under the shell's object.
(function () {
  "use strict";
  const ravelin = window.ravelin;
  if (!ravelin) return;
  ravelin.windowState = Object.freeze({
    filename: () => ravelin.invoke("geometry:filename", {}),
    restore: (label, flags) => ravelin.invoke("geometry:restore_state", { label, flags }),
    save: (flags) => ravelin.invoke("geometry:save_window_state", { flags }),
  });
})();
