// What the tools wrote, for download: each run's files as links, and a run
// that wrote several as one zip of them too, the members named as the run
// named its files (a folder's files under the folder's name).

// The zip of `files`, made on a worker of its own (zip_worker.js).
function zipped(files) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./zip_worker.js', import.meta.url));
    worker.onmessage = ({ data }) => {
      worker.terminate();
      if (data.error) reject(new Error(`the zip could not be made: ${data.error}`));
      else resolve(data.zip);
    };
    worker.onerror = (e) => {
      worker.terminate();
      reject(new Error(`the zip could not be made: ${e.message ?? 'its worker failed'}`));
    };
    worker.postMessage({ files });
  });
}

const list = document.getElementById('results');

// The runs whose files stay offered: each link holds its bytes in the
// browser's memory until revoked, so the oldest run's go when a newer run
// would pass this many.
const kRunsKept = 20;

function forgetOldest() {
  while (list.children.length >= kRunsKept) {
    const oldest = list.firstElementChild;
    for (const a of oldest.querySelectorAll('a[href^="blob:"]')) URL.revokeObjectURL(a.href);
    oldest.remove();
  }
}

function link(name, blob) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  // A name in a folder is saved with a dash for the slash.
  a.download = name.replace(/\//g, '-');
  a.textContent = name;
  return a;
}

const octets = (bytes) => new Blob([bytes], { type: 'application/octet-stream' });

// Adds one run's `files` (name -> Uint8Array) under `title`; `show(name,
// bytes)`, when given, is offered for each file the page can show. Returns
// the zip's link when there is one, else the first file's.
export async function addResults(title, files, zipName, show) {
  const entries = Object.entries(files);
  const group = document.createElement('li');
  const heading = document.createElement('span');
  heading.textContent = title;
  const inner = document.createElement('ul');
  group.append(heading, inner);
  let first = null;
  if (entries.length > 1) {
    const zip = await zipped(files);
    const li = document.createElement('li');
    first = link(zipName, new Blob([zip], { type: 'application/zip' }));
    first.classList.add('zip');
    li.append(first, ` (${entries.length} files)`);
    inner.append(li);
  }
  for (const [name, bytes] of entries) {
    const li = document.createElement('li');
    const a = link(name, octets(bytes));
    first ??= a;
    li.append(a);
    if (show) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = 'Show';
      b.setAttribute('aria-label', `Show ${name}`);
      b.addEventListener('click', () => show(name, bytes));
      li.append(b);
    }
    inner.append(li);
  }
  forgetOldest();
  list.append(group);
  return first;
}
