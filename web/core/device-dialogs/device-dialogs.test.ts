import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { useToast } from '@/core/components'
import { resetToasts } from '@/core/components/use-toast'
import { REFRESH_DATA_TABLE_EVENT } from '@/services/api-service'
import { stubFetch, type RecordedFetch, type StubAnswer } from '@/services/testing/fetch-stub'
import { DeviceElectricalModal, DeviceImagesModal, DeviceMaintenanceListModal } from '.'

const tokenWith = (roles: string[]) => `x.${btoa(JSON.stringify({ realm_access: { roles } }))}.y`

let mounted: VueWrapper[] = []
beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  app.setMockJwt(tokenWith(['manager']))
  resetToasts()
})
afterEach(() => {
  for (const w of mounted) w.unmount()
  mounted = []
  document.body.innerHTML = ''
  vi.useRealTimers()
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

const all = <T extends Element = HTMLElement>(id: string) =>
  [...document.querySelectorAll<T>(`[data-testid="${id}"]`)] as T[]
const one = <T extends Element = HTMLElement>(id: string) =>
  document.querySelector<T>(`[data-testid="${id}"]`)
const toast = () => useToast().toasts.value[0]
const posts = (calls: RecordedFetch[]) => calls.filter((c) => c.method === 'POST')

async function type(input: HTMLInputElement, text: string) {
  input.value = text
  input.dispatchEvent(new Event('input'))
  input.dispatchEvent(new Event('change'))
  await flushPromises()
}

async function click(id: string) {
  one<HTMLButtonElement>(id)!.click()
  await flushPromises()
}

/** Answers by "METHOD /path"; anything else is a 404. */
function backEnd(routes: Record<string, StubAnswer>) {
  return stubFetch((call) => routes[`${call.method} ${call.path}`] ?? { status: 404, body: {} })
}

describe('electrical dialog', () => {
  const stored = {
    id: 'd-1',
    electricalConnections: [
      { meterNumber: 1, phaseNumber: 2, amperage: 6.5 },
      { meterNumber: 4, phaseNumber: 1, amperage: 3 },
    ],
  }
  const amperages = () => all<HTMLInputElement>('device-electrical-amperage')

  it('loads the bed, saves only the drawing places, reloads the lists and closes', async () => {
    const f = backEnd({
      'GET /devices/d-1': { body: stored },
      'POST /devices/d-1/electrical': { body: {} },
    })
    let refreshes = 0
    const onRefresh = () => (refreshes += 1)
    document.addEventListener(REFRESH_DATA_TABLE_EVENT, onRefresh)
    const wrapper = open(DeviceElectricalModal, { id: 'd-1', open: true })
    await flushPromises()
    expect(amperages().map((i) => i.value)).toEqual(['0', '6.5', '0', '0', '0', '0', '0', '0', '0'])

    await click('device-electrical-save')
    document.removeEventListener(REFRESH_DATA_TABLE_EVENT, onRefresh)
    expect(posts(f.calls).map((c) => [c.path, c.body])).toEqual([
      [
        '/devices/d-1/electrical',
        { electricalConnections: [{ meterNumber: 1, phaseNumber: 2, amperage: 6.5 }] },
      ],
    ])
    expect(refreshes).toBe(1)
    expect(toast()).toMatchObject({
      title: 'Sikeres rögzítés',
      description: 'Az adatok sikeresen rögzítésre kerültek.',
    })
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('stores 0 for negative or unreadable amperes; all zeros send an empty list', async () => {
    const f = backEnd({
      'GET /devices/d-1': { body: stored },
      'POST /devices/d-1/electrical': { body: {} },
    })
    open(DeviceElectricalModal, { id: 'd-1', open: true })
    await flushPromises()
    await type(amperages()[1]!, '-3')
    expect(amperages()[1]!.value).toBe('0')
    await type(amperages()[4]!, 'abc')
    await type(amperages()[8]!, '2.5')
    await click('device-electrical-save')
    await type(amperages()[8]!, '0')
    await click('device-electrical-save')
    expect(posts(f.calls).map((c) => c.body)).toEqual([
      { electricalConnections: [{ meterNumber: 3, phaseNumber: 3, amperage: 2.5 }] },
      { electricalConnections: [] },
    ])
  })

  it('a failed save says why and keeps the dialog open with the edits', async () => {
    backEnd({
      'GET /devices/d-1': { body: stored },
      'POST /devices/d-1/electrical': { status: 400, body: { message: ['egy', 'kettő'] } },
    })
    const wrapper = open(DeviceElectricalModal, { id: 'd-1', open: true })
    await flushPromises()
    await type(amperages()[0]!, '4')
    await click('device-electrical-save')
    expect(toast()).toMatchObject({
      title: 'Hiba történt',
      description: 'egy, kettő',
      variant: 'destructive',
    })
    expect(wrapper.emitted('close')).toBeUndefined()
    expect(amperages()[0]!.value).toBe('4')
  })

  it('after a failed load it shows no grid and offers no save', async () => {
    const f = backEnd({ 'GET /devices/d-1': { status: 500, body: {} } })
    open(DeviceElectricalModal, { id: 'd-1', open: true })
    await flushPromises()
    expect(toast()).toMatchObject({
      title: 'Hiba történt',
      description: 'Hiba a kérés feldolgozása közben.',
    })
    expect(amperages()).toHaveLength(0)
    expect(one('device-electrical-save')).toBeNull()
    expect(one('device-electrical-load-failed')).not.toBeNull()
    expect(posts(f.calls)).toEqual([])
  })

  it('drops unsaved edits on close and loads afresh at the next opening', async () => {
    const f = backEnd({ 'GET /devices/d-1': { body: stored } })
    const wrapper = open(DeviceElectricalModal, { id: 'd-1', open: true })
    await flushPromises()
    await type(amperages()[0]!, '9')
    await wrapper.setProps({ open: false })
    await flushPromises()
    await wrapper.setProps({ open: true })
    await flushPromises()
    expect(f.calls.filter((c) => c.method === 'GET')).toHaveLength(2)
    expect(amperages()[0]!.value).toBe('0')
    expect(amperages()[1]!.value).toBe('6.5')
  })
})

describe('kiosk images dialog', () => {
  const cards = () => all('device-images-card')
  const addresses = () => all<HTMLInputElement>('device-images-address')
  const saveButton = () => one<HTMLButtonElement>('device-images-save')

  it('a blank address blocks the save; removing it allows it; addresses go trimmed', async () => {
    const f = backEnd({
      'GET /devices/k-1/images': {
        body: { imageUrls: [' https://cdn.example/a.jpg ', '', 'javascript:alert(1)'] },
      },
      'POST /devices/k-1/images': { body: {} },
    })
    const wrapper = open(DeviceImagesModal, { id: 'k-1', open: true })
    await flushPromises()
    expect(cards()).toHaveLength(3)
    // Only the web address is loaded as a picture; the others show a placeholder.
    expect(all<HTMLImageElement>('device-images-preview').map((i) => [i.src, i.alt])).toEqual([
      ['https://cdn.example/a.jpg', '1. kiosk kép'],
    ])
    expect(all('device-images-placeholder').map((p) => p.textContent?.trim())).toEqual([
      'Add meg a kép hivatkozását az előnézethez.',
      'Előnézet csak http:// vagy https:// kezdetű hivatkozáshoz jelenik meg.',
    ])
    expect(saveButton()!.disabled).toBe(true)

    all<HTMLButtonElement>('device-images-remove')[1]!.click()
    await flushPromises()
    expect(saveButton()!.disabled).toBe(false)
    await type(addresses()[1]!, ' https://cdn.example/b.jpg\n')
    await click('device-images-add')
    expect(saveButton()!.disabled).toBe(true)
    await type(addresses()[2]!, 'https://cdn.example/c.jpg ')
    await click('device-images-save')
    expect(posts(f.calls).map((c) => [c.path, c.body])).toEqual([
      [
        '/devices/k-1/images',
        {
          imageUrls: [
            'https://cdn.example/a.jpg',
            'https://cdn.example/b.jpg',
            'https://cdn.example/c.jpg',
          ],
        },
      ],
    ])
    expect(toast()).toMatchObject({
      title: 'Sikeres rögzítés',
      description: 'A kiosk képei sikeresen mentésre kerültek.',
    })
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it.each<[string, string | null]>([
    ['a cashier', tokenWith(['employee'])],
    ['no token', null],
    ['a token that does not decode', 'not-a-token'],
  ])('is read-only for %s', async (_who, token) => {
    useAppState().setMockJwt(token as string)
    backEnd({ 'GET /devices/k-1/images': { body: ['https://cdn.example/a.jpg'] } })
    open(DeviceImagesModal, { id: 'k-1', open: true })
    await flushPromises()
    expect(addresses().map((i) => i.readOnly)).toEqual([true])
    expect(saveButton()).toBeNull()
    expect(one('device-images-add')).toBeNull()
    expect(one('device-images-remove')).toBeNull()
  })

  it('shows the empty text for a kiosk without images, and saves an empty list', async () => {
    const f = backEnd({
      'GET /devices/k-1/images': { body: {} },
      'POST /devices/k-1/images': { body: {} },
    })
    open(DeviceImagesModal, { id: 'k-1', open: true })
    await flushPromises()
    expect(one('device-images-empty')?.textContent?.trim()).toBe(
      'Ehhez a kioskhoz még nincs kép hozzáadva.',
    )
    await click('device-images-save')
    expect(posts(f.calls).map((c) => c.body)).toEqual([{ imageUrls: [] }])
  })

  it('after a failed load it offers no save; a failed save keeps the dialog open', async () => {
    const f = backEnd({ 'GET /devices/k-1/images': { status: 503, body: { message: 'nem' } } })
    const wrapper = open(DeviceImagesModal, { id: 'k-1', open: true })
    await flushPromises()
    expect(toast()).toMatchObject({ title: 'Hiba történt', description: 'nem' })
    expect(saveButton()).toBeNull()
    expect(one('device-images-add')).toBeNull()
    expect(posts(f.calls)).toEqual([])

    f.respond((call) =>
      call.method === 'GET'
        ? { body: ['https://cdn.example/a.jpg'] }
        : { status: 400, body: { message: 'rossz cím' } },
    )
    await wrapper.setProps({ open: false })
    await wrapper.setProps({ open: true })
    await flushPromises()
    await click('device-images-save')
    expect(toast()).toMatchObject({ title: 'Hiba történt', description: 'rossz cím' })
    expect(wrapper.emitted('close')).toBeUndefined()
    expect(cards()).toHaveLength(1)
  })
})

describe('maintenance log', () => {
  const entry = {
    id: 'm-1',
    date: '2024-05-01',
    runningSeconds: 3900,
    createdBy: { firstName: 'Anna', lastName: 'Kiss' },
    comment: '',
    cost: 12500,
    type: 'other',
  }
  const page = {
    items: [entry],
    meta: { totalItems: 1, itemCount: 1, itemsPerPage: 20, totalPages: 1, currentPage: 1 },
  }
  const lists = (calls: RecordedFetch[]) =>
    calls.filter((c) => c.method === 'GET' && c.path === '/devices/d-1/maintenances')
  const form = () => document.querySelector<HTMLFormElement>('[data-testid="modal-form"] form')!

  async function withForm(answer: StubAnswer = { body: { id: 'm-2' } }) {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date(2024, 0, 31, 10, 0))
    const f = backEnd({
      'GET /devices/d-1/maintenances': { body: page },
      'POST /devices/d-1/maintenance': answer,
    })
    const wrapper = open(DeviceMaintenanceListModal, { deviceId: 'd-1', open: true })
    await flushPromises()
    await click('device-maintenance-new')
    return { f, wrapper }
  }

  /** Submits the form and waits until its validation and save have run their course. */
  async function submit(settled: () => boolean) {
    form().requestSubmit()
    await vi.waitFor(() => expect(settled()).toBe(true))
    await flushPromises()
  }
  const saved = () => toast() !== undefined

  it('lists the entries of the device, 20 a page, without a search field', async () => {
    const f = backEnd({ 'GET /devices/d-1/maintenances': { body: page } })
    open(DeviceMaintenanceListModal, { deviceId: 'd-1', open: true })
    await flushPromises()
    expect(lists(f.calls).map((c) => c.query)).toMatchObject([{ page: '1', limit: '20' }])
    expect(one('data-table-search')).toBeNull()
    const heads = [...document.querySelectorAll('th')].map((h) => h.textContent?.trim())
    expect(heads.slice(0, 5)).toEqual([
      'Dátum',
      'Üzemóra a bejegyzéskor',
      'Létrehozta',
      'Komment',
      'Költség',
    ])
    const cells = [...one('data-table-row')!.querySelectorAll('td')].map((c) => c.textContent)
    expect(cells.slice(0, 5)).toEqual([
      '2024-05-01',
      '1 óra 05 perc',
      'Anna Kiss',
      '-',
      '12\u00a0500\u00a0Ft',
    ])
  })

  it('a new entry goes with the prefilled day as year-month-day, then the list reloads', async () => {
    const { f } = await withForm()
    const date = document.querySelector<HTMLInputElement>('[data-testid="modal-form"] input')!
    expect(date.value).toBe('2024-01-31') // the prefilled digits, through the field's mask
    await submit(saved)
    expect(posts(f.calls).map((c) => [c.path, c.body])).toEqual([
      ['/devices/d-1/maintenance', { date: '2024-01-31', type: 'other', comment: '', cost: 0 }],
    ])
    expect(lists(f.calls)).toHaveLength(2)
    expect(toast()?.title).toBe('Sikeres rögzítés')
  })

  it('an emptied date is not sent', async () => {
    const { f } = await withForm()
    await type(document.querySelector<HTMLInputElement>('[data-testid="modal-form"] input')!, '')
    await submit(saved)
    expect(posts(f.calls).map((c) => c.body)).toEqual([{ type: 'other', comment: '', cost: 0 }])
  })

  it('a negative cost is shown at the field and nothing is sent', async () => {
    const { f } = await withForm()
    const cost = document.querySelector<HTMLInputElement>(
      '[data-testid="modal-form"] input[type="number"]',
    )!
    await type(cost, '-100')
    await submit(() =>
      one('modal-form')!.textContent!.includes(
        'Többnek kell lennie, mint 0 (vagy egyenlőnek kell lennie)',
      ),
    )
    expect(posts(f.calls)).toEqual([])
  })

  it('a refused entry says why, keeps the form open and the list as it was', async () => {
    const { f } = await withForm({ status: 400, body: { message: ['a', 'b'] } })
    await submit(saved)
    expect(toast()).toMatchObject({ title: 'Hiba történt', description: 'a and b' })
    expect(one('modal-form')).not.toBeNull()
    expect(lists(f.calls)).toHaveLength(1)
  })

  it('a cancelled form leaves the list as it was', async () => {
    const { f } = await withForm()
    await click('modal-form-close')
    expect(one('modal-form')).toBeNull()
    expect(posts(f.calls)).toEqual([])
    expect(lists(f.calls)).toHaveLength(1)
  })
})
