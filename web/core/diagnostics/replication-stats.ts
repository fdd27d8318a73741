// The replication service's counters, read with a plain request (not through the
// back-end client, so diagnosis traffic stays out of the request log).
export type Counter = number | string | null | undefined

export interface SchemaStats {
  schema: string
  local: {
    cursor: Counter
    created?: Counter
    periodCreated?: Counter
    changes?: Counter
    periodChanges?: Counter
    uploaded?: Counter
    periodUploaded?: Counter
    pending?: Counter
    lastChangeAt?: string | null
  } | null
  cloud: { processed?: Counter; periodProcessed?: Counter; pending?: Counter } | null
}

export interface ReplicationStats {
  generatedAt?: string
  since?: string
  schemas: SchemaStats[]
}

export const REPLICATION_PERIODS = [1, 24, 168] as const
export const REPLICATION_TIMEOUT_MS = 60_000

const grouping = new Intl.NumberFormat('hu-HU', { maximumFractionDigits: 0 })

/** A whole-number counter in Hungarian digit grouping; digit texts stay exact beyond 2^53. */
export function formatCounter(value: Counter): string {
  if (value === null || value === undefined || value === '') return '—'
  if (typeof value === 'number') return Number.isFinite(value) ? grouping.format(value) : '—'
  const text = String(value).trim()
  if (/^-?\d+$/.test(text)) return grouping.format(BigInt(text))
  return text
}

export function formatDateTime(value: unknown): string {
  if (value === null || value === undefined || value === '') return '—'
  const d = new Date(String(value))
  return Number.isNaN(d.getTime()) ? String(value) : d.toLocaleString('hu-HU')
}

export async function fetchReplicationStats(
  endpoint: string,
  hours: number,
  signal: AbortSignal,
): Promise<ReplicationStats> {
  const url = new URL(endpoint)
  url.searchParams.set('hours', String(hours))
  const response = await fetch(url.toString(), { signal, credentials: 'omit' })
  if (!response.ok) throw new Error(`status ${response.status}`)
  const body = (await response.json()) as unknown
  if (
    typeof body !== 'object' ||
    body === null ||
    !Array.isArray((body as ReplicationStats).schemas)
  )
    throw new Error('not a statistics answer')
  const answer = body as ReplicationStats
  // A broken entry of the list must not take the other schemas' boxes with it.
  const schemas = (answer.schemas as unknown[]).filter(
    (s): s is SchemaStats => typeof s === 'object' && s !== null && !Array.isArray(s),
  )
  return { ...answer, schemas }
}
