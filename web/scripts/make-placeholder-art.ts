// Draws the placeholder pictures of public/ (our own simple drawings) and writes
// them as SVG, PNG (rendered by Debian's Chromium), GIF and silent MP3 files.
// Run once by hand when a picture changes: npx tsx scripts/make-placeholder-art.ts
// The outputs are committed, so builds never depend on this script.
import { mkdirSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'

const PUBLIC = join(dirname(fileURLToPath(import.meta.url)), '..', 'public')
const PINK = '#e11d74'
const INK = '#1f2937'

function write(path: string, data: string | Buffer) {
  const full = join(PUBLIC, path)
  mkdirSync(dirname(full), { recursive: true })
  writeFileSync(full, data)
}

function svg(w: number, h: number, body: string): string {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">${body}</svg>\n`
}

function label(x: number, y: number, size: number, text: string, fill = INK): string {
  return `<text x="${x}" y="${y}" font-family="DejaVu Sans, sans-serif" font-size="${size}" font-weight="bold" fill="${fill}" text-anchor="middle" dominant-baseline="middle">${text}</text>`
}

const mark = (cx: number, cy: number, r: number, fill = PINK) =>
  `<circle cx="${cx}" cy="${cy}" r="${r}" fill="none" stroke="${fill}" stroke-width="${r / 3}"/>` +
  `<circle cx="${cx + r * 0.55}" cy="${cy - r * 0.55}" r="${r / 5}" fill="${fill}"/>`

// Line drawings: a frame with one simple motif each.
const motifs: Record<string, string> = {
  empty: `<rect x="50" y="70" width="100" height="70" rx="6" fill="none" stroke="${INK}" stroke-width="4"/><path d="M50 90h100" stroke="${INK}" stroke-width="4"/>`,
  no_internet: `<path d="M40 90a85 85 0 0 1 120 0M60 110a55 55 0 0 1 80 0M80 130a25 25 0 0 1 40 0" fill="none" stroke="${INK}" stroke-width="6"/><path d="M45 45l110 110" stroke="${PINK}" stroke-width="8"/>`,
  progress: `<circle cx="100" cy="100" r="50" fill="none" stroke="#e5e7eb" stroke-width="12"/><path d="M100 50a50 50 0 0 1 50 50" fill="none" stroke="${PINK}" stroke-width="12"/>`,
  complete: `<circle cx="100" cy="100" r="55" fill="none" stroke="${PINK}" stroke-width="8"/><path d="M72 102l20 20 38-42" fill="none" stroke="${PINK}" stroke-width="10"/>`,
  completing: `<circle cx="100" cy="100" r="55" fill="none" stroke="${INK}" stroke-width="8" stroke-dasharray="20 12"/><path d="M72 102l20 20 38-42" fill="none" stroke="${PINK}" stroke-width="10"/>`,
  circuit: `<rect x="70" y="70" width="60" height="60" fill="none" stroke="${INK}" stroke-width="6"/><path d="M85 70V40M115 70V40M85 130v30M115 130v30M70 85H40M70 115H40M130 85h30M130 115h30" stroke="${PINK}" stroke-width="6"/>`,
  credit_card: `<rect x="35" y="60" width="130" height="84" rx="10" fill="none" stroke="${INK}" stroke-width="6"/><path d="M35 84h130" stroke="${PINK}" stroke-width="12"/>`,
  cash: `<rect x="30" y="65" width="140" height="72" rx="6" fill="none" stroke="${INK}" stroke-width="6"/><circle cx="100" cy="101" r="20" fill="none" stroke="${PINK}" stroke-width="6"/>`,
  login: `<path d="M90 55h55v90H90" fill="none" stroke="${INK}" stroke-width="6"/><path d="M40 100h70M92 80l20 20-20 20" fill="none" stroke="${PINK}" stroke-width="8"/>`,
  guest: `<circle cx="100" cy="75" r="25" fill="none" stroke="${INK}" stroke-width="6"/><path d="M55 155a45 45 0 0 1 90 0" fill="none" stroke="${PINK}" stroke-width="8"/>`,
  mobile: `<rect x="70" y="35" width="60" height="130" rx="10" fill="none" stroke="${INK}" stroke-width="6"/><circle cx="100" cy="148" r="5" fill="${PINK}"/>`,
  mobile_profile: `<rect x="70" y="35" width="60" height="130" rx="10" fill="none" stroke="${INK}" stroke-width="6"/><circle cx="100" cy="85" r="14" fill="none" stroke="${PINK}" stroke-width="5"/><path d="M80 125a20 20 0 0 1 40 0" fill="none" stroke="${PINK}" stroke-width="5"/>`,
  news: `<rect x="45" y="45" width="110" height="110" rx="6" fill="none" stroke="${INK}" stroke-width="6"/><path d="M62 75h76M62 100h76M62 125h46" stroke="${PINK}" stroke-width="6"/>`,
  performance: `<path d="M40 160V40M40 160h125" stroke="${INK}" stroke-width="6" fill="none"/><path d="M55 140l35-35 25 20 40-55" fill="none" stroke="${PINK}" stroke-width="8"/>`,
  search: `<circle cx="90" cy="90" r="38" fill="none" stroke="${INK}" stroke-width="8"/><path d="M118 118l35 35" stroke="${PINK}" stroke-width="12"/>`,
  search2: `<circle cx="85" cy="85" r="30" fill="none" stroke="${PINK}" stroke-width="8"/><path d="M107 107l40 40" stroke="${INK}" stroke-width="10"/><path d="M40 165h120" stroke="${INK}" stroke-width="4"/>`,
  sync: `<path d="M60 90a45 45 0 0 1 80-20M140 110a45 45 0 0 1-80 20" fill="none" stroke="${INK}" stroke-width="8"/><path d="M140 45v25h-25M60 155v-25h25" fill="none" stroke="${PINK}" stroke-width="8"/>`,
  tasks: `<rect x="50" y="40" width="100" height="125" rx="6" fill="none" stroke="${INK}" stroke-width="6"/><path d="M65 75l8 8 14-16M65 110l8 8 14-16" fill="none" stroke="${PINK}" stroke-width="6"/><path d="M100 78h35M100 113h35" stroke="${INK}" stroke-width="5"/>`,
  touch: `<path d="M90 150V70a10 10 0 0 1 20 0v45l30 8v35" fill="none" stroke="${INK}" stroke-width="6"/><circle cx="100" cy="60" r="30" fill="none" stroke="${PINK}" stroke-width="4"/>`,
  'type-in': `<rect x="30" y="80" width="140" height="44" rx="6" fill="none" stroke="${INK}" stroke-width="6"/><path d="M50 102h40" stroke="${PINK}" stroke-width="8"/><path d="M100 90v24" stroke="${INK}" stroke-width="4"/>`,
  upload: `<path d="M100 135V55M70 85l30-30 30 30" fill="none" stroke="${PINK}" stroke-width="10"/><path d="M45 130v25h110v-25" fill="none" stroke="${INK}" stroke-width="6"/>`,
  quitting_time: `<circle cx="100" cy="100" r="55" fill="none" stroke="${INK}" stroke-width="6"/><path d="M100 100V65M100 100l28 18" stroke="${PINK}" stroke-width="8"/>`,
  notImplementedYet: `<path d="M55 150l45-100 45 100z" fill="none" stroke="${INK}" stroke-width="6"/><path d="M100 85v35" stroke="${PINK}" stroke-width="10"/><circle cx="100" cy="135" r="6" fill="${PINK}"/>`,
}

function qrPlaceholder(): string {
  // A deterministic checker pattern with three finder squares: looks like a code, encodes nothing.
  let cells = ''
  for (let y = 0; y < 25; y++)
    for (let x = 0; x < 25; x++)
      if ((x * 7 + y * 13 + x * y) % 5 < 2)
        cells += `<rect x="${x * 8}" y="${y * 8}" width="8" height="8"/>`
  const finder = (x: number, y: number) =>
    `<rect x="${x}" y="${y}" width="56" height="56" fill="#fff"/><rect x="${x + 4}" y="${y + 4}" width="48" height="48" fill="none" stroke="#000" stroke-width="8"/><rect x="${x + 16}" y="${y + 16}" width="24" height="24"/>`
  return svg(
    200,
    200,
    `<rect width="200" height="200" fill="#fff"/><g fill="#000">${cells}${finder(0, 0)}${finder(144, 0)}${finder(0, 144)}</g>`,
  )
}

const svgFiles: Record<string, string> = {
  'logo.svg': svg(128, 128, mark(64, 64, 40)),
  'page-icon.svg': svg(
    64,
    64,
    `<rect width="64" height="64" rx="14" fill="${PINK}"/>${mark(32, 32, 18, '#fff')}`,
  ),
  'kelbrandt_logo.svg': svg(320, 80, `${mark(40, 40, 24)}${label(190, 42, 34, 'KELBRANDT')}`),
  'kelbrandt_logo_white.svg': svg(
    320,
    80,
    `${mark(40, 40, 24, '#fff')}${label(190, 42, 34, 'KELBRANDT', '#fff')}`,
  ),
  'qr.svg': qrPlaceholder(),
}
for (const [name, body] of Object.entries(motifs)) svgFiles[`${name}.svg`] = svg(200, 200, body)

type Png = { path: string; w: number; h: number; body: string }
const pngs: Png[] = [
  {
    path: 'logo.png',
    w: 512,
    h: 512,
    body: `<rect width="512" height="512" rx="96" fill="${PINK}"/>${mark(256, 256, 140, '#fff')}`,
  },
  {
    path: 'luxury.png',
    w: 400,
    h: 160,
    body: `<rect width="400" height="160" rx="16" fill="#111"/>${label(200, 82, 44, 'LUXURY', '#d4af37')}`,
  },
  {
    path: 'logo-flat.png',
    w: 400,
    h: 100,
    body: `${mark(50, 50, 30)}${label(220, 52, 44, 'ORVANTA')}`,
  },
  {
    path: 'tovani-fitness-logo.png',
    w: 400,
    h: 120,
    body: `<rect width="400" height="120" rx="12" fill="#0f172a"/>${label(200, 62, 40, 'TOVANI FITNESS', '#22d3ee')}`,
  },
  {
    path: 'card.png',
    w: 428,
    h: 270,
    body: `<rect width="428" height="270" rx="20" fill="${PINK}"/>${mark(360, 70, 30, '#fff')}`,
  },
  {
    path: 'gold_card.png',
    w: 428,
    h: 270,
    body: `<rect width="428" height="270" rx="20" fill="#d4af37"/>${mark(360, 70, 30, '#fff')}`,
  },
  {
    path: 'silver_card.png',
    w: 428,
    h: 270,
    body: `<rect width="428" height="270" rx="20" fill="#c0c4cc"/>${mark(360, 70, 30, '#fff')}`,
  },
  {
    path: 'no_image.png',
    w: 200,
    h: 200,
    body: `<rect width="200" height="200" fill="#e5e7eb"/><path d="M40 150l40-50 30 35 20-20 30 35z" fill="#9ca3af"/><circle cx="140" cy="60" r="15" fill="#9ca3af"/>`,
  },
  {
    path: 'profile.png',
    w: 200,
    h: 200,
    body: `<rect width="200" height="200" fill="#e5e7eb"/><circle cx="100" cy="80" r="35" fill="#9ca3af"/><path d="M35 190a65 65 0 0 1 130 0z" fill="#9ca3af"/>`,
  },
  {
    path: 'app-portrait.png',
    w: 300,
    h: 600,
    body: `<rect x="10" y="10" width="280" height="580" rx="36" fill="#111"/><rect x="24" y="60" width="252" height="480" rx="8" fill="#fff"/>${mark(150, 240, 50)}`,
  },
  {
    path: '18-plus.png',
    w: 128,
    h: 128,
    body: `<circle cx="64" cy="64" r="58" fill="#fff" stroke="#dc2626" stroke-width="10"/>${label(64, 66, 40, '18+')}`,
  },
  {
    path: 'spotify.png',
    w: 128,
    h: 128,
    body: `<circle cx="64" cy="64" r="60" fill="#16a34a"/><path d="M50 90V40l35-8v50" fill="none" stroke="#fff" stroke-width="8"/><circle cx="42" cy="92" r="10" fill="#fff"/><circle cx="77" cy="84" r="10" fill="#fff"/>`,
  },
  {
    path: 'tanning_bed.png',
    w: 400,
    h: 200,
    body: `<rect x="30" y="110" width="340" height="40" rx="20" fill="#9ca3af"/><path d="M40 110a160 70 0 0 1 320 0" fill="none" stroke="${PINK}" stroke-width="14"/><rect x="60" y="150" width="20" height="30" fill="#6b7280"/><rect x="320" y="150" width="20" height="30" fill="#6b7280"/>`,
  },
  {
    path: 'esp.png',
    w: 200,
    h: 200,
    body: `<rect x="50" y="40" width="100" height="120" rx="6" fill="#1f2937"/><rect x="65" y="60" width="70" height="50" fill="#6b7280"/>${label(100, 135, 20, 'ESP', '#fff')}`,
  },
  {
    path: 'img.png',
    w: 200,
    h: 200,
    body: `<rect width="200" height="200" fill="#fce7f3"/>${mark(100, 100, 50)}`,
  },
  {
    path: 'terminal/android-login.png',
    w: 300,
    h: 520,
    body: phone(
      'Login',
      '<rect x="70" y="220" width="160" height="30" rx="4" fill="#e5e7eb"/><rect x="70" y="265" width="160" height="30" rx="4" fill="#e5e7eb"/>',
    ),
  },
  { path: 'terminal/viva-app.png', w: 300, h: 520, body: phone('POS app', mark(150, 260, 40)) },
  {
    path: 'terminal/viva-pos-credentials.png',
    w: 300,
    h: 520,
    body: phone(
      'Credentials',
      '<rect x="70" y="220" width="160" height="30" rx="4" fill="#e5e7eb"/>',
    ),
  },
  {
    path: 'flags/hu.png',
    w: 64,
    h: 64,
    body: `<rect width="64" height="22" fill="#ce2939"/><rect y="21" width="64" height="22" fill="#fff"/><rect y="42" width="64" height="22" fill="#477050"/>`,
  },
  {
    path: 'flags/en.png',
    w: 64,
    h: 64,
    body: `<rect width="64" height="64" fill="#012169"/><path d="M0 0L64 64M64 0L0 64" stroke="#fff" stroke-width="10"/><path d="M32 0v64M0 32h64" stroke="#fff" stroke-width="16"/><path d="M32 0v64M0 32h64" stroke="#c8102e" stroke-width="9"/>`,
  },
]

function phone(title: string, inner: string): string {
  return `<rect x="20" y="10" width="260" height="500" rx="30" fill="#111"/><rect x="34" y="50" width="232" height="420" rx="6" fill="#fff"/>${label(150, 120, 24, title)}${inner}`
}

const coins = [5, 10, 20, 50, 100, 200]
const notes = [500, 1000, 2000, 5000, 10000, 20000]
const noteColours: Record<number, string> = {
  500: '#b45309',
  1000: '#2563eb',
  2000: '#92400e',
  5000: '#7c3aed',
  10000: '#9d174d',
  20000: '#1e3a8a',
}
// Faces the cash counters show as they are: the value grouped as it is written
// on the money ("10 000"), with "Ft" under it, large enough to read at 40 px.
const grouped = (v: number) => String(v).replace(/\B(?=(\d{3})+(?!\d))/g, ' ')
const outlined = (x: number, y: number, size: number, text: string, fill: string, edge: string) =>
  `<text x="${x}" y="${y}" font-family="DejaVu Sans, sans-serif" font-size="${size}" font-weight="bold" fill="${fill}" stroke="${edge}" stroke-width="${size / 12}" paint-order="stroke" text-anchor="middle" dominant-baseline="middle">${text}</text>`
for (const v of coins) {
  // 100 and 200 are bimetallic: a ring of one metal round a core of the other.
  const brass = '#d4af37'
  const silver = '#c0c4cc'
  const ring = v === 100 ? silver : v === 200 ? brass : v === 5 ? brass : silver
  const core = v === 100 ? brass : v === 200 ? silver : ring
  pngs.push({
    path: `huf/${v}.png`,
    w: 160,
    h: 160,
    body:
      `<circle cx="80" cy="80" r="77" fill="${ring}" stroke="#4b5563" stroke-width="3"/>` +
      `<circle cx="80" cy="80" r="60" fill="${core}" stroke="#6b7280" stroke-width="2"/>` +
      outlined(80, 72, v >= 100 ? 50 : 58, String(v), INK, core) +
      outlined(80, 118, 24, 'Ft', INK, core),
  })
}
for (const v of notes) {
  const text = grouped(v)
  pngs.push({
    path: `huf/${v}.png`,
    w: 320,
    h: 150,
    body:
      `<rect width="320" height="150" rx="10" fill="${noteColours[v]}"/>` +
      `<rect x="10" y="10" width="300" height="130" rx="6" fill="none" stroke="#fff" stroke-opacity="0.8" stroke-width="3"/>` +
      `<circle cx="58" cy="75" r="38" fill="#fff" fill-opacity="0.18"/>` +
      outlined(180, 66, text.length > 5 ? 50 : 56, text, '#fff', '#111827') +
      outlined(180, 116, 26, 'Ft', '#fff', '#111827'),
  })
}

// A two-colour GIF of three right-pointing chevrons, encoded by hand: LZW with a
// clear code before every symbol keeps the code width constant at 3 bits.
function arrowsGif(): Buffer {
  const w = 48
  const h = 16
  const pixels: number[] = []
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const local = x % 16
      const d = Math.abs(y - 7.5)
      pixels.push(local >= 4 + d * 0.6 && local <= 8 + d * 0.6 ? 1 : 0)
    }
  const codes: number[] = []
  for (const p of pixels) codes.push(4, p)
  codes.push(5)
  const bytes: number[] = []
  let acc = 0
  let bits = 0
  for (const c of codes) {
    acc |= c << bits
    bits += 3
    while (bits >= 8) {
      bytes.push(acc & 0xff)
      acc >>= 8
      bits -= 8
    }
  }
  if (bits > 0) bytes.push(acc & 0xff)
  const blocks: number[] = []
  for (let i = 0; i < bytes.length; i += 255) {
    const chunk = bytes.slice(i, i + 255)
    blocks.push(chunk.length, ...chunk)
  }
  return Buffer.from([
    ...Buffer.from('GIF89a'),
    w,
    0,
    h,
    0,
    0x80,
    0,
    0,
    0xff,
    0xff,
    0xff,
    0xe1,
    0x1d,
    0x74,
    0x21,
    0xf9,
    4,
    1,
    0,
    0,
    0,
    0, // white is transparent
    0x2c,
    0,
    0,
    0,
    0,
    w,
    0,
    h,
    0,
    0,
    2,
    ...blocks,
    0,
    0x3b,
  ])
}

// Ten silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, mono): an all-zero
// side-information block decodes to silence.
function silentMp3(): Buffer {
  const frame = Buffer.alloc(417)
  frame.set([0xff, 0xfb, 0x90, 0xc4])
  return Buffer.concat(Array.from({ length: 10 }, () => frame))
}

async function main() {
  for (const [name, body] of Object.entries(svgFiles)) write(name, body)
  write('arrows.gif', arrowsGif())
  for (const s of ['user-auth', 'kiosk-user-auth', 'tv-screen-new-browning-session'])
    write(`sounds/${s}.mp3`, silentMp3())
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  })
  try {
    const page = await browser.newPage()
    for (const png of pngs) {
      await page.setViewportSize({ width: png.w, height: png.h })
      await page.setContent(
        `<html><body style="margin:0;background:transparent">${svg(png.w, png.h, png.body)}</body></html>`,
      )
      const data = await page.screenshot({
        omitBackground: true,
        clip: { x: 0, y: 0, width: png.w, height: png.h },
      })
      write(png.path, data)
    }
  } finally {
    await browser.close()
  }
}

await main()
