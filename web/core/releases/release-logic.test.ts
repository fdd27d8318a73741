// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { createCatalogues } from '@/core/i18n'
import { RELEASES, type Release } from './release-notes'
import {
  copySummary,
  currentVersion,
  initiallyOpen,
  isCurrentRelease,
  projectsInOrder,
  reportedVersion,
  versionWithoutNotes,
} from './release-logic'

const NEWEST = RELEASES[0]!.version

describe('running version', () => {
  it.each([
    ['26.9.9', '26.9.9'],
    [' 26.6.18\n', '26.6.18'],
    ['', null],
    ['  ', null],
    [null, null],
    [undefined, null],
    [26.9, null],
    [{ version: '26.9.9' }, null],
  ])('the program answering %j reports %j', (answer, version) => {
    expect(reportedVersion(answer)).toBe(version)
  })

  it.each([
    [true, '26.9.9', '26.9.9'],
    [true, null, NEWEST], // the query failed
    [false, '26.9.9', NEWEST], // a browser never asks
    [false, null, NEWEST],
  ])('desktop %s, reported %j: %s', (desktop, reported, version) => {
    expect(currentVersion(RELEASES, desktop, reported)).toBe(version)
  })

  it('is empty without releases and without an answer', () => {
    expect(currentVersion([], true, null)).toBe('')
  })
})

describe('current, open and missing notes', () => {
  const currentOnes = (current: string, desktop: boolean) =>
    RELEASES.filter((_, i) => isCurrentRelease(RELEASES, i, current, desktop)).map((r) => r.version)

  it.each([
    ['browser', false, NEWEST, [NEWEST], null],
    ['a version newer than every note', true, '26.9.9', [], '26.9.9'],
    ['an older version with notes', true, '26.6.18', ['26.6.18'], null],
    ['the newest version', true, NEWEST, [NEWEST], null],
    ['a failed query (newest assumed)', true, currentVersion(RELEASES, true, null), [NEWEST], null],
  ])('%s', (_name, desktop, current, expected, missing) => {
    expect(currentOnes(current, desktop)).toEqual(expected)
    expect([...initiallyOpen(RELEASES, current, desktop)]).toEqual(expected)
    expect(versionWithoutNotes(RELEASES, current, desktop)).toBe(missing)
  })

  it('opens only the first current release when two share a version', () => {
    const twice: Release[] = [RELEASES[1]!, { ...RELEASES[1]!, date: '2026-07-11' }]
    expect([...initiallyOpen(twice, '26.7.10', true)]).toEqual(['26.7.10'])
    expect(twice.map((_, i) => isCurrentRelease(twice, i, '26.7.10', true))).toEqual([true, true])
  })

  it('never asks for missing notes in a browser or before a version is known', () => {
    expect(versionWithoutNotes(RELEASES, '99.0.0', false)).toBeNull()
    expect(versionWithoutNotes(RELEASES, '', true)).toBeNull()
  })
})

describe('copy summary', () => {
  const keys = (key: string, params?: Record<string, unknown>) =>
    params ? `${key}${JSON.stringify(params)}` : key
  const release = (version: string) => RELEASES.find((r) => r.version === version)!

  it('orders projects by first occurrence', () => {
    expect(projectsInOrder(release('26.7.1').changes)).toEqual([
      'kiosk',
      'kestrow',
      'terminal',
      'employee_app',
    ])
  })

  it('groups interleaved changes per project, blocks apart by one empty line', () => {
    expect(copySummary(release('26.7.10'), keys).split('\n')).toEqual([
      'offlineViews.summaryTitle{"version":"26.7.10"}',
      '',
      'auto.views.backoffice.releasesview.987',
      '',
      'offlineViews.projects.kestrow',
      '• auto.lib.releases.246',
      '• auto.lib.releases.247',
      '• auto.lib.releases.249',
      '• auto.lib.releases.251',
      '',
      'offlineViews.projects.employee_app',
      '• auto.lib.releases.248',
      '• auto.lib.releases.250',
    ])
  })

  it('copies a single block for a one-project release, in Hungarian', () => {
    const { t } = createCatalogues().global
    expect(copySummary(release('26.6.15'), (k, p) => (p ? t(k, p) : t(k)))).toBe(
      [
        'Orvanta v26.6.15 – frissítési összefoglaló',
        '',
        'Az új verzió az alábbi változásokat tartalmazza:',
        '',
        'Kiosk',
        '• A kioszk újraindítás után is a beállított stúdióval indul.',
        '• A kioszk fizetési képernyője sikeres fizetés után bezárul.',
      ].join('\n'),
    )
  })
})
