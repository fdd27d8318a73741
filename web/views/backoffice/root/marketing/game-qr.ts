// A game's activation code as a QR picture, drawn on the page: the code never
// leaves the station to become a picture. One PNG serves the screen and the file.
import QRCode from 'qrcode'

/** Two modules of quiet zone, 640 pixels wide: sharp when printed. */
export const GAME_QR_OPTIONS = { type: 'image/png', margin: 2, width: 640 } as const

/** The PNG as a data address for the page. */
export function gameQrImage(code: string): Promise<string> {
  return QRCode.toDataURL(code, GAME_QR_OPTIONS)
}

/** The bytes of a PNG data address, as the file is saved. */
export function dataUrlBytes(url: string): Uint8Array {
  const binary = atob(url.slice(url.indexOf(',') + 1))
  const bytes = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i)
  return bytes
}
