// The barcode pictures the page's <img> elements ask for: a real QR code for
// `qr` (made by the web interface's own QR package), and for `ean13` bars drawn
// from the code's bytes with the digits under them.
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

interface QrMatrix {
  modules: { size: number; get(row: number, col: number): number | boolean }
}
// The stand-in has no packages of its own; it runs with the web interface's.
const here = dirname(fileURLToPath(import.meta.url))
const webRequire = createRequire(join(here, '../../../web/package.json'))
const qrcode = webRequire('qrcode') as {
  create(text: string, options: { errorCorrectionLevel: 'M' }): QrMatrix
}

const escapeText = (text: string) => text.replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`)

/** A QR code of `data`: one black square per dark module, a four-module quiet zone round it. */
export function qrSvg(data: string): string {
  const { modules } = qrcode.create(data, { errorCorrectionLevel: 'M' })
  const quiet = 4
  const size = modules.size + 2 * quiet
  const squares: string[] = []
  for (let row = 0; row < modules.size; row += 1)
    for (let col = 0; col < modules.size; col += 1)
      if (modules.get(row, col)) squares.push(`M${col + quiet} ${row + quiet}h1v1h-1z`)
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}" width="${size * 4}" ` +
    `height="${size * 4}" shape-rendering="crispEdges" data-type="qr">` +
    `<rect width="${size}" height="${size}" fill="#fff"/>` +
    `<path fill="#000" d="${squares.join('')}"/></svg>`
  )
}

/** A recognisable linear barcode: the data as text and bars from its bytes. */
export function linearSvg(data: string, type: string): string {
  const bars = Array.from(Buffer.from(data, 'utf8'))
    .map((b, i) => `<rect x="${4 + i * 6}" y="4" width="${1 + (b % 4)}" height="40"/>`)
    .join('')
  const width = Math.max(60, 8 + data.length * 6)
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="60" data-type="${type}">` +
    `${bars}<text x="4" y="56" font-size="8">${escapeText(data)}</text></svg>`
  )
}

export function barcodeSvg(data: string, type: 'ean13' | 'qr'): string {
  return type === 'qr' ? qrSvg(data) : linearSvg(data, type)
}
