// The shell's page-side interface: window.ravelin. Calls go to the program through the
// backend's window.__ravelin_ipc; every call carries this run's bridge key.
(function () {
  "use strict";
  const ipc = window.__ravelin_ipc;
  if (typeof ipc !== "function" || window.ravelin) return;

  const KEY = "@RAVELIN_BRIDGE_KEY@";

  function invoke(cmd, args) {
    return ipc(JSON.stringify({ key: KEY, cmd: String(cmd), args: args === undefined ? {} : args }));
  }

  const handlers = new Map();  // listener id -> { event, handler }

  function unlisten(event, id) {
    handlers.delete(id);
    return invoke("event:unlisten", { event, eventId: id });
  }

  const api = {
    invoke,
    app: {
      getName: () => invoke("app:name"),
      getVersion: () => invoke("app:version"),
      getIdentifier: () => invoke("app:identifier"),
      getShellVersion: () => invoke("app:shell_version"),
    },
    event: {
      listen(event, handler) {
        return invoke("event:listen", { event }).then((id) => {
          handlers.set(id, { event, handler });
          return () => unlisten(event, id);
        });
      },
      unlisten,
      emit: (event, payload) => invoke("event:emit", { event, payload }),
      emitTo: (target, event, payload) => invoke("event:emit_to", { target, event, payload }),
    },
    window: {},
    // The program delivers events here.
    __event(event, payload) {
      for (const [id, entry] of handlers) {
        if (entry.event === event) entry.handler({ event, id, payload });
      }
    },
  };

  // [method, command] pairs, written in by the program from its table of window operations.
  for (const [name, cmd] of @RAVELIN_WINDOW_OPERATIONS@) {
    api.window[name] = (args) => invoke(cmd, args);
  }

  Object.defineProperty(window, "ravelin", { value: api, enumerable: false, writable: false, configurable: false });
})();
