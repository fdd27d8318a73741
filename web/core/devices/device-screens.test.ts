import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { useToast } from '@/core/components'
import { resetToasts } from '@/core/components/use-toast'
import { REFRESH_DATA_TABLE_EVENT } from '@/services/api-service'
// The editor must show the description as the sanitiser gave it; what it removes is checked in
// the browser tests (this test DOM does not run it faithfully).
vi.mock('@/lib/sanitize', () => ({
  sanitizeHtml: (html: string) => `<em>clean</em>${html.length}`,
}))

import { stubFetch, type RecordedFetch, type StubAnswer } from '@/services/testing/fetch-stub'
import {
  CashRegisterModal,
  DeviceConfigureModal,
  DeviceDetailsModal,
  DeviceExpirationModal,
  DeviceResetModal,
  DeviceSetRunningSecondsModal,
  DeviceTerminalModal,
  TanningBedCreateModal,
} from '.'

const BED = {
  id: 'd-1',
  name: 'Szolárium 1',
  type: 'lay_down_tanning_bed',
  createdAt: '2026-01-05T08:00:00.000Z',
  runningSeconds: 3900,
  placeNumber: 1,
  intensity: 4,
  preparationSeconds: 120,
  coolingSeconds: 180,
  cleaningSeconds: 300,
  legacyCommunicationType: 'network',
  legacyIp: '192.168.10.21',
  legacyPort: '8080',
  description:
    '<p>Fekvő <strong>gép</strong><img src="x" onerror="alert(1)"><script>alert(2)</script></p>',
  minutePrice: null,
  electricalConnections: [{ meterNumber: 1, phaseNumber: 2, amperage: 6.5 }],
}
const REGISTER = {
  id: 'd-cr-2',
  name: 'Második kassza',
  type: 'cash_register',
  default: false,
  taxIncluded: false,
}

let mounted: VueWrapper[] = []
beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  resetToasts()
})
afterEach(() => {
  for (const w of mounted) w.unmount()
  mounted = []
  document.body.innerHTML = ''
})

