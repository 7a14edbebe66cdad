// Zips a run's files apart from the page, whose thread a large set's
// sprites would otherwise hold up for seconds: takes { files } (name ->
// Uint8Array), answers with the zip's bytes, or { error } if it cannot.
import { zipSync } from './fflate.mjs';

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
