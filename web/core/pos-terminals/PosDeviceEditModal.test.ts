import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import { Select } from '@/core/ui/select'
import { REFRESH_DATA_TABLE_EVENT } from '@/services/api-service'
import PosDeviceEditModal from './PosDeviceEditModal.vue'
import { backEnd, station, type Call, type Reply } from './test-backend'

const TERMINAL = {
  id: 'd-pos-1',
  type: 'terminal',
  ap: 'AP-001',
  subcompanyId: 'sc-1',
  employees: [{ id: 'e-1', user: { firstName: 'Réka', lastName: 'Balogh' } }],
}
const FISCAL = {
  id: 'd-fcr-1',
  type: 'fiscal_cash_register',
  employees: [{ employee: { id: 'e-1', user: { firstName: 'Réka', lastName: 'Balogh' } } }],
}
const BARE_TERMINAL = { id: 'd-pos-2', type: 'terminal' }
const SUBCOMPANIES = {
  items: [
    { id: 'sc-1', name: 'Napfény Belváros Kft.' },
    { id: 'sc-2', name: 'Napfény Buda Kft.' },
  ],
  meta: {},
}
const STAFF = [
  { id: 'e-1', user: { firstName: 'Réka', lastName: 'Balogh' } },
  { id: 'e-2', user: { firstName: 'Kata', lastName: 'Kovács' } },
]
const DEVICES: Record<string, unknown> = {
  '/devices/d-pos-1': TERMINAL,
  '/devices/d-fcr-1': FISCAL,
  '/devices/d-pos-2': BARE_TERMINAL,
}

type Routes = (call: Call) => Reply | 'hold' | undefined
let api: ReturnType<typeof backEnd>

function serve(extra: Routes = () => undefined) {
  api = backEnd((call) => {
    const special = extra(call)
    if (special !== undefined) return special
    if (call.method === 'GET' && call.path in DEVICES) return { body: DEVICES[call.path] }
    if (call.path === '/subcompanies') return { body: SUBCOMPANIES }
    if (call.path === '/employees') return { body: { items: STAFF, meta: {} } }
    if (call.method === 'PATCH') return { body: { id: 'saved', ...(call.body as object) } }
    return { status: 404, body: { message: 'no route' } }
  })
}

const q = <T extends Element = HTMLElement>(id: string) =>
  document.querySelector<T>(`[data-testid="${id}"]`)
const qText = (id: string) => q(id)?.textContent?.trim() ?? null
const saveButton = () => q<HTMLButtonElement>('pos-edit-save')
const assigned = () =>
  [...document.querySelectorAll('[data-testid^="pos-edit-assigned-"]')].map((b) =>
    b.textContent?.trim(),
  )

