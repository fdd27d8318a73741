// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { isDefaultCashRegister, mergeSyncedDevices, syncedDevices } from './machine-list'

describe('machine list', () => {
  it('puts the synced registers at the end, each once, and drops stale fiscal rows', () => {
    const shown = [
      { id: 'bed', type: 'lay_down_tanning_bed' },
      { id: 'f-1', type: 'fiscal_cash_register', name: 'régi' },
      { id: 'cash', type: 'cash_register' },
      { id: 'f-gone', type: 'fiscal_cash_register' },
    ]
    const synced = [
      { id: 'f-2', type: 'fiscal_cash_register' },
      { id: 'f-1', type: 'fiscal_cash_register', name: 'új' },
    ]
    expect(mergeSyncedDevices(shown, synced)).toEqual([shown[0], shown[2], ...synced])
    // A row of another type whose id the answer carries is replaced too.
    expect(mergeSyncedDevices([{ id: 7, type: 'safe' }], [{ id: '7' }])).toEqual([{ id: '7' }])
    expect(mergeSyncedDevices(shown, [])).toEqual([shown[0], shown[2]])
  })

  it.each([
    [[{ id: 1 }, null, 'x'], [{ id: 1 }]],
    [{ items: [{ id: 2 }] }, [{ id: 2 }]],
    [[], []],
    [{ synced: [] }, null],
    [null, null],
  ])('reads the sync answer %j as %j', (answer, rows) => {
    expect(syncedDevices(answer)).toEqual(rows)
  })

  it.each([
    [{ type: 'cash_register', default: true }, true],
    [{ type: 'cash_register', default: false }, false],
    [{ type: 'safe', default: true }, false],
  ])('%j is the default cash register: %s', (device, yes) => {
    expect(isDefaultCashRegister(device)).toBe(yes)
  })
})
