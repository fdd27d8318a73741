// What the fiscal device panel reads of the back end's fiscal records, and the
// pure rules it applies to them: the connection label and colour, which journal
// entries ask the cashier to act, and how a gateway record is listed.
import { messageKey } from '@/core/i18n'
import type { Id } from '@/services/models'

/** The back end's record of the cash register assigned to a cashier session. */
export interface FiscalDevice {
  id?: Id
  name?: string | null
  serialNumber?: string | null
  model?: string | null
  manufacturer?: string | null
  [field: string]: unknown
}

/** The gateway's records as the back end hands them over, keys as the gateway wrote them. */
export type GatewayRecord = Record<string, unknown>

export interface FiscalDeviceStatus {
  cashierSessionId: Id | null
  connected: boolean
  fiscalDevice: FiscalDevice | null
  gatewayDevice: GatewayRecord | null
  gatewayHealth: GatewayRecord | null
}

/** One line of the gateway's journal, with the extra keys some back ends put on it. */
export interface FiscalJournalEntry {
  ts?: string | null
  kind?: string | null
  job_id?: string | null
  ref?: string | null
  device_id?: string | null
  op?: string | null
  data?: unknown
  state?: unknown
  operator_action?: unknown
  operatorAction?: unknown
  [field: string]: unknown
}

export type JobAction = 'done' | 'failed' | 'cancel'
export type ConnectionTone = 'emerald' | 'rose' | 'amber'

