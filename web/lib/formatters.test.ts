import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import { buildSettings } from './settings'
import { DataTableUtils as U } from './data-table-utils'
import { UserHelper } from './user-helper'
import { BarcodeHelper } from './barcode-helper'
import { MediaHelper } from './media-helper'

// Station time is Budapest: CET in winter, CEST from the last Sunday of March
// (02:00 -> 03:00) to the last Sunday of October (03:00 -> 02:00). Set before the tables
// below are built, as some of their values are local times; the setup file gives the run
// its own zone back after this file.
vi.stubEnv('TZ', 'Europe/Budapest')
beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})
afterEach(() => vi.useRealTimers())

const NBSP = '\u00a0'

describe('dates and times in local time', () => {
  it.each([
    ['00:30 on 1 May (CEST)', '2024-04-30T22:30:00Z', '2024-05-01 00:30:00'],
    ['00:10 in winter (CET)', '2024-01-14T23:10:00Z', '2024-01-15 00:10:00'],
    ['23:59:59 the evening before', '2024-01-14T22:59:59Z', '2024-01-14 23:59:59'],
    ['the first minute after spring forward', '2024-03-31T01:00:00Z', '2024-03-31 03:00:00'],
    ['the last minute before it', '2024-03-31T00:59:00Z', '2024-03-31 01:59:00'],
    ['02:30 summer time in October', '2024-10-27T00:30:00Z', '2024-10-27 02:30:00'],
    ['02:30 again, winter time', '2024-10-27T01:30:00Z', '2024-10-27 02:30:00'],
    ['milliseconds', Date.parse('2024-04-30T22:30:00Z'), '2024-05-01 00:30:00'],
  ])('dateTimeFormatter: %s', (_n, value, text) => {
    expect(U.dateTimeFormatter(value)).toBe(text)
    expect(U.timeFormatter(value)).toBe(text.slice(11))
  })

  it.each([
    ['a date-only text stays that day', '2024-05-01', '2024-05-01'],
    ['a point in time shows the local day, not the UTC one', '2024-04-30T22:30:00Z', '2024-05-01'],
    ['a local midnight', new Date(2024, 9, 27, 0, 0, 0), '2024-10-27'],
    ['nothing', null, ''],
    ['no date', 'tegnap', ''],
  ])('dateFormatter: %s', (_n, value, text) => {
    expect(U.dateFormatter(value)).toBe(text)
  })

  it('dateTimeFormatter without value gives the fallback, else an empty text', () => {
    expect(U.dateTimeFormatter(null, '-')).toBe('-')
    expect(U.dateTimeFormatter(undefined)).toBe('')
    expect(U.timeFormatter(undefined)).toBe('')
  })

  it.each([
    ['across spring forward', '2024-03-31T00:30:00Z', '2024-03-31T01:30:00Z', 60],
    ['across fall back', '2024-10-27T00:30:00Z', '2024-10-27T01:30:00Z', 60],
    ['a half rounds up', '2024-01-01T10:00:00Z', '2024-01-01T10:00:30Z', 1],
    ['a negative half rounds towards +inf', '2024-01-01T10:00:30Z', '2024-01-01T10:00:00Z', -0],
    ['missing end', '2024-01-01T10:00:00Z', null, 0],
  ])('calculateDifferenceInMinutes %s', (_n, from, to, minutes) => {
    expect(U.calculateDifferenceInMinutes(from, to)).toBe(minutes)
  })

  it.each([
    ['three days ago', -3 * 86_400_000, '3 napja'],
    ['36 hours ahead', 36 * 3_600_000, '2 nap múlva'],
    ['two hours ago', -2 * 3_600_000, '0 nap múlva'],
    ['expiring in 5 hours', 5 * 3_600_000, '1 nap múlva'],
    ['expired 10 hours ago', -10 * 3_600_000, '0 nap múlva'],
    ['expired 36 hours ago', -36 * 3_600_000, '1 napja'],
  ])('remainingDaysFormatter %s', (_n, offset, text) => {
    vi.useFakeTimers({ now: new Date('2024-05-01T10:00:00Z') })
    expect(U.remainingDaysFormatter(Date.now() + offset)).toBe(text)
  })

  it('remainingDaysFormatter appends suffixes as they are, and "-" without date', () => {
    vi.useFakeTimers({ now: new Date('2024-05-01T10:00:00Z') })
    expect(U.remainingDaysFormatter('2024-04-28T10:00:00Z', ' (jövő)', ' (múlt)')).toBe(
      '3 napja (múlt)',
    )
    expect(U.remainingDaysFormatter('2024-05-03T10:00:00Z', '!')).toBe('2 nap múlva!')
    expect(U.remainingDaysFormatter(null)).toBe('-')
  })
})

