// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { t } from '@/core/i18n'
import { deviceActions, shownActions } from './device-actions'

const BED = [
  'configure',
  'edit',
  'pricing',
  'electrical',
  'measure',
  'set_running_seconds',
  'maintenance',
  'test_run',
  'reset',
  'delete',
]

describe('device action bar', () => {
  it.each([
    ['lay_down_tanning_bed', ['flash', ...BED]],
    ['stand_up_tanning_bed', ['flash', ...BED]],
    ['legacy_lay_down_tanning_bed', BED],
    ['legacy_stand_up_tanning_bed', BED],
    ['cash_register', ['toggle_tax_included', 'default_cash_register', 'delete']],
    ['safe', ['delete']],
    ['fiscal_cash_register', ['pos_edit', 'delete']],
    ['terminal', ['pos_terminal_developer_mode', 'payment_test', 'pos_edit', 'delete']],
    ['kiosk', ['default_terminal', 'images', 'delete']],
    ['kestrow', ['default_terminal', 'delete']],
    ['fitness', ['delete']],
    ['fire_extinguisher', ['set_expiration', 'delete']],
    ['door_opener', ['delete']],
  ])('%s shows %j', (type, states) => {
    expect(shownActions({ id: 'd', type })).toEqual(states)
  })

  it('offers only delete until a device has loaded', () => {
    expect(shownActions(null)).toEqual(['delete'])
    expect(shownActions(undefined)).toEqual(['delete'])
  })

  it('keeps measure and test run disabled, and the default action while the register is the default', () => {
    const disabled = (device: Record<string, unknown>) =>
      deviceActions(device)
        .filter((a) => !a.hide && a.disabled)
        .map((a) => a.state)
    expect(disabled({ type: 'lay_down_tanning_bed' })).toEqual(['measure', 'test_run'])
    expect(disabled({ type: 'cash_register', default: true })).toEqual(['default_cash_register'])
    expect(disabled({ type: 'cash_register', default: false })).toEqual([])
  })

  it.each([
    [
      { type: 'cash_register', taxIncluded: true },
      'toggle_tax_included',
      'ÁFA kalkuláció kikapcsolása',
    ],
    [
      { type: 'cash_register', taxIncluded: false },
      'toggle_tax_included',
      'ÁFA kalkuláció bekapcsolása',
    ],
    [{ type: 'fiscal_cash_register' }, 'pos_edit', 'Dolgozók'],
    [{ type: 'terminal' }, 'pos_edit', 'POS beállítások'],
    [{ type: 'kiosk' }, 'images', 'Képek'],
    [{ type: 'fire_extinguisher' }, 'set_expiration', 'Lejárati idő megadása'],
  ])('%j labels %s "%s"', (device, state, text) => {
    const action = deviceActions(device).find((a) => a.state === state)!
    expect(t(action.label!)).toBe(text)
    expect(t(action.name)).toBe(text)
  })

  it('draws the icon-only buttons without a label but with a name of their own', () => {
    const bed = deviceActions({ type: 'lay_down_tanning_bed' }).filter((a) => !a.hide)
    const iconOnly = bed.filter((a) => !a.label).map((a) => a.state)
    expect(iconOnly).toEqual([
      'flash',
      'configure',
      'edit',
      'pricing',
      'electrical',
      'measure',
      'reset',
      'delete',
    ])
    const names = bed.map((a) => t(a.name))
    expect(new Set(names).size).toBe(names.length)
    expect(bed.find((a) => a.state === 'flash')!.variant).toBe('secondary')
    expect(bed.find((a) => a.state === 'delete')!.variant).toBe('destructive')
  })
})
