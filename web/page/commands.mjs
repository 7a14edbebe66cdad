// The converter's commands as the page offers them: for each kind of file
// the tools tell apart (kindOf), the commands that read it, each with the
// options it takes as form fields and the name of what it writes. The
// options and their ranges are the converter's own (celconv --help); the
// page builds the same command line a user would type.

// Each option the page offers, as a field. `label` is what the field says;
// `type` is how its value is asked for: a flag is a checkbox, a number an
// input of that range (empty: the converter's default), a choice a select
// whose first entry is the default.
export const optionFields = {
  '--palette': { type: 'palette', label: 'Palette file' },
  '--levels': {
    type: 'choice', label: 'Levels of a bare 768-byte palette',
    choices: [['', 'guess'], ['6', '6-bit (0–63)'], ['8', '8-bit (0–255)']],
  },
  '--nearest': { type: 'flag', label: 'A colour the palette lacks takes its nearest entry' },
  '--opaque-zero': { type: 'flag', label: 'Opaque pixels may take index 0' },
  '--alpha-threshold': {
    type: 'number', min: 0, max: 255, placeholder: '1',
    label: 'Pixels of alpha below this are transparent',
  },
  '--transparent': { type: 'flag', label: 'Index 0 is transparent in the picture written' },
  '--scale': { type: 'number', min: 1, max: 16, placeholder: '1', label: 'Each pixel N × N' },
  '--aspect': { type: 'flag', label: 'Rows 6/5 as tall, as a 4:3 monitor shows them' },
  '--grid': {
    type: 'text', pattern: '[0-9]+x[0-9]+', placeholder: '16x16', required: true,
    label: 'Cell size, W x H',
  },
  '--count': { type: 'number', min: 1, max: 32767, label: 'Keep the first N cells' },
  '--trim': { type: 'flag', label: 'Cut each sprite to its non-zero pixels' },
  '--columns': { type: 'number', min: 1, max: 65535, placeholder: '16', label: 'Cells to a row' },
  '--form': {
    type: 'choice', label: 'Palette written as',
    choices: [['kit', 'kit PAL (6-bit)'], ['8bit', '768 bytes, 8-bit'], ['gpl', 'GIMP palette'],
              ['jasc', 'JASC-PAL'], ['swatch', 'swatch picture (PNG)']],
  },
  '--delay': {
    type: 'number', min: 0, max: 655350, placeholder: '100',
    label: 'Each frame shown for (milliseconds)',
  },
};

// What a command writes, from the input's stem: a picture (its format
// chosen by the ending), a palette (its ending follows --form), a folder,
// or a file of one ending.
const picture = { endings: ['.png', '.gif', '.bmp'] };
const palette = { palette: true };
const folder = { folder: true };
const one = (ending) => ({ endings: [ending] });

const matching = ['--palette', '--levels', '--nearest', '--opaque-zero', '--alpha-threshold'];
const spritePalette = ['--palette', '--levels'];

export const commands = {
  'cel-to-png': { out: picture, options: ['--transparent', '--scale', '--aspect'] },
  'cel-to-pcx': { out: one('.pcx'), options: [] },
  'cel-to-pal': { out: palette, options: ['--form'] },
  'png-to-cel': { out: one('.cel'), options: matching },
  'png-to-pcx': { out: one('.pcx'), options: matching },
  'png-to-pal': { out: one('.pal'), options: [] },
  'sheet-to-rsd': { out: one('.rsd'), options: ['--grid', '--count', '--trim', ...matching] },
  'gif-to-rsd': { out: one('.rsd'), options: matching },
  'pcx-to-png': { out: picture, options: [...matching, '--transparent', '--scale', '--aspect'] },
  'pcx-to-cel': { out: one('.cel'), options: matching },
  'pcx-to-pal': { out: palette, options: ['--form'] },
  'pal-to-png': { out: picture, options: [] },
  'pal-convert': { out: palette, options: ['--form', '--levels'] },
  'rsd-to-cels': { out: folder, options: spritePalette },
  'rsd-to-pngs': { out: folder, options: [...spritePalette, '--transparent'] },
  'rsd-to-sheet': { out: picture, options: [...spritePalette, '--transparent', '--columns'] },
  'rsd-to-gif': { out: one('.gif'), options: [...spritePalette, '--transparent', '--delay'] },
};

// The commands for each kind, in the order the page lists them. Every
// picture the converter reads is read by the commands named for PNG.
const pictureCommands = ['png-to-cel', 'png-to-pcx', 'png-to-pal', 'sheet-to-rsd'];
export const commandsFor = {
  CEL: ['cel-to-png', 'cel-to-pcx', 'cel-to-pal'],
  PNG: pictureCommands,
  GIF: [...pictureCommands, 'gif-to-rsd'],
  BMP: pictureCommands,
  PCX: ['pcx-to-png', 'pcx-to-cel', 'pcx-to-pal'],
  PAL: ['pal-to-png', 'pal-convert'],
  GPL: ['pal-convert'],
  'JASC-PAL': ['pal-convert'],
  RSD: ['rsd-to-cels', 'rsd-to-pngs', 'rsd-to-sheet', 'rsd-to-gif'],
};

// A palette's name by its form: never the input's own name, which a
// palette converted to its own form would otherwise take.
const paletteEndings = {
  kit: '-kit.pal', '8bit': '-8bit.pal', gpl: '.gpl', jasc: '-jasc.pal', swatch: '-swatch.png',
};

export const stem = (name) => name.replace(/\.[^./]*$/, '');

// The output's name for `command` on `input`, given the fields' values.
export function outputName(command, input, values, ending) {
  const { out } = commands[command];
  const base = stem(input.split('/').pop());
  if (out.folder) return base;
  if (out.palette) return base + paletteEndings[values['--form'] || 'kit'];
  const chosen = out.endings.includes(ending) ? ending : out.endings[0];
  const name = base + chosen;
  // An output of the input's own name would replace the input in the run.
  return name === input ? `${base}-converted${chosen}` : name;
}

// The command line for `command` on `input` with the fields' values
// (option name -> string or boolean; empty and false are left out), the
// palette file's name if one is chosen: options first, then `--`, so that
// names beginning with a dash are taken as names.
export function commandLine(command, input, output, values, paletteName) {
  const args = [command];
  for (const option of commands[command].options) {
    const field = optionFields[option];
    if (field.type === 'palette') {
      if (paletteName) args.push(`${option}=${paletteName}`);
    } else if (field.type === 'flag') {
      if (values[option]) args.push(option);
    } else if (values[option] !== undefined && values[option] !== '') {
      args.push(`${option}=${values[option]}`);
    }
  }
  args.push('--', input, output);
  return args;
}
