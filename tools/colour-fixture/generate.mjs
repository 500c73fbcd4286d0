// Prints, as JSON on standard output, every colour role of the Material Design 3
// tonal-spot scheme for a table of seed colours: the light scheme at standard
// contrast (the one the app uses) and, to exercise the contrast rules that
// standard contrast rarely reaches, dark and other contrast levels as well.
// The theme's C++ colour maths is tested against this output; it is produced
// once with the pinned reference library and checked in, so the tests never
// need Node.
//
//   npm install && npm run generate

import {
  Hct,
  MaterialDynamicColors,
  SchemeTonalSpot,
} from '@material/material-color-utilities';
import { readFileSync } from 'node:fs';

// Seeds chosen to cover the brand colour, each hue family, and the achromatic
// edge cases (mid grey, near black, white) where hue and chroma degenerate.
const SEEDS = [
  { name: 'brand orange', argb: 0xffff4f00 },
  { name: 'blue', argb: 0xff1565c0 },
  { name: 'green', argb: 0xff2e7d32 },
  { name: 'grey', argb: 0xff808080 },
  { name: 'near black', argb: 0xff0a0a0a },
  { name: 'pure red', argb: 0xffff0000 },
  { name: 'yellow', argb: 0xffffeb3b },
  { name: 'baseline purple', argb: 0xff6750a4 },
  { name: 'cyan', argb: 0xff00ffff },
  { name: 'white', argb: 0xffffffff },
];

const ROLES = [
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'background', 'onBackground', 'surface', 'onSurface',
  'surfaceVariant', 'onSurfaceVariant', 'outline', 'outlineVariant',
  'shadow', 'scrim', 'inverseSurface', 'inverseOnSurface', 'inversePrimary',
  'surfaceDim', 'surfaceBright',
  'surfaceContainerLowest', 'surfaceContainerLow', 'surfaceContainer',
  'surfaceContainerHigh', 'surfaceContainerHighest', 'surfaceTint',
];

// [dark, contrast level]; the first is the app's own scheme.
const VARIANTS = [
  [false, 0.0],
  [true, 0.0],
  [false, 1.0],
  [false, 0.5],
  [false, -1.0],
  [true, 1.0],
  [true, -0.5],
];

const hex = (argb) =>
  '#' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');

const libraryVersion = JSON.parse(readFileSync(
  new URL('./node_modules/@material/material-color-utilities/package.json',
          import.meta.url))).version;

const schemes = VARIANTS.flatMap(([dark, contrastLevel]) =>
  SEEDS.map(({ name, argb }) => {
    const scheme = new SchemeTonalSpot(Hct.fromInt(argb), dark, contrastLevel);
    const roles = {};
    for (const role of ROLES) {
      roles[role] = hex(MaterialDynamicColors[role].getArgb(scheme));
    }
    return { name, seed: hex(argb), dark, contrastLevel, roles };
  }));

const fixture = {
  source: `@material/material-color-utilities ${libraryVersion}`,
  scheme: 'SchemeTonalSpot',
  format: '#AARRGGBB',
  schemes,
};

process.stdout.write(JSON.stringify(fixture, null, 2) + '\n');
