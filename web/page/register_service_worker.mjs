// Puts the page under its service worker (service_worker.js), which keeps
// it for use offline. A newer build of the page waits beside the one in use
// until the page starts again; at a start, before the page holds anything
// of its user's, the newer one takes over and the page loads again from it,
// so a page never runs on files of two builds.
//
// `settled` resolves once the page is known to stay on the build it runs:
// the page starts its tools' worker only then, since the browser does not
// let a newer build take over while a worker of the old one is alive.
// While a take-over is under way it never resolves: the page loads again.
async function settle() {
  const { serviceWorker } = navigator;
  if (!serviceWorker) return;
  try {
    const registration = await serviceWorker.register('service_worker.js');
    // After the browser's own check for a newer build, which a page's start
    // sets off: a worker told to take over while that check runs may wait
    // for good.
    if (serviceWorker.controller) await registration.update();
    if (registration.waiting && serviceWorker.controller) {
      serviceWorker.addEventListener('controllerchange', () => location.reload(), { once: true });
      registration.waiting.postMessage('take-over');
      await new Promise(() => {});
    }
  } catch {
    // Without one (a private window, a page not served over HTTPS) the page
    // works as before, online only; offline, there is no newer build to ask for.
  }
}

export const settled = settle();
