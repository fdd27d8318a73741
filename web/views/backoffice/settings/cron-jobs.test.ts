// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { durationText, healthOf, isAlarming, studioFigure, type CronJobStatus } from './cron-jobs'

describe('cron job figures', () => {
  it.each([
    [undefined, '-'],
    [0, '0 ms'],
    [999, '999 ms'],
    [1000, '1.0 s'],
    [1234, '1.2 s'],
  ])('a duration of %s ms reads %s', (ms, text) => {
    expect(durationText(ms)).toBe(text)
  })

  it.each<[string, Partial<CronJobStatus>, string]>([
    ['its own count', { studioCount: 4, lastRun: { studioCount: 2 } }, '4'],
    ['the last run’s when its own is 0', { studioCount: 0, lastRun: { studioCount: 2 } }, '2'],
    ['"-" with a 0 and no last run', { studioCount: 0 }, '-'],
  ])('the studio figure is %s', (_name, job, text) => {
    expect(studioFigure({ jobName: 'x', ...job })).toBe(text)
  })

  it('reads a missing or unknown health as unknown, and an exception as alarming', () => {
    expect(healthOf({ jobName: 'x' })).toBe('unknown')
    expect(healthOf({ jobName: 'x', health: 'odd' })).toBe('unknown')
    expect(isAlarming({ jobName: 'x', health: 'healthy', hadException: true })).toBe(true)
    expect(isAlarming({ jobName: 'x', health: 'warning' })).toBe(false)
  })
})
