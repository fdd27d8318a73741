// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { figureLine, stationReport } from './start-report'

describe('the start bench report of a station', () => {
  const samples = [
    { bare: 100, vue: 300, login: 400, loginJs: { files: 3, gzip: 120_000 }, screen: 2600 },
    { bare: 120, vue: 320, login: 420, loginJs: { files: 3, gzip: 120_000 }, screen: 2800 },
    { bare: 110, vue: 310, login: 410, loginJs: { files: 3, gzip: 120_000 }, screen: 2700 },
  ]

  it.each([
    ['the front desk, which waits after its login', true, '700'],
    ['the kiosk, which has no such wait', false, undefined],
  ])('gives %s the time after the required wait only then', (_name, hasLogin, after) => {
    const lines = stationReport('station', hasLogin, samples)
    const line = lines.find((l) => l.includes('after the required 2 s'))
    expect(line?.match(/\/\s*(\d+) \//)?.[1]).toBe(after)
    expect(lines.some((l) => /-\d+/.test(l))).toBe(false)
  })

  it('gives the login form against the Vue-only page of the same runs', () => {
    const line = stationReport('station', true, samples).find((l) => l.includes('login form'))!
    expect(line).toMatch(/400 \/\s+410 \/\s+420 ms\s+1\.32x Vue-only\s+\(goal 1\.30x: MISSED\)/)
  })
})

describe('a figure of a bench', () => {
  it.each([
    [{ ms: 500 }, [400, 600, 450], 'met'],
    [{ ms: 500 }, [501, 600, 450], 'MISSED'],
    [{ ratio: 2 }, [200, 210, 190], 'met'],
    [{ ratio: 1.5 }, [200, 210, 190], 'MISSED'],
  ])('judges its median against the goal %o', (goal, values, verdict) => {
    const line = figureLine('x', values, { name: 'bare', values: [100, 100, 120] }, goal)
    expect(line).toContain(`: ${verdict})`)
  })
})
