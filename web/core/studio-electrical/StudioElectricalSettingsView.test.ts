import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { useToast } from '@/core/components'
import { resetToasts } from '@/core/components/use-toast'
import { stubFetch, type StubAnswer } from '@/services/testing/fetch-stub'
import StudioElectricalSettingsView from './StudioElectricalSettingsView.vue'

let wrapper: VueWrapper | undefined
beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  useAppState().setStudio({ id: 's-1', name: 'Belváros' })
  useAppState().setCompany({ id: 'c-1' })
  resetToasts()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
})

async function page(load: StubAnswer, save: StubAnswer = { body: {} }) {
  const f = stubFetch((call) =>
    call.method === 'GET' && call.path === '/studio/current'
      ? load
      : call.method === 'POST' && call.path === '/studio/current/electrical'
        ? save
        : { status: 404, body: {} },
  )
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/', component: { template: '<div />' } }],
  })
  wrapper = mount(StudioElectricalSettingsView, {
    global: { plugins: [createCatalogues(), router] },
  })
  await flushPromises()
  return { f, w: wrapper }
}

const inputs = (w: VueWrapper, id: string) =>
  w.findAll(`[data-testid="${id}"]`).map((i) => i.element as HTMLInputElement)
const amperes = (w: VueWrapper) => inputs(w, 'studio-electrical-max-ampere').map((i) => i.value)
const percents = (w: VueWrapper) =>
  inputs(w, 'studio-electrical-usable-percent').map((i) => i.value)
const posts = (f: ReturnType<typeof stubFetch>) => f.calls.filter((c) => c.method === 'POST')
const toast = () => useToast().toasts.value[0]

async function type(input: HTMLInputElement, text: string) {
  input.value = text
  input.dispatchEvent(new Event('input'))
  input.dispatchEvent(new Event('change'))
  await flushPromises()
}

