// Which release the station runs, which cards start open, and the text staff
// paste into an update announcement.
import type { Release, ReleaseChange, ReleaseProject } from './release-notes'

export type Translate = (key: string, params?: Record<string, unknown>) => string

/** How long the copy button keeps saying "Kimásolva". */
export const COPIED_RESET_MS = 2500

/** The version the desktop program reported, or null when the query failed or gave no text. */
export function reportedVersion(answer: unknown): string | null {
  if (typeof answer !== 'string') return null
  const version = answer.trim()
  return version === '' ? null : version
}

/**
 * The running version: inside the desktop program what the program reported;
 * when that is unknown, and always in a browser, the newest release's version.
 */
export function currentVersion(
  releases: readonly Release[],
  desktop: boolean,
  reported: string | null,
): string {
  if (desktop && reported !== null) return reported
  return releases[0]?.version ?? ''
}

/** In a browser the newest release counts as the running one. */
export function isCurrentRelease(
  releases: readonly Release[],
  index: number,
  current: string,
  desktop: boolean,
): boolean {
  if (!desktop) return index === 0
  return releases[index]?.version === current
}

/** The versions open at start: the first current release, or none. */
export function initiallyOpen(
  releases: readonly Release[],
  current: string,
  desktop: boolean,
): Set<string> {
  const index = releases.findIndex((_, i) => isCurrentRelease(releases, i, current, desktop))
  return new Set(index < 0 ? [] : [releases[index]!.version])
}

/** The installed version when the desktop program runs one that has no notes yet, else null. */
export function versionWithoutNotes(
  releases: readonly Release[],
  current: string,
  desktop: boolean,
): string | null {
  if (!desktop || current === '') return null
  return releases.some((r) => r.version === current) ? null : current
}

/** Projects in the order they first occur among the changes. */
export function projectsInOrder(changes: readonly ReleaseChange[]): ReleaseProject[] {
  const seen: ReleaseProject[] = []
  for (const change of changes) if (!seen.includes(change.project)) seen.push(change.project)
  return seen
}

export const projectLabelKey = (project: ReleaseProject) => `offlineViews.projects.${project}`

/** The update summary: a title, the intro line, then one block per project. */
export function copySummary(release: Release, t: Translate): string {
  const blocks = projectsInOrder(release.changes).map((project) =>
    [
      t(projectLabelKey(project)),
      ...release.changes
        .filter((change) => change.project === project)
        .map((change) => `• ${t(change.summary)}`),
    ].join('\n'),
  )
  return [
    t('offlineViews.summaryTitle', { version: release.version }),
    '',
    t('auto.views.backoffice.releasesview.987'),
    '',
    blocks.join('\n\n'),
  ].join('\n')
}
