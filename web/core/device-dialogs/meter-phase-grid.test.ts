// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  connectionGrid,
  connectionsBody,
  phaseBody,
  phaseGrid,
  readAmpere,
  readDecimal,
  readPercent,
} from './meter-phase-grid'
import { imageList, imagesBody, previewable } from './image-addresses'
import { localDayDigits, maintenanceCells } from './maintenance-form'

const places = (rows: Array<{ meterNumber: number; phaseNumber: number }>) =>
  rows.map((r) => `${r.meterNumber}/${r.phaseNumber}`)

describe('reading typed and stored figures', () => {
  it.each<[unknown, number, number, number]>([
    // value, decimal, ampere, percent
    ['6.5', 6.5, 6.5, 6.5],
    ['6,5', 6.5, 6.5, 6.5],
    [' 12 ', 12, 12, 12],
    ['150', 150, 150, 100],
    ['-5', -5, 0, 0],
    ['abc', 0, 0, 0],
    ['12abc', 0, 0, 0],
    ['', 0, 0, 0],
    ['Infinity', 0, 0, 0],
    [7, 7, 7, 7],
    [Number.NaN, 0, 0, 0],
    [null, 0, 0, 0],
    [undefined, 0, 0, 0],
    [{}, 0, 0, 0],
  ])('%j reads as %d, %d A, %d %%', (value, decimal, ampere, percent) => {
    expect(readDecimal(value)).toBe(decimal)
    expect(readAmpere(value)).toBe(ampere)
    expect(readPercent(value)).toBe(percent)
  })
})

describe('a bed on the grid', () => {
  it('has nine places in meter then phase order, all 0 A without stored entries', () => {
    for (const stored of [undefined, null, [], 'x', {}]) {
      const grid = connectionGrid(stored)
      expect(places(grid)).toEqual(['1/1', '1/2', '1/3', '2/1', '2/2', '2/3', '3/1', '3/2', '3/3'])
      expect(grid.every((r) => r.amperage === 0)).toBe(true)
      expect(connectionsBody(grid)).toEqual([])
    }
  })

  it('loads one filled place, drops places off the grid, and saves only that place', () => {
    const grid = connectionGrid([
      { meterNumber: 1, phaseNumber: 2, amperage: 6.5 },
      { meterNumber: 4, phaseNumber: 1, amperage: 3 },
    ])
    expect(grid.filter((r) => r.amperage !== 0)).toEqual([
      { meterNumber: 1, phaseNumber: 2, amperage: 6.5 },
    ])
    expect(grid.filter((r) => r.amperage === 0)).toHaveLength(8)
    expect(connectionsBody(grid)).toEqual([{ meterNumber: 1, phaseNumber: 2, amperage: 6.5 }])
  })

  it.each<[string, unknown, number]>([
    ['a missing amperage', { meterNumber: 2, phaseNumber: 3 }, 0],
    ['a negative amperage', { meterNumber: 2, phaseNumber: 3, amperage: -4 }, 0],
    ['an amperage stored as text', { meterNumber: '2', phaseNumber: '3', amperage: '2.5' }, 2.5],
    ['a phase 0', { meterNumber: 2, phaseNumber: 0, amperage: 9 }, 0],
    ['no record at all', null, 0],
  ])('%s loads as %d A at meter 2, phase 3', (_name, entry, amperage) => {
    expect(connectionGrid([entry])[5]).toEqual({ meterNumber: 2, phaseNumber: 3, amperage })
  })

  it('saves the drawing places in grid order whatever order they were typed in', () => {
    const grid = connectionGrid([])
    grid[8]!.amperage = 1
    grid[0]!.amperage = 2
    grid[4]!.amperage = 0
    expect(connectionsBody(grid)).toEqual([
      { meterNumber: 1, phaseNumber: 1, amperage: 2 },
      { meterNumber: 3, phaseNumber: 3, amperage: 1 },
    ])
  })
})