describe('money, amounts, durations and passes', () => {
  it.each([
    [[12500], `12${NBSP}500${NBSP}Ft`],
    [[12500, 'HUF'], `12${NBSP}500${NBSP}Ft`],
    [[1234567.8], `1${NBSP}234${NBSP}568${NBSP}Ft`],
    [[0, 'HUF', '-'], '-'],
    [[null, 'HUF', 'ingyenes'], 'ingyenes'],
    [[0], `0${NBSP}Ft`],
    [[0, 'HUF', ''], `0${NBSP}Ft`],
    [[10000], `10${NBSP}000${NBSP}Ft`],
    [[12.3456, 'EUR'], `12,3456${NBSP}€`],
    [[12.5, 'EUR'], `12,5${NBSP}€`],
    [[1.23456, 'EUR'], `1,2346${NBSP}€`],
  ] as const)('formatCurrency %j', (args, text) => {
    expect(U.formatCurrency(...(args as unknown as [number, string?, string?]))).toBe(text)
  })

  it.each([
    [[0], 'N/A'],
    [[3], '3 db'],
    [[null, ''], ''],
    [[0, '-'], '-'],
  ] as const)('amountFormatter %j', (args, text) => {
    expect(U.amountFormatter(...(args as unknown as [number, string?]))).toBe(text)
  })

  it.each([
    [125, false, '2 p 5 mp'],
    [125, true, '2 perc 5 másodperc'],
    [60, false, '1 p'],
    [1, true, '1 másodperc'],
    [0, false, '0 mp'],
    [null, false, '0 mp'],
    [-5, false, '-5 mp'],
    [59.6, false, '1 p'],
  ])('remainingTimeFormatter(%s, %s)', (seconds, long, text) => {
    expect(U.remainingTimeFormatter(seconds, long)).toBe(text)
  })

  it.each([
    [-75, false, '-1:15'],
    [-75, true, '0:00'],
    [600, false, '10:00'],
    [0, false, '0:00'],
    [null, false, '0:00'],
    [65, false, '1:05'],
  ])('remainingTimeFormatterTime(%s, %s)', (seconds, clamp, text) => {
    expect(U.remainingTimeFormatterTime(seconds, clamp)).toBe(text)
  })

  it.each([
    [3900, '1 óra 05 perc'],
    [0, '0 óra 0 perc'],
    [null, '0 óra 0 perc'],
    [36000, '10 óra 00 perc'],
  ])('tanningBedRunningTimeFormatter(%s)', (seconds, text) => {
    expect(U.tanningBedRunningTimeFormatter(seconds)).toBe(text)
  })

  it.each([
    ['passBalanceFormatter', null, 'occasion', undefined, '-'],
    ['passBalanceFormatter', null, 'unlimited_occasion', undefined, 'korlátlan alkalom'],
    ['passBalanceFormatter', 5, 'occasion', undefined, '5 alkalom'],
    ['passBalanceFormatter', 125, 'minute', undefined, '2 p 5 mp'],
    ['passBalanceFormatter', null, 'minute', 'nincs', 'nincs'],
    ['passUsageFormatter', 0, 'occasion', undefined, '1 alkalom'],
    ['passUsageFormatter', 3, 'unlimited_occasion', undefined, '3 alkalom'],
    ['passUsageFormatter', null, 'minute', '', '-'],
    ['passUsageFormatter', 60, 'minute', '', '1 p'],
  ] as const)('%s(%s, %s, %s)', (fn, amount, kind, fallback, text) => {
    expect(U[fn](amount, kind, fallback)).toBe(text)
  })
})

describe('badges, icons and lists', () => {
  it.each([
    ['open', undefined, 'red', 'open'],
    ['unknown_state', 'X', 'grey', 'X'],
    ['active', 'Aktív', 'green', 'Aktív'],
    ['urgent', undefined, 'darkRed', 'urgent'],
    ['browning', undefined, 'primary', 'browning'],
    ['cash_in', undefined, 'yellow', 'cash_in'],
    ['outgoing', undefined, 'blue', 'outgoing'],
    ['toString', undefined, 'grey', 'toString'],
  ])('statusBadge(%s, %s)', (value, label, color, text) => {
    expect(U.statusBadge(value, label)).toEqual({ kind: 'badge', color, text })
  })

  it('daysFormatter shows the set weekdays in week order', () => {
    const days = U.daysFormatter({
      sundayEnabled: true,
      mondayEnabled: true,
      fridayEnabled: 1,
      tuesdayEnabled: false,
    })
    expect(days.map((d) => d.text)).toEqual(['hé', 'pé', 'vas'])
    expect(days.every((d) => d.color === 'grey')).toBe(true)
  })

  it.each([
    [[null], '-'],
    [[[]], '-'],
    [[['a', 'b']], 'a, b'],
    [['["x","y"]', true], 'x, y'],
  ] as const)('array %j', (args, text) => {
    expect(U.array(...(args as unknown as [unknown, boolean?]))).toBe(text)
  })

  it('array with parseJson fails on a text that is no JSON', () => {
    expect(() => U.array('nem json', true)).toThrow()
  })

  it('boolean, review and avatar cells', () => {
    expect([U.boolean(true).icon, U.boolean(0).icon]).toEqual(['check', 'x'])
    expect(U.review(3).map((s) => s.color)).toEqual(['yellow', 'yellow', 'yellow', 'grey', 'grey'])
    expect(U.avatar(null)).toEqual({ kind: 'avatar', src: '/no_image.png', bordered: false })
    useAppState().setCompany({ id: 'c 1' })
    expect(U.avatar('m-1')).toMatchObject({
      bordered: true,
      src: `${buildSettings.cloudApiUrl}/media/m-1/download?X-Company-Id=c%201`,
    })
  })
})

