// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { fieldShapes, validateValues } from '@/core/forms'
import {
  cashRegisterCreateSchema,
  deviceConfigureSchema,
  devicePricingSchema,
  deviceRunningSecondsSchema,
  deviceTerminalSchema,
  fireExtinguisherCreateSchema,
  tanningBedCreateSchema,
} from './device-forms'

async function errors(schema: Parameters<typeof validateValues>[0], values: unknown) {
  return Object.fromEntries((await validateValues(schema, values)).errors)
}
async function value(schema: Parameters<typeof validateValues>[0], values: unknown) {
  const result = await validateValues(schema, values)
  expect(Object.fromEntries(result.errors)).toEqual({})
  return result.value
}

const CONFIGURED = {
  placeNumber: 1,
  intensity: 3,
  preparationSeconds: 120,
  coolingSeconds: 180,
  cleaningSeconds: 300,
  legacyCommunicationType: 'network',
}

describe('device forms', () => {
  it.each([
    ['a', false],
    ['ab', true],
    ['x'.repeat(50), true],
    ['x'.repeat(51), false],
  ])('a bed named %j is accepted: %s', async (name, ok) => {
    const found = await errors(tanningBedCreateSchema, { name, type: 'lay_down_tanning_bed' })
    expect(found.name === undefined).toBe(ok)
  })

  it('offers the four bed kinds, and needs one', async () => {
    const type = fieldShapes(tanningBedCreateSchema).find((f) => f.fieldName === 'type')!
    expect(type.shape.options).toEqual([
      'lay_down_tanning_bed',
      'stand_up_tanning_bed',
      'legacy_lay_down_tanning_bed',
      'legacy_stand_up_tanning_bed',
    ])
    expect((await errors(tanningBedCreateSchema, { name: 'Gép 1' })).type).toEqual(['Kötelező'])
  })

  it.each([
    [{ intensity: 0 }, 'intensity'],
    [{ intensity: 6 }, 'intensity'],
    [{ intensity: '' }, 'intensity'],
    [{ placeNumber: '' }, 'placeNumber'],
    [{ coolingSeconds: null }, 'coolingSeconds'],
    [{ legacyCommunicationType: '' }, 'legacyCommunicationType'],
    [{ legacyCommunicationType: 'usb' }, 'legacyCommunicationType'],
  ])('refuses the configuration %j at %s', async (change, field) => {
    const found = await errors(deviceConfigureSchema, { ...CONFIGURED, ...change })
    expect(Object.keys(found)).toEqual([field])
  })

  it('accepts a configuration with the optional fields empty, null or numeric, sending only its own fields', async () => {
    const parsed = await value(deviceConfigureSchema, {
      ...CONFIGURED,
      id: 'd-1',
      name: '',
      description: null,
      legacyPort: 8080,
      electricalConnections: [],
    })
    expect(parsed).toEqual({ ...CONFIGURED, name: '', legacyPort: '8080' })
  })

  it.each([
    [{ minutePrice: -1 }, false],
    [{ minutePrice: 0 }, true],
    [{ minutePrice: '' }, true],
    [{}, true],
  ])('minute price %j accepted: %s', async (values, ok) => {
    expect(Object.keys(await errors(devicePricingSchema, values)).length === 0).toBe(ok)
  })

  it.each([
    [{ runningHours: -12 }, true],
    [{ runningHours: '' }, false],
    [{}, false],
  ])('running-time correction %j accepted: %s', async (values, ok) => {
    expect(Object.keys(await errors(deviceRunningSecondsSchema, values)).length === 0).toBe(ok)
  })

  it.each([
    [{ terminalId: 't-2', terminal: { id: 't-1' } }, 't-2'],
    [{ terminalId: '', terminal: { id: 't-1' } }, 't-1'],
    [{ name: 'Kiosk', terminal: null }, null],
  ])('binds the terminal of %j: %s', async (values, terminalId) => {
    expect(await value(deviceTerminalSchema, values)).toEqual({ terminalId })
  })

  it('needs a name for a cash register and a fire extinguisher; a register is one by default', async () => {
    expect((await errors(cashRegisterCreateSchema, { name: '' })).name).toEqual(['Kötelező'])
    expect((await errors(fireExtinguisherCreateSchema, {})).name).toEqual(['Kötelező'])
    expect(await value(cashRegisterCreateSchema, { name: 'Kassza 2' })).toEqual({
      name: 'Kassza 2',
      type: 'cash_register',
    })
  })

  it('marks the required fields of the configuration', () => {
    const required = fieldShapes(deviceConfigureSchema)
      .filter((f) => f.shape.required)
      .map((f) => f.fieldName)
    expect(required).toEqual([
      'placeNumber',
      'intensity',
      'preparationSeconds',
      'coolingSeconds',
      'cleaningSeconds',
      'legacyCommunicationType',
    ])
  })
})
