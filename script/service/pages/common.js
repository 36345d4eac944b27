// Shared by the stand-in's pages. Reports go back to the stand-in, which logs them.
function report(kind, data) {
  return fetch("/report", {
    method: "POST",
    body: JSON.stringify(Object.assign({kind, page: location.pathname}, data)),
  });
}

// Tells the log that this page was shown (a probe of /today never runs this), once it
// has been painted: the second animation frame comes after the first paint.
function announce() {
  const query = "from=" + encodeURIComponent(location.origin) +
                "&path=" + encodeURIComponent(location.pathname);
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
    .then(() => fetch("/loaded?" + query))
    .catch(() => {});
}

// A promise's outcome as plain data; a call that never settles counts as "no answer".
function outcome(call, wait = 5000) {
  const timeout = new Promise((resolve) =>
    setTimeout(() => resolve({outcome: "no answer"}), wait));
  const settled = Promise.resolve().then(call).then(
    (value) => ({outcome: "resolved", value: value === undefined ? null : value}),
    (error) => ({outcome: "rejected",
                 error: typeof error === "string" ? error : String(error && error.message)}));
  return Promise.race([settled, timeout]);
}

// A plain tel: link across the foot of the page (its lowest 15 %). Following it is a later
// action of the user's: the program's question for it comes after whatever the program
// did with what the page or the user did before.
function addFootLink() {
  const link = document.createElement("a");
  link.id = "foot";
  link.href = "tel:+15550000000";
  link.textContent = "Call the desk";
  link.style.cssText = "position: fixed; left: 0; right: 0; bottom: 0; height: 15%; display: flex; " +
    "align-items: center; justify-content: center; background: #cbd5e1; font: 18px system-ui, sans-serif;";
  document.body.append(link);
}
