// The service worker of the storage page: its install fills the offline cache, as an
// offline toolkit's precache does; nothing fills it again later.
self.addEventListener("install", (event) => {
  event.waitUntil(caches.open("offline-v1").then((cache) =>
    cache.put("/offline.txt", new Response("kept offline", {headers: {"Content-Type": "text/plain"}}))));
  self.skipWaiting();
});
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
