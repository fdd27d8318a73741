// Scanner input and barcode pictures. Barcode scanners type as a keyboard; on
// a station set to the Hungarian layout some keys come out as other characters
// (y and z swapped, 0 as ö), and some scanners send a prefix first.
import { buildSettings } from './settings'

const PREFIXES = ['\u0000026', 'űöööö26', 'ŰÖÖÖÖ26']

function pictureUrl(data: string, type: 'ean13' | 'qr'): string {
  const base = buildSettings.barcodeServiceUrl
  const sep = base.includes('?') ? '&' : '?'
  return `${base}${sep}data=${encodeURIComponent(data)}&type=${type}`
}

export const BarcodeHelper = {
  prepareBarcode(text: string | null | undefined): string {
    let s = text ?? ''
    for (const prefix of PREFIXES) if (s.startsWith(prefix)) s = s.slice(prefix.length)
    s = s.replace(/[yz]/g, (c) => (c === 'y' ? 'z' : 'y'))
    return s.replace(/[`öÖÍí]/g, '0')
  },

  /** The form of an EAN-13 code: 12 or 13 digits, the first not 0 (the check digit is not tested). */
  isValid(code: string | null | undefined): boolean {
    if (!code) return false
    return /^[1-9]\d{11,12}$/.test(BarcodeHelper.prepareBarcode(code))
  },

  getUrl(code: string): string {
    return BarcodeHelper.isValid(code)
      ? BarcodeHelper.getEan13Url(code)
      : BarcodeHelper.getQrUrl(code)
  },

  getEan13Url(code: string): string {
    return pictureUrl(BarcodeHelper.prepareBarcode(code), 'ean13')
  },

  getQrUrl(text: string): string {
    return pictureUrl(text, 'qr')
  },
}
