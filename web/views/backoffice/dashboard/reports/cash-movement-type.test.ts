// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { createCatalogues } from '@/core/i18n'
import { cashMovementLabel, cashMovementTone } from './cash-movement-type'

const { t } = createCatalogues().global

describe('cash movement types', () => {
  it.each([
    ['CASH_IN', 'Készpénz befizetés', 'green'],
    ['cash_out', 'Készpénzkivét', 'red'],
    ['safe_deposit', 'Széfbe helyezés', 'amber'],
    ['bank_transfer', 'Bank transfer', 'amber'],
    ['', '-', 'amber'],
    [null, '-', 'amber'],
  ])('%o is labelled %s in %s', (type, label, tone) => {
    expect(cashMovementLabel(type, t)).toBe(label)
    expect(cashMovementTone(type)).toBe(tone)
  })
})
