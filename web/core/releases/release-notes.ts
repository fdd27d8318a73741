// The release notes shown on the "Verziók" page: compiled into the page, newest
// first, and never changed at run time. Summaries are message keys, so a note
// follows the page's language.

export const PROJECTS = ['kiosk', 'kestrow', 'employee_app', 'kelbrandt_app', 'terminal'] as const
export type ReleaseProject = (typeof PROJECTS)[number]

export const CHANGE_TYPES = ['feature', 'bug'] as const
export type ChangeType = (typeof CHANGE_TYPES)[number]

export interface ReleaseChange {
  project: ReleaseProject
  type: ChangeType
  /** Message key of the summary text. */
  summary: string
}

export interface Release {
  version: string
  /** ISO calendar date. */
  date: string
  changes: readonly ReleaseChange[]
}

type Row = readonly [project: ReleaseProject, type: ChangeType]

/** A release whose summaries are numbered keys, from `first` on in list order. */
function numbered(version: string, date: string, first: number, rows: readonly Row[]): Release {
  return {
    version,
    date,
    changes: rows.map(([project, type], i) => ({
      project,
      type,
      summary: `auto.lib.releases.${first + i}`,
    })),
  }
}

/** A release whose summaries are keyed by topic under its own group. */
function named(
  version: string,
  date: string,
  group: string,
  rows: readonly (readonly [topic: string, project: ReleaseProject, type: ChangeType])[],
): Release {
  return {
    version,
    date,
    changes: rows.map(([topic, project, type]) => ({
      project,
      type,
      summary: `releaseNotes.${group}.${topic}`,
    })),
  }
}

const F = 'feature'
const B = 'bug'

export const RELEASES: readonly Release[] = [
  named('26.9.1', '2026-09-15', 'v2691', [
    ['replicationV2', 'kestrow', F],
    ['replicationStats', 'kestrow', F],
    ['bootstrap', 'kestrow', F],
    ['minimumMinutes', 'kestrow', F],
    ['multiplePasses', 'kestrow', B],
    ['kioskPasses', 'kiosk', B],
    ['maintenance', 'kestrow', B],
    ['machineTooltips', 'kestrow', F],
    ['languages', 'kestrow', F],
    ['cleaningMode', 'kiosk', F],
    ['kioskAvailability', 'kiosk', F],
    ['presence', 'kestrow', F],
    ['beacon', 'kestrow', F],
    ['preorders', 'kestrow', F],
    ['rentingIncome', 'kestrow', F],
    ['templateForms', 'kestrow', B],
    ['stockTaking', 'kestrow', F],
    ['offlineCard', 'kestrow', B],
  ]),
  numbered('26.7.10', '2026-07-10', 246, [
    ['kestrow', F],
    ['kestrow', B],
    ['employee_app', F],
    ['kestrow', B],
    ['employee_app', B],
    ['kestrow', F],
  ]),
  numbered('26.7.1', '2026-07-01', 252, [
    ['kiosk', F],
    ['kiosk', F],
    ['kestrow', F],
    ['kestrow', F],
    ['kiosk', B],
    ['kestrow', B],
    ['terminal', F],
    ['kestrow', F],
    ['kestrow', F],
    ['employee_app', F],
    ['kestrow', B],
    ['kiosk', F],
    ['kestrow', F],
    ['kestrow', B],
    ['kiosk', B],
    ['kestrow', F],
    ['kestrow', F],
    ['employee_app', B],
    ['kestrow', B],
    ['kiosk', F],
    ['kestrow', F],
    ['kestrow', B],
    ['kiosk', B],
    ['kestrow', F],
    ['kiosk', F],
    ['kestrow', B],
  ]),
  numbered('26.6.18', '2026-06-18', 278, [
    ['kiosk', F],
    ['kiosk', F],
    ['kiosk', B],
    ['kestrow', F],
    ['kiosk', F],
    ['kiosk', B],
    ['kiosk', F],
    ['kiosk', F],
    ['kiosk', B],
    ['kestrow', B],
    ['kiosk', F],
    ['kiosk', F],
    ['kiosk', B],
    ['kiosk', F],
    ['kiosk', B],
    ['kestrow', F],
    ['kiosk', F],
    ['kiosk', B],
    ['kiosk', F],
    ['kiosk', F],
    ['kestrow', B],
    ['kiosk', B],
    ['kiosk', F],
  ]),
  numbered('26.6.15', '2026-06-15', 301, [
    ['kiosk', B],
    ['kiosk', B],
  ]),
  numbered('26.6.13', '2026-06-13', 303, [
    ['kiosk', F],
    ['kiosk', F],
    ['kestrow', F],
    ['kiosk', B],
    ['kiosk', F],
    ['kestrow', B],
    ['kiosk', F],
    ['kiosk', B],
    ['kestrow', F],
    ['kiosk', F],
    ['kiosk', B],
    ['kestrow', B],
    ['kiosk', F],
    ['kestrow', F],
    ['kiosk', B],
    ['kestrow', B],
    ['kiosk', F],
  ]),
  numbered('26.6.7', '2026-06-07', 320, [
    ['kestrow', F],
    ['kestrow', F],
    ['kestrow', B],
    ['kestrow', F],
    ['kestrow', B],
    ['kestrow', F],
    ['kestrow', F],
    ['kestrow', B],
    ['kestrow', F],
    ['kestrow', B],
    ['kestrow', F],
    ['kestrow', B],
    ['kestrow', F],
    ['kestrow', B],
  ]),
  numbered('26.6.6', '2026-06-06', 334, [
    ['kestrow', F],
    ['kestrow', B],
    ['kiosk', B],
    ['kestrow', F],
    ['kestrow', B],
    ['kiosk', F],
    ['kestrow', F],
  ]),
  numbered('26.6.3', '2026-06-05', 341, [
    ['kestrow', F],
    ['kestrow', F],
    ['kiosk', F],
    ['kestrow', B],
    ['kestrow', F],
    ['kiosk', B],
    ['kestrow', F],
    ['kestrow', B],
    ['kiosk', F],
    ['kestrow', F],
    ['kestrow', B],
    ['kiosk', B],
    ['kestrow', F],
    ['kiosk', F],
    ['kestrow', B],
  ]),
  numbered('26.6.1', '2026-06-05', 356, [
    ['kestrow', F],
    ['kestrow', F],
    ['kiosk', F],
    ['kestrow', F],
    ['terminal', F],
    ['kestrow', B],
    ['terminal', B],
    ['kestrow', F],
  ]),
]