function open<P extends Record<string, unknown>>(component: unknown, props: P) {
  const wrapper = mount(component as never, {
    props: props as never,
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  mounted.push(wrapper)
  return wrapper as VueWrapper
}

/** Answers by "METHOD /path"; a function route may change its answer; anything else is a 404. */
function backEnd(routes: Record<string, StubAnswer | (() => StubAnswer)>) {
  return stubFetch((call) => {
    const route = routes[`${call.method} ${call.path}`]
    if (!route) return { status: 404, body: { message: 'nincs' } }
    return typeof route === 'function' ? route() : route
  })
}
const sent = (calls: RecordedFetch[]) =>
  calls.filter((c) => c.method !== 'GET').map((c) => [c.method, c.path, c.body])
const gets = (calls: RecordedFetch[], path: string) =>
  calls.filter((c) => c.method === 'GET' && c.path === path).length

const one = <T extends Element = HTMLElement>(selector: string) =>
  document.querySelector<T>(selector)
const button = (name: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('button')].find(
    (b) => b.textContent?.trim() === name || b.getAttribute('aria-label') === name,
  )
async function press(name: string) {
  const target = button(name)
  if (!target) throw new Error(`no button "${name}"`)
  target.click()
  await flushPromises()
}
function field(label: string): HTMLInputElement {
  const element = [...document.querySelectorAll('label')].find(
    (l) => l.textContent?.replace(' *', '').trim() === label,
  )
  const input = element && document.getElementById(element.getAttribute('for') ?? '')
  if (!input) throw new Error(`no field "${label}"`)
  return input as HTMLInputElement
}
async function type(label: string, text: string) {
  const input = field(label)
  input.value = text
  input.dispatchEvent(new Event('input'))
  input.dispatchEvent(new Event('change'))
  await flushPromises()
}
async function submit() {
  // The submit button sits in the dialog's footer, tied to its form by the form attribute.
  const form = one<HTMLFormElement>('[data-testid="modal-form"] form')!
  form.dispatchEvent(new Event('submit', { cancelable: true }))
  for (let i = 0; i < 5; i++) {
    await new Promise((r) => setTimeout(r, 0))
    await flushPromises()
  }
}
const actionBar = () =>
  [...document.querySelectorAll<SVGElement>('[data-action]')].map((icon) => icon.dataset.action)
const rowValue = (property: string) =>
  one(`[data-row="${property}"] [data-testid="device-row-value"]`)?.textContent?.trim()

describe('device detail dialog', () => {
  it('shows a bed with its rows and every bed action', async () => {
    const f = backEnd({ 'GET /devices/d-1': { body: BED } })
    open(DeviceDetailsModal, { id: 'd-1' })
    await flushPromises()
    expect(gets(f.calls, '/devices/d-1')).toBe(1)
    expect(one('[data-testid="device-details"]')?.textContent).toContain('Gép adatlap')
    expect(rowValue('type')).toBe('fekvő szoli')
    expect(rowValue('runningSeconds')).toBe('1 óra 05 perc')
    expect(rowValue('electricalConnections')).toBe('#1/2: 6.5 A')
    expect(rowValue('lampResetDate')).toBe('–')
    expect(actionBar()).toEqual([
      'flash',
      'configure',
      'edit',
      'pricing',
      'electrical',
      'measure',
      'set_running_seconds',
      'maintenance',
      'test_run',
      'reset',
      'delete',
    ])
    expect(button('Mérés')!.disabled).toBe(true)
    expect(button('Teszt indítás')!.disabled).toBe(true)
    expect(button('Bezárás')).toBeDefined()
  })

  it('names every icon-only action by its text and opens on the close button, not on delete', async () => {
    backEnd({ 'GET /devices/d-1': { body: BED } })
    open(DeviceDetailsModal, { id: 'd-1' })
    await flushPromises()
    const named = [...document.querySelectorAll<SVGElement>('[data-action]')].map((icon) => {
      const b = icon.closest('button')!
      return [icon.dataset.action, b.getAttribute('aria-label'), b.textContent]
    })
    expect(named.filter(([, name]) => name !== null)).toEqual([
      ['flash', 'Firmware írása', ''],
      ['configure', 'Konfiguráció', ''],
      ['edit', 'Alapadatok', ''],
      ['pricing', 'Árazás', ''],
      ['electrical', 'Elektromos beállítás', ''],
      ['measure', 'Mérés', ''],
      ['reset', 'Alaphelyzetbe állítás', ''],
      ['delete', 'Törlés', ''],
    ])
    // A labelled button is named by its label alone.
    expect(named.filter(([, name]) => name === null).map(([, , text]) => text?.trim())).toEqual([
      'Futási idő korrekció',
      'Karbantartás',
      'Teszt indítás',
    ])
    // The always-disabled measure button still explains itself to pointer and keyboard.
    expect(button('Mérés')!.parentElement!.getAttribute('tabindex')).toBe('0')
    await vi.waitFor(() =>
      expect(document.activeElement).toBe(one('[data-testid="content-modal-close"]')),
    )
  })

  it('offers only delete and close when the device cannot be loaded', async () => {
    backEnd({ 'GET /devices/gone': { status: 404, body: { message: 'Not found' } } })
    open(DeviceDetailsModal, { id: 'gone' })
    await flushPromises()
    expect(one('[data-testid="device-rows"]')).toBeNull()
    expect(actionBar()).toEqual(['delete'])
    expect(button('Bezárás')).toBeDefined()
  })

  it('toggles VAT after confirming, without a body, and reloads so the label follows', async () => {
    let taxIncluded = false
    const f = backEnd({
      'GET /devices/d-cr-2': () => ({ body: { ...REGISTER, taxIncluded } }),
      'POST /devices/d-cr-2/tax-included': () => {
        taxIncluded = true
        return { body: {} }
      },
    })
    let refreshes = 0
    const onRefresh = () => (refreshes += 1)
    document.addEventListener(REFRESH_DATA_TABLE_EVENT, onRefresh)
    open(DeviceDetailsModal, { id: 'd-cr-2' })
    await flushPromises()
    expect(actionBar()).toEqual(['toggle_tax_included', 'default_cash_register', 'delete'])
    await press('ÁFA kalkuláció bekapcsolása')
    expect(document.body.textContent).toContain(
      'Biztosan módosítani szeretnéd a kassza ÁFA kalkulációját?',
    )
    await press('Módosítás')
    document.removeEventListener(REFRESH_DATA_TABLE_EVENT, onRefresh)
    expect(sent(f.calls)).toEqual([['POST', '/devices/d-cr-2/tax-included', undefined]])
    expect(refreshes).toBe(1)
    expect(useToast().toasts.value[0]?.title).toBe('Sikeres rögzítés')
    expect(gets(f.calls, '/devices/d-cr-2')).toBe(2)
    expect(button('ÁFA kalkuláció kikapcsolása')).toBeDefined()
    expect(rowValue('taxIncluded')).toBe('bekapcsolva')
  })

  it('keeps a refused default confirmation open; the default register has the action disabled', async () => {
    const f = backEnd({
      'GET /devices/d-cr-2': { body: REGISTER },
      'POST /devices/d-cr-2/default': { status: 500, body: {} },
    })
    open(DeviceDetailsModal, { id: 'd-cr-2' })
    await flushPromises()
    await press('Legyen alapértelmezett')
    const confirm = one<HTMLButtonElement>('[data-testid="delete-action-confirm"]')!
    expect(confirm.querySelector('svg')).toBeNull()
    confirm.click()
    await flushPromises()
    expect(sent(f.calls)).toEqual([['POST', '/devices/d-cr-2/default', undefined]])
    expect(one('[data-testid="delete-action-confirm"]')).not.toBeNull()
    expect(gets(f.calls, '/devices/d-cr-2')).toBe(1)

    f.respond((call) => ({ body: call.method === 'GET' ? { ...REGISTER, default: true } : {} }))
    await press('Mégse')
    expect(gets(f.calls, '/devices/d-cr-2')).toBe(2)
    expect(button('Legyen alapértelmezett')!.disabled).toBe(true)
  })

  it('closes after a delete and does not ask for the deleted device again', async () => {
    const f = backEnd({
      'GET /devices/d-1': { body: BED },
      'DELETE /devices/d-1': { body: {} },
    })
    const wrapper = open(DeviceDetailsModal, { id: 'd-1' })
    await flushPromises()
    await press('Törlés')
    await press('Végleges törlés')
    expect(sent(f.calls)).toEqual([['DELETE', '/devices/d-1', undefined]])
    expect(wrapper.emitted('close')).toHaveLength(1)
    expect(gets(f.calls, '/devices/d-1')).toBe(1)
  })
})

describe('device form dialogs', () => {
  it('saves the configuration with the id, shows the description only sanitised', async () => {
    const f = backEnd({
      'GET /devices/d-1': { body: BED },
      'POST /devices/d-1/configure': { body: {} },
    })
    const wrapper = open(DeviceConfigureModal, { id: 'd-1', open: true })
    await flushPromises()
    // The editor is fetched when the dialog first shows it.
    const editor = await vi.waitFor(() => {
      const shown = one('[data-testid="rich-text-editor"]')
      if (!shown) throw new Error('no editor yet')
      return shown
    })
    expect(editor.innerHTML).toBe(`<p><em>clean</em>${BED.description.length}</p>`)
    await type('Erősség', '6')
    await submit()
    expect(sent(f.calls)).toEqual([])
    await type('Erősség', '5')
    await submit()
    expect(sent(f.calls)).toEqual([
      [
        'POST',
        '/devices/d-1/configure',
        {
          name: 'Szolárium 1',
          description: BED.description,
          placeNumber: 1,
          intensity: 5,
          preparationSeconds: 120,
          coolingSeconds: 180,
          cleaningSeconds: 300,
          legacyCommunicationType: 'network',
          legacyIp: '192.168.10.21',
          legacyPort: '8080',
          id: 'd-1',
        },
      ],
    ])
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('keeps the dialog open with a toast of the answer when the back end refuses', async () => {
    backEnd({
      'GET /devices/d-1': { body: BED },
      'POST /devices/d-1/configure': { status: 400, body: { message: ['egyik', 'másik'] } },
    })
    const wrapper = open(DeviceConfigureModal, { id: 'd-1', open: true })
    await flushPromises()
    await submit()
    expect(useToast().toasts.value[0]).toMatchObject({
      title: 'Hiba történt',
      description: 'egyik and másik',
    })
    expect(wrapper.emitted('close')).toBeUndefined()
  })

  it('sends a signed running-time correction with the id, without loading', async () => {
    const f = backEnd({ 'POST /devices/d-1/set-running-seconds': { body: {} } })
    open(DeviceSetRunningSecondsModal, { id: 'd-1', open: true })
    await flushPromises()
    await type('Üzemóra korrekció (órában megadva)', '-12')
    await submit()
    expect(f.calls.map((c) => [c.method, c.path, c.body])).toEqual([
      ['POST', '/devices/d-1/set-running-seconds', { runningHours: -12, id: 'd-1' }],
    ])
  })

  it('keeps the bound terminal when saved unchanged', async () => {
    const f = backEnd({
      'GET /devices/k-1': {
        body: { id: 'k-1', type: 'kiosk', terminal: { id: 't-1', name: 'POS 1' } },
      },
      'GET /devices': {
        body: { items: [{ id: 't-1', name: 'POS 1', type: 'terminal' }], meta: {} },
      },
      'POST /devices/k-1/terminal': { body: {} },
    })
    open(DeviceTerminalModal, { id: 'k-1', open: true })
    await flushPromises()
    expect(f.calls.find((c) => c.path === '/devices')?.query).toMatchObject({ limit: '1000' })
    await submit()
    expect(sent(f.calls)).toEqual([['POST', '/devices/k-1/terminal', { terminalId: 't-1' }]])
  })

  it('sets the expiry from a quick pick as the UTC day and starts the next opening from it', async () => {
    const f = backEnd({ 'POST /devices/f-1/expiration': { body: {} } })
    const now = () => new Date('2025-01-10T12:00:00Z')
    const wrapper = open(DeviceExpirationModal, { id: 'f-1', open: true, now })
    await flushPromises()
    one<HTMLButtonElement>('[data-testid="expiry-pick-90"]')!.click()
    await flushPromises()
    expect(button('90 nap')).toBeDefined()
    await wrapper.setProps({ open: false })
    await wrapper.setProps({ open: true })
    await flushPromises()
    await submit()
    expect(sent(f.calls)).toEqual([
      ['POST', '/devices/f-1/expiration', { expiresAt: '2025-04-10T00:00:00.000Z' }],
    ])
  })

  it.each([
    ['a', false],
    ['x'.repeat(51), false],
  ])('refuses the bed name %j before sending anything', async (name) => {
    const f = backEnd({})
    open(TanningBedCreateModal, { id: 'create' })
    await flushPromises()
    await type('Eszköz név', name)
    await submit()
    expect(f.calls).toEqual([])
    expect(document.body.textContent).toMatch(
      /String must contain (at least 2|at most 50) character/,
    )
  })

  it('creates a cash register by default, with the morning reset off', async () => {
    const f = backEnd({ 'POST /devices/cash-register': { body: { id: 'new' } } })
    const wrapper = open(CashRegisterModal, { id: 'create' })
    await flushPromises()
    await type('Eszköz név', 'Kassza 3')
    await submit()
    expect(sent(f.calls)).toEqual([
      [
        'POST',
        '/devices/cash-register',
        { name: 'Kassza 3', type: 'cash_register', resetCashBalanceEachMorning: false },
      ],
    ])
    expect(wrapper.emitted('close')).toHaveLength(1)
  })
})

describe('device reset', () => {
  it('sends the reset command and closes; a refused one stays open', async () => {
    let refuse = true
    const f = backEnd({
      'POST /devices/commands': () => (refuse ? { status: 500, body: {} } : { body: {} }),
    })
    const wrapper = open(DeviceResetModal, { id: 'd-1', open: true })
    await flushPromises()
    await press('Küldés')
    expect(wrapper.emitted('close')).toBeUndefined()
    refuse = false
    await press('Küldés')
    expect(sent(f.calls)).toEqual([
      ['POST', '/devices/commands', { deviceId: 'd-1', type: 'reset' }],
      ['POST', '/devices/commands', { deviceId: 'd-1', type: 'reset' }],
    ])
    expect(wrapper.emitted('close')).toHaveLength(1)
  })
})
