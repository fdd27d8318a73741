// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { RELEASES } from './release-notes'
import { projectsInOrder } from './release-logic'

// version, date, number of changes, changes per project in order of first occurrence, first key
const EXPECTED = [
  ['26.9.1', '2026-09-15', 18, { kestrow: 15, kiosk: 3 }],
  ['26.7.10', '2026-07-10', 6, { kestrow: 4, employee_app: 2 }, 246],
  ['26.7.1', '2026-07-01', 26, { kiosk: 8, kestrow: 15, terminal: 1, employee_app: 2 }, 252],
  ['26.6.18', '2026-06-18', 23, { kiosk: 19, kestrow: 4 }, 278],
  ['26.6.15', '2026-06-15', 2, { kiosk: 2 }, 301],
  ['26.6.13', '2026-06-13', 17, { kiosk: 11, kestrow: 6 }, 303],
  ['26.6.7', '2026-06-07', 14, { kestrow: 14 }, 320],
  ['26.6.6', '2026-06-06', 7, { kestrow: 5, kiosk: 2 }, 334],
  ['26.6.3', '2026-06-05', 15, { kestrow: 10, kiosk: 5 }, 341],
  ['26.6.1', '2026-06-05', 8, { kestrow: 5, kiosk: 1, terminal: 2 }, 356],
] as const

describe('release list', () => {
  it('holds 136 changes in 10 releases, newest first', () => {
    expect(RELEASES.map((r) => r.version)).toEqual(EXPECTED.map((e) => e[0]))
    expect(RELEASES.reduce((n, r) => n + r.changes.length, 0)).toBe(136)
  })

  it.each(EXPECTED)('%s of %s: %i changes', (version, date, count, projects, first?: number) => {
    const release = RELEASES.find((r) => r.version === version)!
    expect(release.date).toBe(date)
    expect(release.changes).toHaveLength(count)
    const perProject = Object.fromEntries(
      projectsInOrder(release.changes).map((p) => [
        p,
        release.changes.filter((c) => c.project === p).length,
      ]),
    )
    // toEqual ignores key order, so the order of first occurrence is compared apart.
    expect(perProject).toEqual(projects)
    expect(Object.keys(perProject)).toEqual(Object.keys(projects))
    if (first !== undefined) {
      expect(release.changes.map((c) => c.summary)).toEqual(
        Array.from({ length: count }, (_, i) => `auto.lib.releases.${first + i}`),
      )
    }
  })

  it('keeps the topics, projects and types of 26.9.1 in order', () => {
    expect(RELEASES[0]!.changes.map((c) => [c.summary, c.project, c.type])).toEqual(
      [
        ['replicationV2', 'kestrow', 'feature'],
        ['replicationStats', 'kestrow', 'feature'],
        ['bootstrap', 'kestrow', 'feature'],
        ['minimumMinutes', 'kestrow', 'feature'],
        ['multiplePasses', 'kestrow', 'bug'],
        ['kioskPasses', 'kiosk', 'bug'],
        ['maintenance', 'kestrow', 'bug'],
        ['machineTooltips', 'kestrow', 'feature'],
        ['languages', 'kestrow', 'feature'],
        ['cleaningMode', 'kiosk', 'feature'],
        ['kioskAvailability', 'kiosk', 'feature'],
        ['presence', 'kestrow', 'feature'],
        ['beacon', 'kestrow', 'feature'],
        ['preorders', 'kestrow', 'feature'],
        ['rentingIncome', 'kestrow', 'feature'],
        ['templateForms', 'kestrow', 'bug'],
        ['stockTaking', 'kestrow', 'feature'],
        ['offlineCard', 'kestrow', 'bug'],
      ].map(([topic, project, type]) => [`releaseNotes.v2691.${topic}`, project, type]),
    )
  })

  it('gives every change a known type and a summary key used once', () => {
    const keys = RELEASES.flatMap((r) => r.changes.map((c) => c.summary))
    expect(new Set(keys).size).toBe(keys.length)
    for (const r of RELEASES)
      for (const c of r.changes) expect(['feature', 'bug']).toContain(c.type)
  })
})