describe('studio electrical settings', () => {
  it('shows the page header, and a studio without figures as nine rows of 0 A and 100 %', async () => {
    const { w } = await page({ body: { id: 's-1' } })
    expect(w.text()).toContain('Elektromos beállítások')
    expect(w.text()).toContain('Üzlet nézet')
    expect(w.text()).toContain('A stúdió villanyóra/fázis terhelhetőségének beállítása.')
    const cells = w.findAll('[data-testid="studio-electrical-row"]').map((r) =>
      r
        .findAll('td')
        .slice(0, 2)
        .map((c) => c.text())
        .join('/'),
    )
    expect(cells).toEqual(['1/1', '1/2', '1/3', '2/1', '2/2', '2/3', '3/1', '3/2', '3/3'])
    expect(amperes(w)).toEqual(Array(9).fill('0'))
    expect(percents(w)).toEqual(Array(9).fill('100'))
  })

  it('clamps what is typed and saves all nine rows; the answer becomes the active studio', async () => {
    const updated = { id: 's-1', name: 'Belváros', electricalPhaseConfigurations: [] }
    const { f, w } = await page(
      {
        body: {
          id: 's-1',
          electricalPhaseConfigurations: [
            { meterNumber: 1, phaseNumber: 1, maxAmpere: 32 },
            { meterNumber: 2, phaseNumber: 2, maxAmpere: -1, usablePercent: 400 },
            { meterNumber: 5, phaseNumber: 1, maxAmpere: 99, usablePercent: 50 },
          ],
        },
      },
      { body: updated },
    )
    expect(amperes(w)).toEqual(['32', '0', '0', '0', '0', '0', '0', '0', '0'])
    expect(percents(w)).toEqual(['0', '100', '100', '100', '100', '100', '100', '100', '100'])

    await type(inputs(w, 'studio-electrical-usable-percent')[2]!, '150')
    await type(inputs(w, 'studio-electrical-max-ampere')[2]!, '-5')
    await type(inputs(w, 'studio-electrical-max-ampere')[8]!, '25.25')
    await type(inputs(w, 'studio-electrical-usable-percent')[8]!, 'sok')
    expect(percents(w)[2]).toBe('100')
    expect(amperes(w)[2]).toBe('0')
    expect(percents(w)[8]).toBe('0')

    await w.get('[data-testid="studio-electrical-save"]').trigger('click')
    await flushPromises()
    const sent = posts(f)[0]!.body as { electricalPhaseConfigurations: unknown[] }
    expect(Object.keys(sent)).toEqual(['electricalPhaseConfigurations'])
    expect(sent.electricalPhaseConfigurations).toEqual([
      { meterNumber: 1, phaseNumber: 1, maxAmpere: 32, usablePercent: 0 },
      { meterNumber: 1, phaseNumber: 2, maxAmpere: 0, usablePercent: 100 },
      { meterNumber: 1, phaseNumber: 3, maxAmpere: 0, usablePercent: 100 },
      { meterNumber: 2, phaseNumber: 1, maxAmpere: 0, usablePercent: 100 },
      { meterNumber: 2, phaseNumber: 2, maxAmpere: 0, usablePercent: 100 },
      { meterNumber: 2, phaseNumber: 3, maxAmpere: 0, usablePercent: 100 },
      { meterNumber: 3, phaseNumber: 1, maxAmpere: 0, usablePercent: 100 },
      { meterNumber: 3, phaseNumber: 2, maxAmpere: 0, usablePercent: 100 },
      { meterNumber: 3, phaseNumber: 3, maxAmpere: 25.25, usablePercent: 0 },
    ])
    expect(useAppState().studio).toEqual(updated)
    expect(toast()).toMatchObject({
      title: 'Sikeres rögzítés',
      description: 'Az adatok sikeresen rögzítésre kerültek.',
    })
  })

  it.each<[string, unknown]>([
    ['an empty answer', ''],
    ['a record without an id', { ok: true }],
    ['a list', [{ id: 's-1' }]],
  ])('keeps the active studio when the save answers %s', async (_name, body) => {
    await page({ body: { id: 's-1' } }, { body })
    await wrapper!.get('[data-testid="studio-electrical-save"]').trigger('click')
    await flushPromises()
    expect(useAppState().studio).toEqual({ id: 's-1', name: 'Belváros' })
    expect(toast()?.title).toBe('Sikeres rögzítés')
  })

  it('does not switch back when staff changed studio while the save ran', async () => {
    const { f } = await page({ body: { id: 's-1' } }, { body: { id: 's-1', name: 'Belváros' } })
    const answer = { body: { id: 's-1', name: 'Belváros' } }
    f.respond(() => {
      useAppState().setStudio({ id: 's-2' })
      return answer
    })
    await wrapper!.get('[data-testid="studio-electrical-save"]').trigger('click')
    await flushPromises()
    expect(useAppState().studio).toEqual({ id: 's-2' })
  })

  it('a failed load shows the error, no rows and no save', async () => {
    const { f, w } = await page({ status: 500, body: { message: ['nincs', 'stúdió'] } })
    expect(toast()).toMatchObject({
      title: 'Hiba történt',
      description: 'nincs, stúdió',
      variant: 'destructive',
    })
    expect(w.findAll('[data-testid="studio-electrical-row"]')).toHaveLength(0)
    expect(w.find('[data-testid="studio-electrical-save"]').exists()).toBe(false)
    expect(w.find('[data-testid="studio-electrical-load-failed"]').exists()).toBe(true)
    expect(posts(f)).toEqual([])
  })

  it('a failed save shows the error and keeps the rows as typed', async () => {
    const { w } = await page({ body: { id: 's-1' } }, { networkError: 'Failed to fetch' })
    await type(inputs(w, 'studio-electrical-max-ampere')[0]!, '40')
    await w.get('[data-testid="studio-electrical-save"]').trigger('click')
    await flushPromises()
    expect(toast()).toMatchObject({
      title: 'Hiba történt',
      description: 'Hiba a kérés feldolgozása közben.',
    })
    expect(amperes(w)[0]).toBe('40')
    expect(useAppState().studio).toEqual({ id: 's-1', name: 'Belváros' })
  })
})
