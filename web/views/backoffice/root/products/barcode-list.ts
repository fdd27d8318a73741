// The codes of one product as its barcode dialog edits them: read from the JSON
// text the product carries, added in their repaired form, never twice, never blank.
import { BarcodeHelper } from '@/lib/barcode-helper'

export function readBarcodes(barcodes: unknown): string[] {
  let list = barcodes
  if (typeof barcodes === 'string') {
    if (barcodes.trim() === '') return []
    try {
      list = JSON.parse(barcodes)
    } catch {
      return []
    }
  }
  return Array.isArray(list) ? list.map(String) : []
}

export type AddOutcome = 'added' | 'duplicate' | 'blank'

/** Adds the typed code to `codes` after repairing scanner input; says what happened. */
export function addBarcode(codes: string[], typed: string): AddOutcome {
  const code = BarcodeHelper.prepareBarcode(typed).trim()
  if (code === '') return 'blank'
  if (codes.includes(code)) return 'duplicate'
  codes.push(code)
  return 'added'
}
