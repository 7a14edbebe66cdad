// Zips a run's files apart from the page, whose thread a large set's
// sprites would otherwise hold up for seconds: takes { files } (name ->
// Uint8Array), answers with the zip's bytes, or { error } if it cannot.
// The build bundles it with what it takes of fflate (web/CMakeLists.txt)
// into a classic worker script of the same name, the one the page starts:
// the package named below is found by that bundling, never by a browser.
import { zipSync } from 'fflate';

self.onmessage = ({ data: { files } }) => {
  try {
    const members = Object.fromEntries(Object.entries(files).map(([name, bytes]) =>
      [name, [bytes, { level: 6 }]]));
    const zip = zipSync(members);
    self.postMessage({ zip }, [zip.buffer]);
  } catch (e) {
    self.postMessage({ error: String(e?.message ?? e) });
  }
};
