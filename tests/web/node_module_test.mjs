// rasterkit.mjs under node: the argument table of module_table.mjs, as the
// browser tests run it in Chromium, on the built page's own modules. Skips
// (status 77) when the page has not been built, unless
// RASTERKIT_REQUIRE_PAGE=1 asks for it.
//
//   node tests/web/node_module_test.mjs
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { deflateSync } from 'node:zlib';

import * as table from './module_table.mjs';

const SKIPPED = 77;
const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = process.env.RASTERKIT_PAGE_DIR ?? path.join(here, '..', '..', 'build-wasm', 'page');
const modulePath = path.join(pageDir, 'rasterkit.mjs');
if (!existsSync(modulePath)) {
  console.log(`node module test skipped: no page at ${pageDir}: ` +
              'cmake --preset wasm && cmake --build --preset wasm builds it');
  process.exit(process.env.RASTERKIT_REQUIRE_PAGE === '1' ? 1 : SKIPPED);
}
const kit = await import(pathToFileURL(modulePath).href);

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  let crc = 0xffffffff;
  for (const b of body) crc = crcTable[(crc ^ b) & 0xff] ^ (crc >>> 8);
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE((crc ^ 0xffffffff) >>> 0, 8 + data.length);
  return out;
}

// A 13,000 x 13,000 picture of one colour: a few hundred kilobytes that
// the converter takes seconds to read.
function longPng(side = 13000) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header.set([8, 3, 0, 0, 0], 8);
  return new Uint8Array(Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('PLTE', Buffer.from([16, 32, 48])),
    chunk('IDAT', deflateSync(Buffer.alloc((side + 1) * side), { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]));
}

test('every form of files run() takes gives the same run', async () => {
  assert.deepEqual(await table.checkAcceptedForms(kit.run), []);
});

test('a Buffer is taken as the Uint8Array it is', async () => {
  const cel = table.celBytes(3, 2);
  const r = await kit.run('celconv', ['info', 'a.cel'], { 'a.cel': Buffer.from(cel) });
  assert.equal(r.status, 0, r.stderr);
  assert.match(r.stdout, /^width: 3$/m);
});

test('every other value, argument and name is refused, naming the file', async () => {
  assert.deepEqual(await table.checkRefusals(kit.run), []);
});

test('files in sub-folders go in and come back by their folder', async () => {
  assert.deepEqual(await table.checkSubFolders(kit.run), []);
});

test('a run is cancelled by its signal, the thread free meanwhile', async () => {
  assert.deepEqual(await table.checkCancelling(kit.run, longPng()), []);
});

test('the kind of bytes, in each form they come', async () => {
  const cel = table.celBytes(3, 2);
  for (const bytes of [cel, cel.slice().buffer, new Blob([cel])]) {
    assert.deepEqual(await kit.kindOf(bytes), { kind: 'CEL', reason: '' });
  }
  const none = await kit.kindOf(new Uint8Array([1, 2, 3]));
  assert.equal(none.kind, null);
  assert.notEqual(none.reason, '');
  await assert.rejects(kit.kindOf('CEL'), TypeError);
});
