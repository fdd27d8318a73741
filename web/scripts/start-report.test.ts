// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { stationReport } from './start-report'

describe('the start bench report of a station', () => {
  const samples = [
    { bare: 100, login: 400, loginJs: { files: 3, gzip: 120_000 }, screen: 2600 },
    { bare: 120, login: 420, loginJs: { files: 3, gzip: 120_000 }, screen: 2800 },
    { bare: 110, login: 410, loginJs: { files: 3, gzip: 120_000 }, screen: 2700 },
  ]

  it.each([
    ['the front desk, which waits after its login', true, '700'],
    ['the kiosk, which has no such wait', false, undefined],
  ])('gives %s the time after the required wait only then', (_name, hasLogin, after) => {
    const lines = stationReport('station', hasLogin, samples)
    expect(lines.find((l) => l.includes('after the required 2 s'))?.match(/(\d+) ms/)?.[1]).toBe(
      after,
    )
    expect(lines.some((l) => /-\d+ ms/.test(l))).toBe(false)
  })
})
