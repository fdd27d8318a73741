// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  actionDescription,
  afterFailedStatus,
  confirmBody,
  connectionLabelKey,
  connectionTone,
  GATEWAY_DEVICE_FIRST_KEYS,
  needsOperator,
  recordRows,
  standByRecord,
  type FiscalDeviceStatus,
  type FiscalJournalEntry,
  type StatusView,
} from './fiscal-device-status'

const K = 'cashierSession.fiscalDeviceStatus'
const assigned: FiscalDeviceStatus = {
  ...standByRecord('cs-1'),
  connected: true,
  fiscalDevice: { name: 'Pénztárgép 2', serialNumber: 'MOCKBLIND4B1D' },
}
const entry = (over: FiscalJournalEntry): FiscalJournalEntry => ({
  ts: '2026-03-02T10:00:00+01:00',
  kind: 'job.state',
  job_id: 'a'.repeat(32),
  ref: 'r-1',
  device_id: 'sim',
  op: 'receipt',
  ...over,
})

describe('the operator-action rule', () => {
  it.each<[string, FiscalJournalEntry, FiscalDeviceStatus | null, boolean]>([
    ['awaiting the operator', entry({ data: { state: 'AWAITING_OPERATOR' } }), assigned, true],
    [
      'done, even with an operator action',
      entry({ data: { state: 'DONE', operator_action: 'nyomtatás' } }),
      assigned,
      false,
    ],
    ['an empty data object', entry({ data: {} }), assigned, false],
    ['sent on a one-way channel', entry({ data: { state: 'SENT_UNCONFIRMED' } }), assigned, true],
    [
      'found half-done after a restart',
      entry({ data: { state: 'UNKNOWN', reason: 'recovery_scan' } }),
      assigned,
      true,
    ],
    ['queued', entry({ data: { state: 'QUEUED' } }), assigned, false],
    [
      'a waiting word in job_state',
      entry({ data: { job_state: 'Pending_Operator' } }),
      assigned,
      true,
    ],
    ['a waiting word on the entry', entry({ state: 'needs_action' }), assigned, true],
    ['an action on the entry only', entry({ operatorAction: { type: 'PAPER' } }), assigned, true],
    [
      'the first non-empty state decides',
      entry({ data: { state: '', job_state: 'cancelled', operator_action: 'x' } }),
      assigned,
      false,
    ],
    ['a null action is none', entry({ data: { operator_action: null } }), assigned, false],
    ['no job id', entry({ job_id: '', data: { state: 'AWAITING_OPERATOR' } }), assigned, false],
    [
      'no register assigned',
      entry({ data: { state: 'AWAITING_OPERATOR' } }),
      standByRecord('cs-1'),
      false,
    ],
    ['no record', entry({ data: { state: 'AWAITING_OPERATOR' } }), null, false],
  ])('%s', (_name, e, record, box) => {
    expect(needsOperator(e, record)).toBe(box)
  })

  it.each<[unknown, string | null]>([
    ['Cseréld a papírt', 'Cseréld a papírt'],
    [{ message_hu: 'magyar', message: 'm', type: 't' }, 'magyar'],
    [{ message: 'm', description: 'd' }, 'm'],
    [{ description: 'd', type: 't' }, 'd'],
    [{ type: 'PAPER_OUT' }, 'PAPER_OUT'],
    [{ action: 'CONFIRM_PRINTED' }, null],
    [undefined, null],
  ])('describes the action %j as %j', (action, text) => {
    expect(actionDescription(entry({ data: { operator_action: action } }))).toBe(text)
  })
})

describe('the connection', () => {
  it.each<[string, StatusView, string, string]>([
    [
      'loading keeps the colour',
      { record: assigned, loading: true, unreachable: false },
      'loading',
      'emerald',
    ],
    ['connected', { record: assigned, loading: false, unreachable: false }, 'connected', 'emerald'],
    [
      'assigned but not connected',
      { record: { ...assigned, connected: false }, loading: false, unreachable: false },
      'disconnected',
      'rose',
    ],
    [
      'connected without a register',
      { record: { ...standByRecord('cs-1'), connected: true }, loading: false, unreachable: false },
      'notAssigned',
      'amber',
    ],
    ['no record', { record: null, loading: false, unreachable: false }, 'notAssigned', 'amber'],
    [
      'an outage is never "not assigned"',
      { record: standByRecord('cs-1'), loading: false, unreachable: true },
      'disconnected',
      'rose',
    ],
  ])('%s', (_name, view, label, tone) => {
    expect(connectionLabelKey(view)).toBe(`${K}.${label}`)
    expect(connectionTone(view)).toBe(tone)
  })

  it('a failed status call keeps the last record of the same session, disconnected', () => {
    expect(afterFailedStatus(assigned, 'cs-1')).toEqual({ ...assigned, connected: false })
    expect(afterFailedStatus(assigned, 'cs-2')).toEqual(standByRecord('cs-2'))
    expect(afterFailedStatus(null, 'cs-1')).toEqual(standByRecord('cs-1'))
  })
})

describe('listing a gateway record', () => {
  it('puts day_state and capabilities first, as compact JSON, and reads only top-level flags', () => {
    const device = {
      id: 'sim-1',
      brand: 'sim',
      model: '',
      capabilities: { can_sell: true, confirm_mode: 'blind' },
      limits: null,
      stable: false,
      day_state: { state: 'open', last_z_no: null },
    }
    expect(recordRows(device, GATEWAY_DEVICE_FIRST_KEYS)).toEqual([
      ['day_state', { kind: 'text', text: '{"state":"open","last_z_no":null}' }],
      ['capabilities', { kind: 'text', text: '{"can_sell":true,"confirm_mode":"blind"}' }],
      ['id', { kind: 'text', text: 'sim-1' }],
      ['brand', { kind: 'text', text: 'sim' }],
      ['model', { kind: 'text', text: '-' }],
      ['limits', { kind: 'text', text: '-' }],
      ['stable', { kind: 'flag', value: false }],
    ])
  })

  it('lists a health record in its own order, and nothing for what is not a record', () => {
    expect(
      recordRows({ status: 'degraded', version: 7, devices: {} }).map(([k, v]) => [k, v]),
    ).toEqual([
      ['status', { kind: 'text', text: 'degraded' }],
      ['version', { kind: 'text', text: '7' }],
      ['devices', { kind: 'text', text: '{}' }],
    ])
    for (const none of [null, undefined, 'ok', [1, 2]]) expect(recordRows(none)).toEqual([])
  })
})

describe('the confirmation body', () => {
  it.each<[string, 'done' | 'failed', string | undefined, object]>([
    ['a note is trimmed', 'failed', ' papír ', { outcome: 'failed', note: 'papír' }],
    ['a blank note is left out', 'done', '   ', { outcome: 'done' }],
    ['no note', 'done', undefined, { outcome: 'done' }],
  ])('%s', (_name, outcome, note, body) => {
    expect(confirmBody(outcome, note)).toEqual(body)
  })
})
