// The PC speaker on the page: the frames of sound a program's emulated
// machine hands over (pc/web/page_sound.h, passed on by rasterkit.mjs's
// start from the program's worker) played through Web Audio.
//
// Browsers let a page start sound only from a user's gesture, so the audio
// context is made (or resumed) at the page's first click, tap or key press,
// and frames that come before it are let go. Each frame is 630 samples of
// 16-bit mono at 44,100 a second; it is scheduled to start where the one
// before ends, kLeadSeconds ahead of the context's clock when the sound
// begins again after silence or a gap (the program stopped making frames),
// so the speaker is heard that much after the picture. Silent frames take
// no audio node: they only move the schedule on. A schedule run more than
// kMostAheadSeconds ahead (the frames of a pause, handed over at once) is
// cut back by letting frames go.
//
// The body's data-sound attribute says the context's state ('none' before
// a gesture, then 'running', 'suspended' or 'closed'), and data-sound-frames
// how many frames with sound have been scheduled, for tests and the curious.

const kRate = 44100;
const kLeadSeconds = 0.05;
const kMostAheadSeconds = 0.3;

let context = null;
let next = 0;  // the context's time where the next frame starts
let heard = 0;

function report() {
  document.body.dataset.sound = context ? context.state : 'none';
  document.body.dataset.soundFrames = String(heard);
}

function unlock() {
  if (!context) {
    const Context = window.AudioContext ?? window.webkitAudioContext;
    if (!Context) return;
    try {
      context = new Context({ sampleRate: kRate, latencyHint: 'interactive' });
    } catch {
      context = new Context();  // a browser that will not take the rate resamples
    }
    context.addEventListener('statechange', report);
  }
  if (context.state === 'suspended') context.resume().catch(() => {});
  report();
}

for (const type of ['pointerdown', 'keydown', 'touchend']) {
  document.addEventListener(type, unlock, { capture: true, passive: true });
}
report();

// One frame of the program's sound; the samples are copied at once.
function play(samples) {
  if (!context || context.state !== 'running') return;
  const now = context.currentTime;
  const seconds = samples.length / kRate;
  const silent = samples.every((s) => s === 0);
  if (next < now) {
    if (silent) return;  // nothing to keep in step with
    next = now + kLeadSeconds;
  }
  if (next > now + kMostAheadSeconds) return;
  if (!silent) {
    const buffer = context.createBuffer(1, samples.length, kRate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start(next);
    ++heard;
    report();
  }
  next += seconds;
}

// The run has ended: what is scheduled plays out by itself.
function ended() {}

// The options of rasterkit.mjs's start that let the program be heard.
export const soundOptions = { sound: play, soundEnded: ended };
