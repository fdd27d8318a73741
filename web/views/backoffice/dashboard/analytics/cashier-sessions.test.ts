// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { DataTableUtils } from '@/lib/data-table-utils'
import {
  balanceDiffText,
  changeText,
  changeTone,
  costTone,
  deviationText,
  phoneLink,
  registerAmount,
  registerName,
  revenueShares,
  rowIdentity,
  sessionColumns,
  sessionTableRows,
  tanningTimeText,
} from './cashier-sessions'

describe('cashier sessions overview', () => {
  it.each([
    [
      [300, -100],
      [100, 0],
    ],
    [
      [0, 0],
      [0, 0],
    ],
    [
      [100, 300],
      [25, 75],
    ],
    [
      [null, 50],
      [0, 100],
    ],
  ])('revenues %j give shares %j', (revenues, shares) => {
    expect(revenueShares(revenues.map((transactions) => ({ transactions })))).toEqual(shares)
  })

  it.each([
    [125, '2p 05mp'],
    [59, '0p 59mp'],
    [null, '0p 00mp'],
    [-30, '0p 00mp'],
    [3600, '60p 00mp'],
  ])('tanning time %j reads %s', (seconds, text) => {
    expect(tanningTimeText(seconds)).toBe(text)
  })

  it.each([
    [12.5, '+12.5%', 'positive'],
    [-3, '-3%', 'negative'],
    [0, '0%', 'muted'],
    [null, '0%', 'muted'],
  ])('a change of %j reads %s in a %s tone', (value, text, tone) => {
    expect([changeText(value), changeTone(value)]).toEqual([text, tone])
  })

  it.each([
    [7, '+7 perc eltérés', 'negative'],
    [-4, '-4 perc eltérés', 'positive'],
    [0, '0 perc eltérés', 'muted'],
    [null, '0 perc eltérés', 'muted'],
  ])('a deviation of %j reads %s in a %s tone', (minutes, text, tone) => {
    expect([deviationText(minutes), costTone(minutes)]).toEqual([text, tone])
  })

  it('shows a missing balance difference as "-", else as money', () => {
    expect([balanceDiffText(null), balanceDiffText(-1500)]).toEqual([
      '-',
      DataTableUtils.formatCurrency(-1500),
    ])
  })

  it('names a row by its session, else its studio id, else its studio name', () => {
    expect(rowIdentity({ id: 'cs-1', studioId: 's-1', studio: 'A' })).toBe('id:cs-1')
    expect(rowIdentity({ studioId: 's-1', studio: 'A' })).toBe('studio:s-1')
    expect(rowIdentity({ studio: 'A' })).toBe('name:A')
  })

  it('shows a safe without an amount and a nameless register by its device', () => {
    expect(registerAmount({ type: 'safe', cash: 100 })).toBe('-')
    expect(registerAmount({ device: { type: 'safe' }, cash: 100 })).toBe('-')
    expect(registerAmount({ balance: 800 })).toBe(DataTableUtils.formatCurrency(800))
    expect(registerAmount({})).toBe(DataTableUtils.formatCurrency(0))
    expect(registerName({ device: { name: 'Pénztárgép 1' } })).toBe('Pénztárgép 1')
    expect(registerName({})).toBe('-')
  })

  it('dials only what a number is made of', () => {
    expect(phoneLink('+36 30 123 4567')).toBe('tel:+36301234567')
    expect(phoneLink('javascript:alert(1)//')).toBe('tel:1')
    expect([phoneLink(''), phoneLink(null), phoneLink('n/a')]).toEqual([null, null, null])
  })

  it('lists thirteen columns for one day and ten for a longer period', () => {
    expect(sessionColumns(true)).toHaveLength(13)
    expect(sessionColumns(false).map((c) => c.key)).toEqual([
      'studio',
      'status',
      'transactions',
      'deficit',
      'startBalanceDiff',
      'endBalanceDiff',
      'tanningMinutes',
      'tanningCount',
      'cashIn',
      'cashOut',
    ])
    const [row] = sessionTableRows([{ studio: 'A', isOpen: true, transactions: 10 }])
    expect(row).toMatchObject({ status: 'Nyitva', revenueShare: 100, employee: '-' })
    expect(sessionTableRows([{ isOpen: false }])[0]!.status).toBe('Zárva')
  })
})
