// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform({ 'X-Studio-Id': 's-1' })

const DAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday']
const hours = (value: number | null) =>
  Object.fromEntries(
    DAYS.flatMap((d) =>
      ['openHour', 'openMinute', 'closeHour', 'closeMinute'].map((p) => [`${p}${d}`, value]),
    ),
  )

describe('studio settings', () => {
  it('stores all 28 opening values, null for a value never set', async () => {
    const body = { ...hours(null), openHourMonday: 7, closeHourMonday: 1 }
    expect((await call('POST', '/studio/current/opening', body)).status).toBe(201)
    const studio = (await call('GET', '/studio/current')).body
    expect(studio).toMatchObject({ openHourMonday: 7, closeHourMonday: 1, openHourSunday: null })
  })

  it.each([
    [
      'a missing value',
      (() => {
        const { openHourMonday: _gone, ...rest } = hours(0)
        return rest
      })(),
    ],
    ['an hour past 23', { ...hours(0), closeHourFriday: 24 }],
    ['a fraction', { ...hours(0), openMinuteMonday: 7.5 }],
    ['no object', [1, 2]],
  ])('refuses opening hours with %s', async (_name, body) => {
    expect((await call('POST', '/studio/current/opening', body)).status).toBe(400)
  })

  it('answers every notification flag on until saved, then the saved ones', async () => {
    const before = (await call('GET', '/studio/current/notification-settings')).body
    expect(Object.values(before)).toEqual([true, true, true, true, true, true])
    const saved = { ...before, openingIncident: false, supportTelegram: false }
    expect((await call('POST', '/studio/current/notification-settings', saved)).status).toBe(201)
    expect((await call('GET', '/studio/current/notification-settings')).body).toEqual(saved)
    const half = { openingIncident: true }
    expect((await call('POST', '/studio/current/notification-settings', half)).status).toBe(400)
  })
})

describe('pass-type prices', () => {
  it('answers the stored studio prices and replaces them all on a save', async () => {
    expect((await call('GET', '/pass-types/pt-1/prices')).body).toEqual({
      price: 12900,
      discountPrice: null,
      prices: [
        { studioId: 's-1', price: 13900 },
        { studioId: 's-2', price: 13900 },
        { studioId: 's-3', price: 11900 },
      ],
    })
    const body = {
      price: 12000,
      discountPrice: 9900,
      prices: [
        { studioId: 's-1', price: 0 },
        { studioId: 's-2', price: 14000 },
      ],
    }
    expect((await call('POST', '/pass-types/pt-1/prices', body)).status).toBe(201)
    expect((await call('GET', '/pass-types/pt-1/prices')).body).toEqual({
      price: 12000,
      discountPrice: 9900,
      prices: [{ studioId: 's-2', price: 14000 }],
    })
    expect((await call('GET', '/pass-types/pt-1')).body).toMatchObject({ price: 12000 })
  })

  it.each([
    ['an unknown studio', { price: 1, prices: [{ studioId: 's-x', price: 5 }] }],
    ['a negative price', { price: -1, prices: [] }],
    ['no price list', { price: 1 }],
    [
      'a studio twice',
      {
        price: 1,
        prices: [
          { studioId: 's-1', price: 1 },
          { studioId: 's-1', price: 2 },
        ],
      },
    ],
  ])('refuses prices with %s', async (_name, body) => {
    expect((await call('POST', '/pass-types/pt-1/prices', body)).status).toBe(400)
  })

  it('answers 404 for an unknown pass type', async () => {
    expect((await call('GET', '/pass-types/nope/prices')).status).toBe(404)
  })
})

describe('system screens', () => {
  it('answers the setup checklist of the studio in the header', async () => {
    const items = (await call('GET', '/studio/current/is-completed')).body as {
      type: string
      configured: boolean
    }[]
    expect(items.map((i) => i.type)).toEqual([
      'passType',
      'duty',
      'device',
      'employee',
      'shiftType',
      'shiftJobType',
      'level',
    ])
    expect(items.find((i) => i.type === 'passType')!.configured).toBe(true)
  })

  it('syncs the currency rates without a body, and refuses one', async () => {
    expect((await call('POST', '/currencies/rates/sync')).status).toBe(201)
    const rates = (await call('GET', '/currencies/rates')).body.items as { updatedAt: string }[]
    expect(rates.every((r) => Date.now() - Date.parse(r.updatedAt) < 60_000)).toBe(true)
    expect((await call('POST', '/currencies/rates/sync', { all: true })).status).toBe(400)
  })

  it('lists the cron jobs as a plain list', async () => {
    const jobs = (await call('GET', '/cron-jobs')).body as { jobName: string }[]
    expect(jobs.map((j) => j.jobName)).toContain('currency-sync')
  })

  it('lists the device boards’ lines of the studio in the header, newest first', async () => {
    const logs = (await call('GET', '/devices/logs/esp')).body
    expect(logs.items.map((l: { id: string }) => l.id)).toEqual(['esp-2', 'esp-1'])
    expect(logs.items[0]).toMatchObject({ type: 'network', device: { name: 'Szolárium 2' } })
  })
})

describe('subcompany invoicing account', () => {
  it('says only whether the pair is set, and keeps it out of the record', async () => {
    expect((await call('GET', '/subcompanies/sc-2/billingo')).body).toEqual({ configured: false })
    const pair = { billingoApiKey: 'bk-titkos', billingoDefaultBlockId: '31' }
    const saved = await call('POST', '/subcompanies/sc-2/billingo', pair)
    expect([saved.status, saved.body]).toEqual([201, { configured: true }])
    expect((await call('GET', '/subcompanies/sc-2/billingo')).body).toEqual({ configured: true })
    expect(JSON.stringify((await call('GET', '/subcompanies/sc-2')).body)).not.toContain('titkos')
    expect((await call('GET', '/subcompanies/nope/billingo')).status).toBe(404)
  })
})
