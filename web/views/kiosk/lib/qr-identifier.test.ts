// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { qrIdentifier, scannedIdentifier } from './qr-identifier'

const ID = '1b4e28ba-2fa1-11d2-883f-0016d3cca427'

describe('QR identifier', () => {
  it.each([
    ['a JSON uuid', `{"uuid":"${ID}"}`, ID],
    ['a JSON userId', `{"userId":"${ID}"}`, ID],
    ['a JSON id', `{"id":"x-${ID.toUpperCase()}-y"}`, ID.toUpperCase()],
    ['uuid before userId', `{"uuid":"${ID}","userId":"00000000-0000-0000-0000-000000000000"}`, ID],
    ['"user:" in any case, blanks after it', `  USER:   ${ID} `, ID],
    ['the first run anywhere', `see ${ID} and 00000000-0000-0000-0000-000000000000`, ID],
    ['a JSON object without the members', `{"name":"${ID}"}`, ID],
    ['abc', 'abc', null],
    ['an empty scan', '', null],
    ['a run too short', '1b4e28ba-2fa1-11d2-883f-0016d3cca42', null],
  ])('%s', (_n, text, expected) => {
    expect(qrIdentifier(text)).toBe(expected)
  })

  it('repairs what a Hungarian keyboard layout made of the scan', () => {
    // y and z come out swapped, 0 as ö.
    expect(scannedIdentifier('{"uuid":"1b4e28ba-2fa1-11d2-883f-ö016d3cca427"}')).toBe(ID)
  })
})
