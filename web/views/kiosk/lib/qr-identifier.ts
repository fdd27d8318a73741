// What the kiosk's code reader typed, turned into the customer identifier of the
// customer app's QR code: a JSON object with `uuid`, `userId` or `id`, or plain
// text, optionally after "user:".
import { BarcodeHelper } from '@/lib/barcode-helper'

const IDENTIFIER = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/i

function member(text: string): string {
  try {
    const parsed: unknown = JSON.parse(text)
    if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) {
      const record = parsed as Record<string, unknown>
      for (const name of ['uuid', 'userId', 'id']) {
        const value = record[name]
        if (value !== undefined && value !== null && value !== '') return String(value)
      }
    }
  } catch {
    // Plain text: taken as it is.
  }
  return text
}

/** The first 8-4-4-4-12 hexadecimal run of the scan, or null when it holds none. */
export function qrIdentifier(text: string): string | null {
  const found = member(text.trim())
    .trim()
    .replace(/^user:\s*/i, '')
    .match(IDENTIFIER)
  return found ? found[0] : null
}

/** A finished scan as the reader typed it: repaired for the keyboard layout first. */
export function scannedIdentifier(typed: string): string | null {
  return qrIdentifier(BarcodeHelper.prepareBarcode(typed))
}