describe('people', () => {
  it.each([
    [null, [], 'Vendég'],
    [undefined, [''], ''],
    [null, ['-'], '-'],
    [{ firstName: 'Anna', lastName: 'Kiss' }, [], 'Anna Kiss'],
    [{ firstName: 'Anna' }, [], 'N/A'],
    [{ firstName: 'Anna', lastName: '' }, ['x'], 'N/A'],
  ] as const)('getFullName(%j, ...%j)', (user, rest, text) => {
    expect(UserHelper.getFullName(user, ...(rest as unknown as [string?]))).toBe(text)
  })

  it.each([
    [{ lastName: 'Kovács' }, 'NK'],
    [{ firstName: 'Éva', lastName: 'Őri' }, 'ÉŐ'],
    [{ firstName: 'Béla' }, 'BA'],
    [null, ''],
  ])('getHandler(%j)', (user, text) => {
    expect(UserHelper.getHandler(user)).toBe(text)
  })

  it('the attribute grid rows, with the referring studio on a second line', () => {
    const grid = UserHelper.getGrid()
    expect(grid.map((r) => r.property)).toEqual([
      'gender',
      'hairColor',
      'skinColor',
      'tanningFrequency',
      'needsInvoice',
      'createdAt',
      'referrerType',
    ])
    expect(grid.filter((r) => r.skipOption).map((r) => r.property)).toEqual([
      'createdAt',
      'referrerType',
    ])
    useAppState().setStudios([{ id: 's-2', name: 'Buda' }])
    const referrer = grid.at(-1)!.formatter!
    expect(referrer({ referrerType: 'studio', referrerId: 's-2' })).toEqual({
      text: 'Stúdió',
      detail: '(Buda)',
    })
    expect(referrer({ referrerType: 'studio', referrerId: 's-9' })).toBe('Stúdió')
    expect(referrer({ referrerType: 'friend' })).toBe('friend')
    expect(referrer({})).toBe('other')
    expect(grid[5]!.formatter!({ createdAt: '2024-04-30T22:30:00Z' })).toBe('2024-05-01 00:30:00')
  })
})

describe('scanner input on a Hungarian keyboard', () => {
  it.each([
    ['ö1234567890y', '01234567890z'],
    ['\u00000265991234567890', '5991234567890'],
    ['űöööö265991234567890', '5991234567890'],
    ['ŰÖÖÖÖ265991234567890', '5991234567890'],
    ['`12Í4í6Ö', '0120406' + '0'],
    ['zyZY', 'yzZY'],
    ['x\u0000026', 'x\u0000026'],
    ['', ''],
  ])('prepareBarcode(%j) = %j', (input, output) => {
    expect(BarcodeHelper.prepareBarcode(input)).toBe(output)
  })

  it.each([
    ['0123456789012', false],
    ['5991234567890', true],
    ['599123456789', true],
    ['59912345678', false],
    ['59912345678901', false],
    ['599123456789a', false],
    ['ö991234567890', false],
    ['59912345678ö0', true],
    ['', false],
  ])('isValid(%j) = %s', (code, valid) => {
    expect(BarcodeHelper.isValid(code)).toBe(valid)
  })

  it('picture addresses of the barcode service', () => {
    const base = buildSettings.barcodeServiceUrl
    expect(BarcodeHelper.getUrl('59912345678ö0')).toBe(`${base}?data=5991234567800&type=ean13`)
    expect(BarcodeHelper.getUrl('USER:12 &x')).toBe(`${base}?data=USER%3A12%20%26x&type=qr`)
    expect(BarcodeHelper.getQrUrl('ö')).toBe(`${base}?data=%C3%B6&type=qr`)
  })
})

describe('MediaHelper', () => {
  it.each([
    ['gray', '#bbbcbf'],
    ['blue', '#456dff'],
    ['orange', '#f29c65'],
    ['green', '#6dbb58'],
    ['pink', '#ff7a9a'],
    ['purple', '#ff7a9a'],
    [null, '#ff7a9a'],
  ])('getBackgroundColor(%s)', (name, colour) => {
    expect(MediaHelper.getBackgroundColor(name)).toBe(colour)
  })

  it('picture addresses follow the environment and carry the company', () => {
    expect(MediaHelper.getImageUrl('')).toBe('/no_image.png')
    const app = useAppState()
    app.setEnv('local')
    expect(MediaHelper.getImageUrl(7)).toBe('http://127.0.0.1:3000/media/7/download?X-Company-Id=')
    app.setCompany({ id: 'c-1' })
    expect(MediaHelper.getImageUrl('a/b')).toBe(
      'http://127.0.0.1:3000/media/a%2Fb/download?X-Company-Id=c-1',
    )
  })
})