/** What the panel shows before it knows anything, and for a session without a record. */
export function standByRecord(cashierSessionId: Id | null): FiscalDeviceStatus {
  return {
    cashierSessionId,
    connected: false,
    fiscalDevice: null,
    gatewayDevice: null,
    gatewayHealth: null,
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function isBlank(value: unknown): boolean {
  return value === undefined || value === null || value === ''
}

function text(value: unknown): string {
  return isBlank(value) ? '' : String(value)
}

/**
 * A failed status call leaves the register's state unknown, which is not the
 * same as no register: `unreachable` says the last call failed, so the panel
 * reads "not connected" instead of "not assigned".
 */
export interface StatusView {
  record: FiscalDeviceStatus | null
  loading: boolean
  unreachable: boolean
}

export function connectionTone(view: StatusView): ConnectionTone {
  if (view.unreachable) return 'rose'
  if (!view.record?.fiscalDevice) return 'amber'
  return view.record.connected === true ? 'emerald' : 'rose'
}

const LABELS = {
  loading: messageKey('cashierSession.fiscalDeviceStatus.loading'),
  connected: messageKey('cashierSession.fiscalDeviceStatus.connected'),
  disconnected: messageKey('cashierSession.fiscalDeviceStatus.disconnected'),
  notAssigned: messageKey('cashierSession.fiscalDeviceStatus.notAssigned'),
}

export function connectionLabelKey(view: StatusView): string {
  if (view.loading) return LABELS.loading
  if (view.unreachable) return LABELS.disconnected
  if (!view.record?.fiscalDevice) return LABELS.notAssigned
  return view.record.connected === true ? LABELS.connected : LABELS.disconnected
}

/**
 * The record to show after a failed status call: the last one of the same
 * session with `connected` false, or the stand-by record when there is none.
 */
export function afterFailedStatus(
  last: FiscalDeviceStatus | null,
  cashierSessionId: Id,
): FiscalDeviceStatus {
  if (last && text(last.cashierSessionId) === text(cashierSessionId))
    return { ...last, connected: false }
  return standByRecord(cashierSessionId)
}

const FINISHED_STATES = new Set(['done', 'failed', 'cancelled', 'canceled', 'completed', 'success'])

// Besides the words for a job stalled on the register, a job sent on a one-way
// channel (SENT_UNCONFIRMED) and one found half-done after a restart (UNKNOWN)
// wait for the cashier too: the register may have printed, so only the cashier
// can settle them without printing twice.
const WAITING_STATES = new Set([
  'operator_action_required',
  'manual_action_required',
  'awaiting_operator',
  'requires_operator',
  'pending_operator',
  'waiting_operator',
  'needs_action',
  'sent_unconfirmed',
  'unknown',
])

function firstPresent(values: unknown[]): unknown {
  return values.find((v) => !isBlank(v))
}

function stateWord(entry: FiscalJournalEntry): string {
  const data = isRecord(entry.data) ? entry.data : {}
  return text(firstPresent([data.state, data.job_state, entry.state])).toLowerCase()
}

/** The operator action an entry carries, on its `data` or on itself; undefined when none. */
export function operatorActionOf(entry: FiscalJournalEntry): unknown {
  const data = isRecord(entry.data) ? entry.data : {}
  return firstPresent([
    data.operator_action,
    data.operatorAction,
    entry.operator_action,
    entry.operatorAction,
  ])
}

/** Whether the entry gets the box with the cashier's actions. Each entry is judged by itself. */
export function needsOperator(
  entry: FiscalJournalEntry,
  record: FiscalDeviceStatus | null,
): boolean {
  if (!record?.fiscalDevice || text(entry.job_id) === '') return false
  const state = stateWord(entry)
  if (FINISHED_STATES.has(state)) return false
  if (operatorActionOf(entry) !== undefined) return true
  return WAITING_STATES.has(state)
}

/** The text under the box's title; null when the entry gives none (the caller's default). */
export function actionDescription(entry: FiscalJournalEntry): string | null {
  const action = operatorActionOf(entry)
  if (typeof action === 'string') return action
  if (isRecord(action)) {
    const found = firstPresent([action.message_hu, action.message, action.description, action.type])
    if (found !== undefined) return String(found)
  }
  return null
}

/** The confirmation's body: the note trimmed, and left out when nothing is left of it. */
export function confirmBody(
  outcome: 'done' | 'failed',
  note: string | undefined,
): { outcome: 'done' | 'failed'; note?: string } {
  const trimmed = (note ?? '').trim()
  return trimmed === '' ? { outcome } : { outcome, note: trimmed }
}

/** The entry's `data` as indented JSON, or null when it has none. */
export function journalDataText(entry: FiscalJournalEntry): string | null {
  if (entry.data === undefined || entry.data === null) return null
  return JSON.stringify(entry.data, null, 2)
}

export type RecordValue = { kind: 'text'; text: string } | { kind: 'flag'; value: boolean }

/**
 * The key and value rows of a gateway record: `first` keys lead (each only when
 * present), then the rest in the record's order. Objects and lists are one line
 * of compact JSON; only top-level booleans are flags.
 */
export function recordRows(record: unknown, first: string[] = []): Array<[string, RecordValue]> {
  if (!isRecord(record)) return []
  const keys = [
    ...first.filter((k) => k in record),
    ...Object.keys(record).filter((k) => !first.includes(k)),
  ]
  return keys.map((key): [string, RecordValue] => {
    const value = record[key]
    if (typeof value === 'boolean') return [key, { kind: 'flag', value }]
    if (isBlank(value)) return [key, { kind: 'text', text: '-' }]
    if (typeof value === 'object') return [key, { kind: 'text', text: JSON.stringify(value) }]
    return [key, { kind: 'text', text: String(value) }]
  })
}

export const GATEWAY_DEVICE_FIRST_KEYS = ['day_state', 'capabilities']

/** A value of the fact tiles and journal cards: "-" when empty. */
export function orDash(...values: unknown[]): string {
  const found = firstPresent(values)
  return found === undefined ? '-' : String(found)
}

/** The gateway device's day state word ("open", "closed", "unknown"), else "-". */
export function dayStateText(device: GatewayRecord | null | undefined): string {
  const day = device?.day_state
  return orDash(isRecord(day) ? day.state : undefined)
}

export function jobIdOf(entry: FiscalJournalEntry): string {
  return text(entry.job_id)
}
