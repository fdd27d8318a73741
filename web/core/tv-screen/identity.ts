import { useAppState } from '@/core/stores/app-state'

export interface TvIdentity {
  companyId: string
  studioId: string
}

const text = (value: unknown) => (value === null || value === undefined ? '' : String(value))
let atStart: TvIdentity | null = null

function fromStore(): TvIdentity {
  const app = useAppState()
  return { companyId: text(app.company?.id), studioId: text(app.studio.id) }
}

/**
 * Notes the company and studio the station was set up for as the page finds them when it
 * starts. The TV screen's code arrives later, and by then the route guard may have put the
 * company-wide view into the store of a window that has no studio stored.
 */
export function noteTvIdentity(): void {
  atStart ??= fromStore()
}

/** The company and studio the TV screen shows: those noted at start, else the store's. */
export function tvIdentity(): TvIdentity {
  return atStart ?? fromStore()
}
