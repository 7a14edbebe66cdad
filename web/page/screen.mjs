// The canvas as the emulated PC's window: the program's window paints the
// picture for the canvas's size (pc/window/picture_layout.h lays it out and
// scales it, as the native window does), and the page's keyboard, mouse and
// on-screen keys go to the program running there.

const canvas = document.getElementById('screen');

// The largest whole scale at which the 4:3 picture fits the screen area
// (and most of the window's height), at least 1: the canvas is made that
// size, so the window's layout fills it.
function scale() {
  const width = document.getElementById('screen-area').clientWidth;
  const height = Math.max(240, window.innerHeight * 0.75);
  return Math.max(1, Math.min(Math.floor(width / 320), Math.floor(height / 240)));
}

// The size the program's window paints for: the canvas at its whole scale.
export function canvasSize() {
  const k = scale();
  if (canvas.width !== 320 * k || canvas.height !== 240 * k) {
    canvas.width = 320 * k;
    canvas.height = 240 * k;
  }
  return [canvas.width, canvas.height];
}

// Whether the canvas is no longer the size it would be made now.
export function outgrown() {
  const k = scale();
  return canvas.width !== 320 * k || canvas.height !== 240 * k;
}

// What the emulated card hands over (Module.present): the picture as the
// program's window painted it for the canvas, put there as it is.
export function present(mode, pixels, colours, rgba, width, height) {
  if (rgba.length !== 4 * width * height) return;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length),
                              width, height);
  canvas.getContext('2d').putImageData(image, 0, 0);
}

export function clear() {
  canvasSize();
  canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
}

// ------------------------------------------------------------ input

// Where input goes: a function taking the window's events, or null while
// no program runs.
let sink = null;
export function sendTo(take) { sink = take; }
const send = (event) => sink?.(event);

// Keys go by their place on the keyboard (KeyboardEvent.code), so that any
// layout gives the PC's keys. Tab is the page's: it leaves the canvas, as
// it leaves any control, and never reaches the program.
for (const [type, kind] of [['keydown', 'key_down'], ['keyup', 'key_up']]) {
  canvas.addEventListener(type, (e) => {
    if (!sink || e.key === 'Tab' || e.altKey || e.metaKey) return;
    e.preventDefault();
    if (!e.repeat) send({ kind, code: e.code });
  });
}

// The pointer as a pixel of the 320 x 200 picture: the canvas is exactly
// 320k x 240k, so column x is canvas columns kx .. kx + k - 1 and canvas
// row r shows screen row r * 200 / 240k, as the window lays it out.
function picturePixel(e) {
  const r = canvas.getBoundingClientRect();
  const cx = ((e.clientX - r.left) * canvas.width) / r.width;
  const cy = ((e.clientY - r.top) * canvas.height) / r.height;
  const x = Math.floor(cx / (canvas.width / 320));
  const y = Math.floor((cy * 200) / canvas.height);
  return [Math.min(319, Math.max(0, x)), Math.min(199, Math.max(0, y))];
}

const buttons = ['left', 'middle', 'right'];
canvas.addEventListener('mousemove', (e) => {
  if (!sink) return;
  const [x, y] = picturePixel(e);
  send({ kind: 'mouse_move', x, y });
});
for (const [type, kind] of [['mousedown', 'button_down'], ['mouseup', 'button_up']]) {
  canvas.addEventListener(type, (e) => {
    if (!sink || !buttons[e.button]) return;
    e.preventDefault();
    canvas.focus();
    send({ kind, button: buttons[e.button] });
  });
}
canvas.addEventListener('contextmenu', (e) => { if (sink) e.preventDefault(); });

// The on-screen keys (data-code, a KeyboardEvent.code): held while pressed
// on a touch screen or with the mouse, pressed and let go at once when
// activated from the keyboard (Enter or Space on the button).
for (const key of document.querySelectorAll('#touch-keys [data-code]')) {
  const code = key.dataset.code;
  let down = false;
  const release = () => {
    if (down) send({ kind: 'key_up', code });
    down = false;
  };
  key.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    down = true;
    send({ kind: 'key_down', code });
  });
  key.addEventListener('pointerup', release);
  key.addEventListener('pointercancel', release);
  key.addEventListener('pointerleave', release);
  key.addEventListener('click', (e) => {
    if (e.detail !== 0) return;  // a pointer's click, already sent
    send({ kind: 'key_down', code });
    send({ kind: 'key_up', code });
  });
}
