// The terminal app's store link as a QR picture, drawn here on the page: the
// link never leaves the station to become a picture.
import QRCode from 'qrcode'

/** One module of quiet zone around the code, 200 pixels wide. */
export const QR_OPTIONS = { type: 'svg', margin: 1, width: 200 } as const

/** An image address (an SVG data URL) showing `text` as a QR code. */
export async function storeQrImage(text: string): Promise<string> {
  const svg = await QRCode.toString(text, QR_OPTIONS)
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`
}
