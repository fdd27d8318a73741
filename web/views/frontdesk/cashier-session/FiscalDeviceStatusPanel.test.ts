import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { useToast } from '@/core/components'
import { resetToasts } from '@/core/components/use-toast'
import { stubFetch, type RecordedFetch, type StubAnswer } from '@/services/testing/fetch-stub'
import { FiscalDeviceStatusPanel } from '.'
import type { FiscalDeviceStatus, FiscalJournalEntry } from './fiscal-device-status'

const JOB = 'b'.repeat(32)
const STATUS = '/cashier-sessions/cs-1/fiscal-device-status'
const JOURNAL = '/cashier-sessions/cs-1/fiscal-device-journal'
const CONFIRM = `/cashier-sessions/cs-1/fiscal-jobs/${JOB}/confirm`
const CANCEL = `/cashier-sessions/cs-1/fiscal-jobs/${JOB}/cancel`

const status: FiscalDeviceStatus = {
  cashierSessionId: 'cs-1',
  connected: true,
  fiscalDevice: {
    name: 'Pénztárgép 2',
    serialNumber: 'MOCKBLIND4B1D',
    model: 'SIM',
    manufacturer: 'Orvanta',
  },
  gatewayDevice: {
    id: 'sim-2',
    brand: 'sim',
    model: '',
    capabilities: { can_sell: true, prints_ref: false },
    stable_identity: true,
    day_state: { state: 'open' },
  },
  gatewayHealth: { status: 'degraded', version: 'dev', devices: { 'sim-2': 'online' } },
}
const waiting: FiscalJournalEntry = {
  ts: '2026-03-02T10:00:00+01:00',
  kind: 'job.state',
  job_id: JOB,
  ref: 'r-1',
  device_id: 'sim-2',
  op: 'receipt',
  data: { state: 'SENT_UNCONFIRMED', result: null, error: null },
}

let mounted: VueWrapper[] = []
beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  app.setMockJwt('t')
  resetToasts()
})
afterEach(() => {
  for (const w of mounted) w.unmount()
  mounted = []
  document.body.innerHTML = ''
})

function panel(cashierSessionId: string | null = 'cs-1') {
  const wrapper = mount(FiscalDeviceStatusPanel, {
    props: { cashierSessionId },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  mounted.push(wrapper)
  return wrapper
}

const all = (id: string) => [...document.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)]
const one = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)
const textOf = (id: string) => one(id)?.textContent?.trim()
const factText = (id: string) =>
  one(`fiscal-fact-${id}`)?.querySelector('[data-testid="fiscal-fact-value"]')?.textContent?.trim()
const toast = () => useToast().toasts.value[0]
const lines = (calls: RecordedFetch[]) => calls.map((c) => `${c.method} ${c.path}`)

/** Answers by "METHOD /path", each from a list used in turn (the last one repeats). */
function backEnd(routes: Record<string, StubAnswer | StubAnswer[]>) {
  const used: Record<string, number> = {}
  return stubFetch((call) => {
    const key = `${call.method} ${call.path}`
    const answers = routes[key]
    if (answers === undefined) return { status: 404, body: { message: 'nincs' } }
    if (!Array.isArray(answers)) return answers
    const i = Math.min(used[key] ?? 0, answers.length - 1)
    used[key] = i + 1
    return answers[i]!
  })
}

async function openDialog() {
  one('fiscal-device-tile')!.click()
  await flushPromises()
}

async function showStatusTab() {
  one('fiscal-tab-status')!.dispatchEvent(new MouseEvent('mousedown', { button: 0, bubbles: true }))
  await flushPromises()
}

async function typeNote(text: string) {
  const note = one('fiscal-job-note') as HTMLTextAreaElement
  note.value = text
  note.dispatchEvent(new Event('input'))
  await flushPromises()
}

describe('without a session', () => {
  it('asks nothing and reads "not assigned" in amber, with nothing to act on', async () => {
    const f = backEnd({})
    panel('')
    await flushPromises()
    expect(f.calls).toEqual([])
    expect(textOf('fiscal-device-name')).toBe('Nincs pénztárgép hozzárendelve')
    expect(textOf('fiscal-device-serial')).toBe('-')
    expect(textOf('fiscal-device-connection')).toBe('Nincs hozzárendelve')
    expect(one('fiscal-device-tile')!.dataset.tone).toBe('amber')
    await openDialog()
    expect(textOf('fiscal-journal-empty')).toBe('Nincs megjeleníthető fiscal journal bejegyzés.')
    await showStatusTab()
    expect(textOf('fiscal-gateway-health')).toContain('Nincs gateway health adat.')
    expect(textOf('fiscal-gateway-device')).toContain('Nincs gateway device adat.')
    expect(f.calls).toEqual([])
  })
})

