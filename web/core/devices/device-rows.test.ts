// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { deviceRows, electricalConnectionsText, rowText } from './device-rows'

const name = (entry: unknown) => String((entry as { name?: string }).name ?? '?')
const shown = (device: Record<string, unknown>) =>
  Object.fromEntries(deviceRows(device, name).map((r) => [r.property, rowText(r).join('\n')]))
const properties = (device: Record<string, unknown>) =>
  deviceRows(device, name).map((r) => r.property)

const COMMON = ['id', 'name', 'type', 'createdAt']

describe('device detail rows', () => {
  it.each([
    [
      'lay_down_tanning_bed',
      [...COMMON, 'runningSeconds', 'electricalConnections', 'lampResetDate'],
    ],
    [
      'legacy_stand_up_tanning_bed',
      [...COMMON, 'runningSeconds', 'electricalConnections', 'lampResetDate'],
    ],
    ['fire_extinguisher', [...COMMON, 'expiresAt']],
    ['cash_register', [...COMMON, 'resetCashBalanceEachMorning', 'taxIncluded']],
    ['safe', [...COMMON, 'resetCashBalanceEachMorning']],
    ['terminal', [...COMMON, 'legacyIp', 'legacyPort', 'ap', 'subcompanyId', 'employees']],
    ['fiscal_cash_register', [...COMMON, 'employees']],
    ['kiosk', COMMON],
    ['kestrow', COMMON],
  ])('%s shows %j', (type, rows) => {
    expect(properties({ type })).toEqual(rows)
  })

  it('formats a bed', () => {
    const rows = shown({
      id: 'd-1',
      name: 'Szolárium 1',
      type: 'lay_down_tanning_bed',
      runningSeconds: 3900,
      lampResetDate: '2026-01-10',
      electricalConnections: [
        { meterNumber: 1, phaseNumber: 2, amperage: 6.5 },
        { meterNumber: 3, phaseNumber: 1, amperage: 4 },
      ],
    })
    expect(rows).toMatchObject({
      id: 'd-1',
      name: 'Szolárium 1',
      type: 'fekvő szoli',
      createdAt: '–',
      runningSeconds: '1 óra 05 perc',
      electricalConnections: '#1/2: 6.5 A, #3/1: 4 A',
      lampResetDate: '2026-01-10',
    })
  })

  it('shows "-" for a bed without connections and 0 hours without a counter', () => {
    expect(electricalConnectionsText([])).toBe('-')
    expect(electricalConnectionsText(null)).toBe('-')
    expect(shown({ type: 'stand_up_tanning_bed' }).runningSeconds).toBe('0 óra 0 perc')
  })

  it.each([
    [
      { type: 'cash_register', resetCashBalanceEachMorning: true, taxIncluded: true },
      'igen',
      'bekapcsolva',
    ],
    [{ type: 'cash_register' }, 'nem', 'kikapcsolva'],
  ])('%j reads %s / %s', (device, reset, tax) => {
    expect(shown(device).resetCashBalanceEachMorning).toBe(reset)
    expect(shown(device).taxIncluded).toBe(tax)
  })

  it.each([
    [{}, '—', '—', '—'],
    [{ ap: 'AP-1', subcompanyId: 'sc-1' }, 'AP-1', 'sc-1', '—'],
    [
      {
        subcompanyId: 'sc-1',
        subcompany: { name: 'Napfény Kft.' },
        employees: [{ name: 'Anna' }, { name: 'Béla' }],
      },
      '—',
      'Napfény Kft.',
      'Anna\nBéla',
    ],
  ])('terminal binding %j', (binding, ap, company, staff) => {
    const rows = shown({ type: 'terminal', legacyIp: '10.0.0.5', legacyPort: 8080, ...binding })
    expect([rows.legacyIp, rows.legacyPort, rows.ap, rows.subcompanyId, rows.employees]).toEqual([
      '10.0.0.5',
      '8080',
      ap,
      company,
      staff,
    ])
  })

  it('shows a fire extinguisher expiry as a date', () => {
    expect(shown({ type: 'fire_extinguisher', expiresAt: '2026-05-01' }).expiresAt).toBe(
      '2026-05-01',
    )
    expect(shown({ type: 'fire_extinguisher' }).expiresAt).toBe('–')
  })
})
