// How the front desk recognises a customer: the PIN a record carries, the
// record as the cart may keep it, and the keys a barcode scanner types.
import { BarcodeHelper } from '@/lib/barcode-helper'
import type { User } from '@/services/models'

const PIN_FIELDS = ['pinCode', 'pin', 'pincode'] as const

/** The first PIN field that is set decides, so an empty `pinCode` hides a `pin`. */
export function pinOf(record: Record<string, unknown> | null | undefined): string {
  if (!record) return ''
  for (const field of PIN_FIELDS) {
    const value = record[field]
    if (value !== undefined && value !== null) return String(value).trim()
  }
  return ''
}

/** The record without its PIN, the only form the cart (and the station's storage) gets. */
export function withoutPin<T extends User>(record: T): T {
  const copy = { ...record } as Record<string, unknown>
  for (const field of PIN_FIELDS) delete copy[field]
  return copy as T
}

const CUSTOMER_PREFIX = 'user:'

/** A scanned code: a customer's (`user:` and the code) or a product's barcode. */
export function scannedCode(code: string): { kind: 'customer' | 'product'; value: string } {
  const at = code.indexOf(CUSTOMER_PREFIX)
  if (at < 0) return { kind: 'product', value: code }
  return {
    kind: 'customer',
    value: code.slice(0, at) + code.slice(at + CUSTOMER_PREFIX.length),
  }
}

// On a Hungarian layout the scanner's 0 arrives as one of these.
const ZERO_KEYS = new Set(['`', 'í', 'ö'])
const IGNORED_KEYS = new Set(['Backspace', 'Shift'])

/**
 * One key-up of a keyboard-wedge scanner: the new buffer, and on Enter the
 * finished code (normalised; empty when nothing was scanned).
 */
export function scannerKey(buffer: string, key: string): { buffer: string; code?: string } {
  if (key === 'Enter') return { buffer: '', code: BarcodeHelper.prepareBarcode(buffer) }
  if (key === 'Escape') return { buffer: '' }
  if (IGNORED_KEYS.has(key)) return { buffer }
  return { buffer: buffer + (ZERO_KEYS.has(key) ? '0' : key) }
}