async function editor(id: string, open = true) {
  const w = mount(PosDeviceEditModal, {
    props: { id, open },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  return w
}

async function type(text: string) {
  const input = q<HTMLInputElement>('pos-edit-search')!
  input.value = text
  input.dispatchEvent(new Event('input'))
  await flushPromises()
}

async function advance(ms: number) {
  await vi.advanceTimersByTimeAsync(ms)
  await flushPromises()
}

async function save() {
  saveButton()!.click()
  await flushPromises()
}

beforeEach(() => {
  vi.unstubAllGlobals()
  station()
})
afterEach(() => {
  vi.useRealTimers()
  document.body.innerHTML = ''
})
// Registered last so it runs first: a dialog left mounted keeps its focus trap watching the
// page after the test has ended, and it must unmount before the page is cleared.
enableAutoUnmount(afterEach)

describe('POS binding editor', () => {
  it('loads a terminal with its companies and saves the changed binding', async () => {
    serve()
    const refreshes = vi.fn()
    document.addEventListener(REFRESH_DATA_TABLE_EVENT, refreshes)
    const w = await editor('d-pos-1')
    expect(api.calls.map((c) => `${c.method} ${c.path}`)).toEqual([
      'GET /devices/d-pos-1',
      'GET /subcompanies',
    ])
    expect(api.asked('/subcompanies')[0]!.query).toEqual({ limit: '200' })
    expect(document.body.textContent).toContain('POS beállítások')
    expect(document.body.textContent).toContain(
      'A POS-hoz rendelt AP azonosító, cég és dolgozók szerkesztése.',
    )
    expect(q<HTMLInputElement>('pos-edit-ap')!.value).toBe('AP-001')
    expect(w.findComponent(Select).props('modelValue')).toBe('sc-1')
    expect(assigned()).toEqual(['Réka Balogh'])

    const ap = q<HTMLInputElement>('pos-edit-ap')!
    ap.value = '  AP-002 '
    ap.dispatchEvent(new Event('input'))
    w.findComponent(Select).vm.$emit('update:modelValue', 'sc-2')
    q<HTMLButtonElement>('pos-edit-remove-e-1')!.click()
    await flushPromises()
    expect(assigned()).toEqual([])
    await save()
    const patch = api.calls.find((c) => c.method === 'PATCH')!
    expect(patch.path).toBe('/devices/d-pos-1/pos')
    expect(patch.body).toEqual({ employees: [], ap: 'AP-002', subcompanyId: 'sc-2' })
    expect(w.emitted('saved')).toEqual([[{ id: 'saved', ...(patch.body as object) }]])
    expect(w.emitted('close')).toBeUndefined()
    expect(refreshes).toHaveBeenCalledTimes(1)
    document.removeEventListener(REFRESH_DATA_TABLE_EVENT, refreshes)
  })

  it('binds staff to a fiscal cash register only, without companies', async () => {
    serve()
    await editor('d-fcr-1')
    expect(api.asked('/subcompanies')).toEqual([])
    expect(document.body.textContent).toContain('Dolgozó hozzárendelés')
    expect(document.body.textContent).toContain('A pénztárgéphez rendelt dolgozók szerkesztése.')
    expect(q('pos-edit-ap')).toBeNull()
    expect(q('pos-edit-subcompany')).toBeNull()
    expect(assigned()).toEqual(['Réka Balogh'])
    await save()
    expect(api.calls.find((c) => c.method === 'PATCH')!.body).toEqual({ employees: ['e-1'] })
  })

  it('sends only the staff for a terminal with a blank AP and no company', async () => {
    serve()
    const w = await editor('d-pos-2')
    expect(w.findComponent(Select).props('modelValue')).toBe('__none__')
    const ap = q<HTMLInputElement>('pos-edit-ap')!
    ap.value = '   '
    ap.dispatchEvent(new Event('input'))
    await save()
    expect(api.calls.find((c) => c.method === 'PATCH')!.body).toEqual({ employees: [] })
  })

  it('searches 250 ms after the last change, and at most 500 ms after the first', async () => {
    vi.useFakeTimers()
    serve()
    await editor('d-fcr-1')
    await type('R')
    await advance(249)
    expect(api.asked('/employees')).toHaveLength(0)
    await advance(1)
    expect(api.asked('/employees').map((c) => c.query)).toEqual([{ query: 'R', limit: '30' }])

    // A burst of changes 200 ms apart: never still for 250 ms, so the 500 ms cap fires it.
    await type('K')
    await advance(200)
    await type('Ka')
    await advance(200)
    await type(' Kat ')
    await advance(99)
    expect(api.asked('/employees')).toHaveLength(1)
    await advance(1)
    expect(api.asked('/employees').map((c) => c.query.query)).toEqual(['R', 'Kat'])
  })

  it('lists an assigned employee dimmed with a check mark, adds another at the end', async () => {
    vi.useFakeTimers()
    serve()
    await editor('d-pos-1')
    await type('a')
    await advance(250)
    const mine = q<HTMLButtonElement>('pos-edit-result-e-1')!
    expect(mine.disabled).toBe(true)
    expect(mine.querySelector('[data-testid="pos-edit-check"]')).not.toBeNull()
    const other = q<HTMLButtonElement>('pos-edit-result-e-2')!
    expect(other.disabled).toBe(false)
    other.click()
    await flushPromises()
    expect(assigned()).toEqual(['Réka Balogh', 'Kata Kovács'])
    expect(q<HTMLButtonElement>('pos-edit-result-e-2')!.disabled).toBe(true)
    await save()
    expect(api.calls.find((c) => c.method === 'PATCH')!.body).toMatchObject({
      employees: ['e-1', 'e-2'],
    })
  })

  it('clears the results without a request when the text is emptied, and says what to do', async () => {
    vi.useFakeTimers()
    serve((c) => (c.path === '/employees' && c.query.query === 'zz' ? { body: [] } : undefined))
    await editor('d-fcr-1')
    expect(qText('pos-edit-empty')).toBe('Kezdj el gépelni a kereséshez')
    await type('zz')
    await advance(250)
    expect(qText('pos-edit-empty')).toBe('Nincs találat')
    await type('Ré')
    await advance(250)
    expect(q('pos-edit-results')).not.toBeNull()
    await type('  ')
    await advance(1000)
    expect(api.asked('/employees')).toHaveLength(2)
    expect(q('pos-edit-results')).toBeNull()
    expect(qText('pos-edit-empty')).toBe('Kezdj el gépelni a kereséshez')
  })

  it('keeps the newest search when an older answer arrives last, and a failed search lists nothing', async () => {
    vi.useFakeTimers()
    serve((c) =>
      c.path === '/employees' && c.query.query === 'boom'
        ? { status: 500, body: {} }
        : c.path === '/employees'
          ? 'hold'
          : undefined,
    )
    await editor('d-fcr-1')
    await type('R')
    await advance(250)
    await type('Ka')
    await advance(250)
    expect(api.held.map((h) => h.call.query.query)).toEqual(['R', 'Ka'])
    api.held[1]!.release({ body: [STAFF[1]] })
    await flushPromises()
    api.held[0]!.release({ body: [STAFF[0]] })
    await flushPromises()
    expect(q('pos-edit-result-e-2')).not.toBeNull()
    expect(q('pos-edit-result-e-1')).toBeNull()

    await type('boom')
    await advance(250)
    expect(q('pos-edit-results')).toBeNull()
    expect(qText('pos-edit-empty')).toBe('Nincs találat')
  })

  it('after a failed load offers no save, so no empty staff list can be sent', async () => {
    serve((c) => (c.path === '/devices/d-pos-1' ? { status: 500, body: {} } : undefined))
    await editor('d-pos-1')
    expect(q('pos-edit-loading')).toBeNull()
    expect(q('pos-edit-ap')).toBeNull()
    expect(saveButton()).toBeNull()
    expect(q('pos-edit-load-failed')).not.toBeNull()
    expect(qText('pos-edit-load-failed')).toBe('')
    expect(api.calls.filter((c) => c.method === 'PATCH')).toEqual([])
  })

  it('a terminal whose companies fail to load offers no save either', async () => {
    serve((c) => (c.path === '/subcompanies' ? { status: 500, body: {} } : undefined))
    await editor('d-pos-1')
    expect(saveButton()).toBeNull()
  })

  it('locks the save while loading, shows a spinner, and enables it once loaded', async () => {
    serve((c) => (c.path === '/devices/d-fcr-1' ? 'hold' : undefined))
    await editor('d-fcr-1')
    expect(q('pos-edit-loading')).not.toBeNull()
    expect(saveButton()!.disabled).toBe(true)
    api.held[0]!.release({ body: FISCAL })
    await flushPromises()
    expect(q('pos-edit-loading')).toBeNull()
    expect(saveButton()!.disabled).toBe(false)
  })

  it.each([
    [
      { status: 400, body: { message: ['ap too long', 'bad company'] } },
      'ap too long, bad company',
    ],
    [{ status: 500, body: {} }, 'Mentés sikertelen.'],
  ])('a refused save shows a red line and keeps the values (%#)', async (reply, line) => {
    serve((c) => (c.method === 'PATCH' ? reply : undefined))
    const w = await editor('d-pos-1')
    await save()
    expect(qText('pos-edit-error')).toBe(line)
    expect(w.emitted('saved')).toBeUndefined()
    expect(q<HTMLInputElement>('pos-edit-ap')!.value).toBe('AP-001')
    expect(assigned()).toEqual(['Réka Balogh'])
    expect(saveButton()!.disabled).toBe(false)
  })

  it('reloads at every opening and drops the answer of an earlier one', async () => {
    serve((c) => (c.path === '/devices/d-pos-1' ? 'hold' : undefined))
    const w = await editor('d-pos-1')
    await w.setProps({ id: 'd-fcr-1' })
    await flushPromises()
    expect(assigned()).toEqual(['Réka Balogh'])
    expect(document.body.textContent).toContain('Dolgozó hozzárendelés')
    api.held[0]!.release({ body: TERMINAL })
    await flushPromises()
    expect(q('pos-edit-ap')).toBeNull()
    expect(api.asked('/subcompanies')).toEqual([])

    await w.setProps({ open: false })
    await w.setProps({ open: true })
    await flushPromises()
    expect(api.asked('/devices/d-fcr-1')).toHaveLength(2)
  })
})
