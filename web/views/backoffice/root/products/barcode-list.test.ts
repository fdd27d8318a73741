// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { addBarcode, readBarcodes } from './barcode-list'

describe('the barcode list', () => {
  it.each([
    [
      'the same scan twice',
      ['5991234567890', '5991234567890'],
      ['added', 'duplicate'],
      ['5991234567890'],
    ],
    [
      'a scanner prefix and "ö" repaired before the duplicate check',
      ['5991234567890', 'űöööö2659912345678ö', '5991234567890'],
      ['added', 'added', 'duplicate'],
      ['5991234567890', '599123456780'],
    ],
    ['a blank Enter', ['', '   '], ['blank', 'blank'], []],
    ['y and z swapped back', ['ABy'], ['added'], ['ABz']],
  ])('%s', (_case, scans, outcomes, kept) => {
    const codes: string[] = []
    expect(scans.map((scan) => addBarcode(codes, scan))).toEqual(outcomes)
    expect(codes).toEqual(kept)
  })

  it.each([
    [null, []],
    ['', []],
    ['nem lista', []],
    ['["1","2"]', ['1', '2']],
    [['3'], ['3']],
  ])('reads %j', (stored, wanted) => {
    expect(readBarcodes(stored)).toEqual(wanted)
  })
})
