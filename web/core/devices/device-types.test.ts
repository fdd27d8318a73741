// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  DEVICE_TYPES,
  DEVICE_STATUSES,
  deviceStatusLabel,
  deviceStatusShortKey,
  deviceStatusShortLabel,
  deviceTypeLabel,
  isBed,
  isCurrentBed,
  isLegacyBed,
  isOccupied,
} from './device-types'

describe('device kinds', () => {
  it.each([
    ['kestrow', 'alkalmazás', false, false],
    ['kiosk', 'kioszk', false, false],
    ['fitness', 'fitness beléptető', false, false],
    ['cash_register', 'kassza', false, false],
    ['safe', 'széf', false, false],
    ['fiscal_cash_register', 'pénztárgép', false, false],
    ['terminal', 'POS terminál', false, false],
    ['fire_extinguisher', 'poroltó', false, false],
    ['lay_down_tanning_bed', 'fekvő szoli', true, true],
    ['stand_up_tanning_bed', 'álló szoli', true, true],
    ['legacy_lay_down_tanning_bed', 'fekvő szoli (L)', true, false],
    ['legacy_stand_up_tanning_bed', 'álló szoli (L)', true, false],
  ])('%s reads "%s" (bed %s, current bed %s)', (type, label, bed, current) => {
    expect(deviceTypeLabel(type)).toBe(label)
    expect(isBed(type)).toBe(bed)
    expect(isCurrentBed(type)).toBe(current)
    expect(isLegacyBed(type)).toBe(bed && !current)
  })

  it('lists the twelve kinds; other kinds show themselves and are no beds', () => {
    expect(DEVICE_TYPES).toHaveLength(12)
    expect(deviceTypeLabel('door_opener')).toBe('door_opener')
    expect(deviceTypeLabel(undefined)).toBe('')
    expect(isBed('manager')).toBe(false)
    expect(isBed(null)).toBe(false)
  })
})

describe('bed states', () => {
  it.each([
    ['ready', 'Készen áll', 'Kész', false],
    ['preparation', 'Vetkőzés folyamatban', 'Vetkőzés', true],
    ['browning', 'Barnítás folyamatban', 'Barnítás', true],
    ['paused', 'Szüneteltetve', 'Szüneteltetve', true],
    ['cooling', 'Hűtés folyamatban', 'Hűtés', true],
    ['cleaning', 'Takarítás szükséges', 'Takarítás', true],
    ['error', 'Hiba', undefined, false],
    ['offline', 'Nem elérhető', undefined, false],
    ['disabled', 'Nem elérhető', 'Nem elérhető', false],
  ])('%s: "%s", short "%s", occupied %s', (status, label, short, occupied) => {
    expect(deviceStatusLabel(status)).toBe(label)
    const shortKey = deviceStatusShortKey(status as (typeof DEVICE_STATUSES)[number])
    expect(shortKey === undefined).toBe(short === undefined)
    expect(deviceStatusShortLabel(status)).toBe(short ?? label)
    expect(isOccupied(status)).toBe(occupied)
  })

  it('shows an unknown state as it came', () => {
    expect(deviceStatusLabel('warming')).toBe('warming')
    expect(deviceStatusShortLabel('warming')).toBe('warming')
    expect(isOccupied('warming')).toBe(false)
  })
})