describe('the dialog', () => {
  it('shows the facts and the journal cards, with a box only where the cashier must act', async () => {
    backEnd({
      [`GET ${STATUS}`]: {
        body: { ...status, gatewayDevice: { ...status.gatewayDevice, brand: '' } },
      },
      [`GET ${JOURNAL}`]: {
        body: [
          { ...waiting, data: { state: 'AWAITING_OPERATOR' } },
          { ...waiting, data: { state: 'DONE', operator_action: 'x' } },
          { ...waiting, kind: 'job.created', data: {} },
          { kind: 'confirm' },
        ],
      },
    })
    panel()
    await flushPromises()
    expect(textOf('fiscal-device-connection')).toBe('Kapcsolódva')
    expect(one('fiscal-device-tile')!.dataset.tone).toBe('emerald')
    await openDialog()
    expect(
      ['device', 'serialNumber', 'connection', 'brand', 'model', 'manufacturer', 'dayState'].map(
        factText,
      ),
    ).toEqual(['Pénztárgép 2', 'MOCKBLIND4B1D', 'Kapcsolódva', '-', 'SIM', 'Orvanta', 'open'])

    const cards = all('fiscal-journal-entry')
    expect(cards.map((c) => c.querySelector('[data-testid="fiscal-job-action"]') !== null)).toEqual(
      [true, false, false, false],
    )
    expect(cards[2]!.querySelector('[data-testid="fiscal-entry-data"]')!.textContent).toBe('{}')
    expect(cards[3]!.querySelector('[data-testid="fiscal-entry-op"]')!.textContent!.trim()).toBe(
      '-',
    )
    expect(cards[3]!.querySelector('[data-testid="fiscal-entry-time"]')!.textContent!.trim()).toBe(
      '-',
    )
    expect(cards[3]!.querySelector('[data-testid="fiscal-entry-data"]')).toBeNull()
    expect(textOf('fiscal-job-action-text')).toBe('A fiscal job kézi beavatkozást vár.')
  })

  it('lists day_state and capabilities first as compact JSON, and top-level flags as words', async () => {
    backEnd({ [`GET ${STATUS}`]: { body: status }, [`GET ${JOURNAL}`]: { body: [] } })
    panel()
    await flushPromises()
    await openDialog()
    await showStatusTab()
    const rows = (id: string) =>
      [...one(id)!.querySelectorAll('[data-testid="fiscal-record-row"]')].map((r) =>
        [...r.children].map((c) => c.textContent!.trim()),
      )
    expect(rows('fiscal-gateway-device')).toEqual([
      ['day_state', '{"state":"open"}'],
      ['capabilities', '{"can_sell":true,"prints_ref":false}'],
      ['id', 'sim-2'],
      ['brand', 'sim'],
      ['model', '-'],
      ['stable_identity', 'igen'],
    ])
    expect(rows('fiscal-gateway-health')[0]).toEqual(['status', 'degraded'])
    // The badge follows the connection, not the gateway's own status word.
    expect(textOf('fiscal-gateway-health')).toContain('Kapcsolódva')
  })
})

describe('job actions', () => {
  it('sends the trimmed note with "failed", then reloads both and empties the note', async () => {
    const f = backEnd({
      [`GET ${STATUS}`]: { body: status },
      [`GET ${JOURNAL}`]: [{ body: [waiting] }, { body: [waiting] }],
      [`POST ${CONFIRM}`]: { body: { state: 'FAILED' } },
    })
    panel()
    await flushPromises()
    await openDialog()
    await typeNote(' papír ')
    one('fiscal-job-failed')!.click()
    await flushPromises()
    const confirm = f.calls.find((c) => c.method === 'POST')!
    expect(confirm.body).toEqual({ outcome: 'failed', note: 'papír' })
    expect(lines(f.calls).slice(-2).sort()).toEqual([`GET ${JOURNAL}`, `GET ${STATUS}`])
    expect(toast()).toMatchObject({
      title: 'Fiscal job frissítve',
      description: 'A művelet sikeresen elküldve.',
    })
    expect((one('fiscal-job-note') as HTMLTextAreaElement).value).toBe('')
  })

  it('leaves a blank note out, and a quick second press sends nothing more', async () => {
    const f = backEnd({
      [`GET ${STATUS}`]: { body: status },
      [`GET ${JOURNAL}`]: { body: [waiting, waiting] },
      [`POST ${CONFIRM}`]: { body: {} },
    })
    panel()
    await flushPromises()
    await openDialog()
    await typeNote('   ')
    const done = one('fiscal-job-done')!
    done.click()
    done.click()
    // Both cards belong to one job: the other card's buttons are held back too.
    all('fiscal-job-cancel')[1]!.click()
    await flushPromises()
    const posts = f.calls.filter((c) => c.method === 'POST')
    expect(posts.map((c) => [c.path, c.body])).toEqual([[CONFIRM, { outcome: 'done' }]])
  })

  it('disables the three buttons while the call runs and spins on the pressed one', async () => {
    const f = backEnd({
      [`GET ${STATUS}`]: { body: status },
      [`GET ${JOURNAL}`]: { body: [waiting] },
      [`POST ${CANCEL}`]: { hang: true },
    })
    panel()
    await flushPromises()
    await openDialog()
    one('fiscal-job-cancel')!.click()
    await flushPromises()
    const buttons = ['done', 'failed', 'cancel'].map((a) => one(`fiscal-job-${a}`)!)
    expect(buttons.map((b) => (b as HTMLButtonElement).disabled)).toEqual([true, true, true])
    expect(buttons.map((b) => b.querySelector('[role="status"]') !== null)).toEqual([
      false,
      false,
      true,
    ])
    expect(f.calls.filter((c) => c.method === 'POST')).toHaveLength(1)
  })

  it('a refusal toasts the back end’s message, keeps the note and reloads nothing', async () => {
    const f = backEnd({
      [`GET ${STATUS}`]: { body: status },
      [`GET ${JOURNAL}`]: { body: [waiting] },
      [`POST ${CANCEL}`]: [
        {
          status: 409,
          body: { message: 'A job már nem törölhető (állapot: SENT_UNCONFIRMED)' },
        },
        { status: 500, body: {} },
      ],
    })
    panel()
    await flushPromises()
    await openDialog()
    await typeNote('papír')
    one('fiscal-job-cancel')!.click()
    await flushPromises()
    expect(toast()).toMatchObject({
      variant: 'destructive',
      title: 'Fiscal job művelet sikertelen',
      description: 'A job már nem törölhető (állapot: SENT_UNCONFIRMED)',
    })
    expect((one('fiscal-job-note') as HTMLTextAreaElement).value).toBe('papír')
    one('fiscal-job-cancel')!.click()
    await flushPromises()
    expect(toast()!.description).toBe('Nem sikerült elküldeni a fiscal job műveletet.')
    expect(lines(f.calls).filter((l) => l.startsWith('GET'))).toHaveLength(2)
  })
})