describe('the studio on the grid', () => {
  it('loads a studio without figures as nine places of 0 A and 100 %, and saves all nine', () => {
    const body = phaseBody(phaseGrid(undefined))
    expect(places(body)).toEqual(['1/1', '1/2', '1/3', '2/1', '2/2', '2/3', '3/1', '3/2', '3/3'])
    expect(body.every((r) => r.maxAmpere === 0 && r.usablePercent === 100)).toBe(true)
    expect(Object.keys(body[0]!)).toEqual([
      'meterNumber',
      'phaseNumber',
      'maxAmpere',
      'usablePercent',
    ])
  })

  it('gives a stored place without a percentage 0 %, the places without an entry 100 %', () => {
    const grid = phaseGrid([{ meterNumber: 1, phaseNumber: 1, maxAmpere: 32 }])
    expect(grid[0]).toEqual({ meterNumber: 1, phaseNumber: 1, maxAmpere: 32, usablePercent: 0 })
    expect(grid.slice(1).every((r) => r.maxAmpere === 0 && r.usablePercent === 100)).toBe(true)
  })

  it.each<[string, Record<string, unknown>, number, number]>([
    ['stored out of range', { maxAmpere: -10, usablePercent: 250 }, 0, 100],
    ['below 0 %', { maxAmpere: 16, usablePercent: -1 }, 16, 0],
    ['as texts', { maxAmpere: '25.5', usablePercent: '80' }, 25.5, 80],
    ['unreadable', { maxAmpere: 'sok', usablePercent: 'x' }, 0, 0],
  ])('%s loads as %d A and %d %%', (_name, figures, maxAmpere, usablePercent) => {
    const grid = phaseGrid([{ meterNumber: 3, phaseNumber: 2, ...figures }, { meterNumber: 0 }])
    expect(grid[7]).toEqual({ meterNumber: 3, phaseNumber: 2, maxAmpere, usablePercent })
    expect(grid.filter((r) => r !== grid[7]).every((r) => r.usablePercent === 100)).toBe(true)
  })
})

describe('kiosk image addresses', () => {
  it.each<[unknown, string[]]>([
    [
      ['a', 'b'],
      ['a', 'b'],
    ],
    [{ imageUrls: ['a'] }, ['a']],
    [{ imageUrls: 'a' }, []],
    [{}, []],
    [null, []],
    ['a', []],
    [
      [null, 5],
      ['', '5'],
    ],
  ])('%j is the list %j', (answer, list) => {
    expect(imageList(answer)).toEqual(list)
  })

  it.each<[string, boolean]>([
    ['https://cdn.example/a.jpg', true],
    ['  http://cdn.example/a.jpg ', true],
    ['', false],
    ['   ', false],
    ['javascript:alert(1)', false],
    ['JavaScript:alert(1)', false],
    ['data:image/png;base64,AAAA', false],
    ['file:///etc/passwd', false],
    ['orvanta://app/logo.svg', false],
    ['/relative/a.jpg', false],
    ['http://', false],
  ])('%j gets a preview: %s', (address, expected) => {
    expect(previewable(address)).toBe(expected)
  })

  it('sends every address trimmed, in order', () => {
    expect(imagesBody([' https://a.example/1.jpg ', 'https://a.example/2.jpg\n'])).toEqual({
      imageUrls: ['https://a.example/1.jpg', 'https://a.example/2.jpg'],
    })
  })
})

describe('maintenance log', () => {
  it('prefills the local day as eight digits', () => {
    expect(localDayDigits(new Date(2024, 0, 31, 23, 59))).toBe('20240131')
    expect(localDayDigits(new Date(2025, 10, 3, 0, 5))).toBe('20251103')
  })

  it.each<[string, Record<string, unknown>, Record<string, string>]>([
    [
      'a full entry',
      {
        date: '2024-05-01',
        runningSeconds: 3900,
        createdBy: { firstName: 'Anna', lastName: 'Kiss' },
        comment: 'Csőcsere',
        cost: 12500,
      },
      {
        date: '2024-05-01',
        runningSeconds: '1 óra 05 perc',
        createdBy: 'Anna Kiss',
        comment: 'Csőcsere',
        cost: '12\u00a0500\u00a0Ft',
      },
    ],
    [
      'an entry with nothing filled in',
      {},
      { date: '—', runningSeconds: '—', createdBy: 'Vendég', comment: '-', cost: '0\u00a0Ft' },
    ],
    [
      'a date that is none and a zero counter',
      { date: 'tegnap', runningSeconds: 0, comment: '  ' },
      {
        date: '—',
        runningSeconds: '0 óra 0 perc',
        createdBy: 'Vendég',
        comment: '-',
        cost: '0\u00a0Ft',
      },
    ],
  ])('%s', (_name, entry, cells) => {
    expect(maintenanceCells(entry)).toEqual(cells)
  })
})
