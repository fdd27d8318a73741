import { describe, expect, it } from 'vitest'
import { createCatalogues, loadAllCatalogues, type Language } from '.'
import { codeText, readableValue, valueText, type TextLookup } from './value-text'

async function lookup(language: Language): Promise<TextLookup> {
  const texts = createCatalogues().global
  const all = await loadAllCatalogues()
  texts.setLocaleMessage(language, all[language] as never)
  texts.locale.value = language
  return texts as unknown as TextLookup
}

// What the back end gives on the money path: checkout and payment statuses, the
// statuses of sessions and duties beside them, movement types, and error codes.
const STATUSES = [
  ['created', 'létrehozva', 'created'],
  ['paid', 'fizetve', 'paid'],
  ['PAID', 'fizetve', 'paid'],
  ['fulfilled', 'kiadva', 'handed over'],
  ['storno', 'sztornózva', 'reversed'],
  ['failed', 'sikertelen', 'failed'],
  ['cancelled', 'megszakítva', 'cancelled'],
  ['refunded', 'visszatérített', 'refunded'],
  ['closed', 'lezárt', 'closed'],
  ['expired', 'lejárt', 'expired'],
  ['awaiting_confirmation', 'megerősítésre vár', 'awaiting confirmation'],
] as const

const TYPES = [
  ['product_sell', 'termék eladás', 'product sale'],
  ['minute_sell', 'szolizás eladás', 'tanning sale'],
  ['pass_sell', 'bérlet eladás', 'pass sale'],
  ['cash_in', 'kp befizetés', 'cash in'],
  ['cash_out', 'kp kivétel', 'cash out'],
  ['safe_deposit', 'széfbe berakás', 'into the safe'],
  ['refund', 'visszafizetés', 'refund'],
] as const

const CODES = [
  [
    'OUT_OF_STOCK',
    'A kosár egyik terméke nincs készleten.',
    'A product in the cart is out of stock.',
  ],
  [
    'CASHIER_OWNERSHIP_REQUIRED',
    'Ezt csak a kasszát nyitó felhasználó teheti meg.',
    'Only the user who opened the cash register may do this.',
  ],
  [
    'PASS_LIMIT',
    'A vásárlás nem véglegesíthető (hibakód: PASS_LIMIT).',
    'The purchase cannot be completed (error code: PASS_LIMIT).',
  ],
] as const

describe('values in words', () => {
  it.each([
    ['status', STATUSES],
    ['option', TYPES],
  ] as const)(
    'every %s the back end gives has its Hungarian and English text',
    async (prefix, rows) => {
      const hu = await lookup('hu')
      const en = await lookup('en')
      for (const [value, huText, enText] of rows) {
        expect([value, valueText(prefix, value, hu)]).toEqual([value, huText])
        expect([value, valueText(prefix, value, en)]).toEqual([value, enText])
      }
    },
  )

  it('every validation error code reads as a sentence, a code without a text names itself', async () => {
    const hu = await lookup('hu')
    const en = await lookup('en')
    for (const [code, huText, enText] of CODES) {
      expect(codeText('checkout.errors', code, hu)).toBe(huText)
      expect(codeText('checkout.errors', code, en)).toBe(enText)
    }
  })

  it.each([
    ['status', 'paid_to_safe', 'paid to safe'],
    ['option', 'voucher_sell', 'voucher sell'],
    ['status', 'SOMETHING_NEW', 'something new'],
    ['status', '', ''],
    ['status', null, ''],
  ])('an unknown %s %j reads %j, never a key', async (prefix, value, text) => {
    expect(valueText(prefix, value, await lookup('hu'))).toBe(text)
  })

  it.each([
    ['awaiting_confirmation', 'awaiting confirmation'],
    ['OUT_OF_STOCK', 'out of stock'],
    ['a-b.c', 'a b c'],
    ['Mixed_Case', 'Mixed Case'],
  ])('%s reads %s', (value, text) => {
    expect(readableValue(value)).toBe(text)
  })
})