describe('failed loads', () => {
  it('an outage after a record keeps it and reads "not connected" in red', async () => {
    backEnd({
      [`GET ${STATUS}`]: [{ body: status }, { networkError: 'Failed to fetch' }],
      [`GET ${JOURNAL}`]: [{ body: [waiting] }, { status: 502, body: {} }],
      [`POST ${CONFIRM}`]: { body: {} },
    })
    panel()
    await flushPromises()
    await openDialog()
    one('fiscal-job-done')!.click()
    await flushPromises()
    expect(textOf('fiscal-device-connection')).toBe('Nincs kapcsolat')
    expect(one('fiscal-device-tile')!.dataset.tone).toBe('rose')
    expect(textOf('fiscal-device-name')).toBe('Pénztárgép 2')
    expect(factText('brand')).toBe('sim')
    expect(textOf('fiscal-journal-empty')).toBe('Nincs megjeleníthető fiscal journal bejegyzés.')
  })

  it('an outage with nothing known yet is not shown as "not assigned"', async () => {
    backEnd({ [`GET ${STATUS}`]: { status: 502, body: {} }, [`GET ${JOURNAL}`]: { body: {} } })
    panel()
    await flushPromises()
    expect(textOf('fiscal-device-connection')).toBe('Nincs kapcsolat')
    expect(one('fiscal-device-tile')!.dataset.tone).toBe('rose')
    expect(document.body.textContent).not.toContain('hozzárendelve')
    expect(toast()).toBeUndefined()
  })
})

describe('a change of session', () => {
  it('drops the answers for the earlier session', async () => {
    type Pending = { path: string; answer: (body: unknown) => void }
    const waitingCalls: Pending[] = []
    vi.stubGlobal(
      'fetch',
      (input: string) =>
        new Promise<Response>((resolve) =>
          waitingCalls.push({
            path: new URL(input).pathname,
            answer: (body) =>
              resolve(
                new Response(JSON.stringify(body), {
                  headers: { 'Content-Type': 'application/json' },
                }),
              ),
          }),
        ),
    )
    const w = panel('cs-1')
    await flushPromises()
    await w.setProps({ cashierSessionId: 'cs-2' })
    await flushPromises()
    expect(waitingCalls.map((c) => c.path)).toEqual([
      STATUS,
      JOURNAL,
      '/cashier-sessions/cs-2/fiscal-device-status',
      '/cashier-sessions/cs-2/fiscal-device-journal',
    ])
    const other = { ...status, cashierSessionId: 'cs-2', fiscalDevice: { name: 'Másik' } }
    waitingCalls[2]!.answer(other)
    waitingCalls[3]!.answer([])
    await flushPromises()
    waitingCalls[0]!.answer(status)
    waitingCalls[1]!.answer([waiting])
    await flushPromises()
    expect(textOf('fiscal-device-name')).toBe('Másik')
    await openDialog()
    expect(all('fiscal-journal-entry')).toHaveLength(0)
  })
})
