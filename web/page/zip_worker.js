// Zips a run's files apart from the page, whose thread a large set's
// sprites would otherwise hold up for seconds: takes { files } (name ->
// Uint8Array), answers with the zip's bytes, or { error } if it cannot.
// A classic worker, for fflate's minified build (fflate.js) is a script
// that names itself `fflate` on the worker's global object.
importScripts('./fflate.js');

self.onmessage = ({ data: { files } }) => {
  try {
    const members = Object.fromEntries(Object.entries(files).map(([name, bytes]) =>
      [name, [bytes, { level: 6 }]]));
    const zip = self.fflate.zipSync(members);
    self.postMessage({ zip }, [zip.buffer]);
  } catch (e) {
    self.postMessage({ error: String(e?.message ?? e) });
  }
};
