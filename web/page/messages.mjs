// A tool's failure as the page tells it. The tools speak to a command line:
// they name themselves, suggest their help and the option that raises their
// pixel limit. A page user typed no program's name and has no command line,
// so those parts go, and the limit is told as the page's own field.

const programPrefix = /^(?:celconv|rasterview|greyout|tiltbig|tiltsmall): /gm;
const helpHint = /^Try '[^']*--help'\.\n?/gm;
const pixelLimit = /celconv reads at most (\d+) \(--max-pixels N sets the limit\)/g;

export function forThePage(text) {
  return text
    .replace(helpHint, '')
    .replace(pixelLimit, (_, n) =>
      `the page reads at most ${Number(n).toLocaleString('en')} pixels ` +
      '(raise “Largest picture” under Settings to open it)')
    .replace(programPrefix, '')
    .trim();
}

// A run's failure in the tool's own words (the shear tools and greyout
// speak on standard output, the converter on standard error), worded for
// the page.
export const failureOf = (r) =>
  forThePage(r.stderr || r.stdout || `failed with status ${r.status}`);
