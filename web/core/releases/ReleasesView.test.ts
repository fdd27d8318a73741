import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import { resetToasts, useToast } from '@/core/components/use-toast'
import {
  installDesktopBridgeFake,
  removeDesktopBridgeFake,
  type ScriptedAnswer,
} from '@/testing/desktop-bridge-fake'
import ReleasesView from './ReleasesView.vue'
import { COPIED_RESET_MS } from './release-logic'

async function mountView() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/releases', component: ReleasesView }],
  })
  await router.push('/releases')
  const w = mount(ReleasesView, { global: { plugins: [createCatalogues(), router] } })
  await flushPromises()
  return w
}

type View = Awaited<ReturnType<typeof mountView>>
const cards = (w: View) => w.findAll('[data-testid="release-card"]')
const card = (w: View, version: string) => w.find(`[data-version="${version}"]`)
const flagged = (w: View, attr: 'data-current' | 'data-open') =>
  cards(w)
    .filter((c) => c.attributes(attr) === 'true')
    .map((c) => c.attributes('data-version'))

function setClipboard(clipboard: unknown) {
  Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true })
}

beforeEach(() => resetToasts())
afterEach(() => {
  Reflect.deleteProperty(navigator, 'clipboard')
  Reflect.deleteProperty(document, 'execCommand')
  removeDesktopBridgeFake()
  vi.useRealTimers()
})

describe('ReleasesView', () => {
  it('in a browser marks the newest release latest and current and opens it', async () => {
    const w = await mountView()
    expect(w.find('[data-testid="page-header"]').text()).toContain('Verziók')
    expect(cards(w)).toHaveLength(10)
    expect(flagged(w, 'data-current')).toEqual(['26.9.1'])
    expect(flagged(w, 'data-open')).toEqual(['26.9.1'])
    const newest = card(w, '26.9.1')
    expect(newest.find('[data-testid="release-latest"]').text()).toBe('latest')
    expect(newest.find('[data-testid="release-current"]').text()).toBe('jelenlegi')
    expect(newest.find('[data-testid="release-meta"]').text()).toBe('18 változás · 2026-09-15')
    expect(newest.findAll('[data-testid="release-project"]').map((b) => b.text())).toEqual([
      'Kestrow',
      'Kiosk',
    ])
    expect(newest.findAll('[data-testid="release-change"]')).toHaveLength(18)
    expect(newest.find('[data-testid="release-change"]').text()).toContain('Újdonság')
    expect(w.findAll('[data-testid="release-latest"]')).toHaveLength(1)
    expect(w.find('[data-testid="releases-missing-note"]').exists()).toBe(false)
  })

  it('opens and closes cards by their header, several at once', async () => {
    const w = await mountView()
    await card(w, '26.6.15').find('[data-testid="release-toggle"]').trigger('click')
    await card(w, '26.6.7').find('[data-testid="release-toggle"]').trigger('keydown.enter')
    expect(flagged(w, 'data-open')).toEqual(['26.9.1', '26.6.15', '26.6.7'])
    await card(w, '26.9.1').find('[data-testid="release-toggle"]').trigger('click')
    expect(flagged(w, 'data-open')).toEqual(['26.6.15', '26.6.7'])
    expect(card(w, '26.6.15').findAll('[data-testid="release-change"]')).toHaveLength(2)
  })

  it.each<[string, ScriptedAnswer, string[], string | null]>([
    ['a version without notes', { result: '26.9.9' }, [], '26.9.9'],
    ['a version with notes', { result: '26.6.18' }, ['26.6.18'], null],
    ['a failed version query', { error: 'denied' }, ['26.9.1'], null],
  ])('inside the desktop program, %s', async (_name, answer, current, missing) => {
    installDesktopBridgeFake({ answers: { 'plugin:app|version': answer } })
    const w = await mountView()
    expect(flagged(w, 'data-current')).toEqual(current)
    expect(flagged(w, 'data-open')).toEqual(current)
    const note = w.find('[data-testid="releases-missing-note"]')
    if (missing === null) expect(note.exists()).toBe(false)
    else
      expect(note.text()).toBe(
        `A telepített verzióhoz még nincs release note rögzítve: ${missing}.`,
      )
  })

  it('copies the summary without toggling the card and resets the button after 2.5 s', async () => {
    vi.useFakeTimers()
    const writeText = vi.fn(() => Promise.resolve())
    setClipboard({ writeText })
    const w = await mountView()
    const single = card(w, '26.6.15')
    const button = single.find('[data-testid="release-copy"]')
    expect(button.text()).toBe('Másolás')
    await button.trigger('click')
    await flushPromises()
    expect(single.attributes('data-open')).toBe('false')
    expect(writeText).toHaveBeenCalledWith(expect.stringMatching(/^Orvanta v26\.6\.15 – /))
    expect(button.text()).toBe('Kimásolva')
    expect(useToast().toasts.value[0]).toMatchObject({
      title: 'Release note kimásolva',
      description: 'A v26.6.15 összefoglalója a vágólapra került.',
    })

    // Another copy before the first one's time is up keeps its own mark.
    vi.advanceTimersByTime(COPIED_RESET_MS - 100)
    const other = card(w, '26.6.7').find('[data-testid="release-copy"]')
    await other.trigger('click')
    await flushPromises()
    expect(button.text()).toBe('Másolás')
    vi.advanceTimersByTime(200)
    await flushPromises()
    expect(other.text()).toBe('Kimásolva')
    vi.advanceTimersByTime(COPIED_RESET_MS)
    await flushPromises()
    expect(other.text()).toBe('Másolás')
  })

  it('shows the destructive toast when the browser refuses the clipboard', async () => {
    setClipboard({ writeText: () => Promise.reject(new DOMException('denied', 'NotAllowedError')) })
    const w = await mountView()
    const button = card(w, '26.9.1').find('[data-testid="release-copy"]')
    await button.trigger('click')
    await flushPromises()
    expect(button.text()).toBe('Másolás')
    expect(useToast().toasts.value[0]).toMatchObject({
      title: 'Nem sikerült a másolás',
      description: 'A böngésző nem engedélyezte a vágólap használatát.',
      variant: 'destructive',
    })
  })

  it.each([
    [true, 'Release note kimásolva'],
    [false, 'Nem sikerült a másolás'],
  ])('without a clipboard API falls back to the copy command (copied: %s)', async (ok, title) => {
    setClipboard(undefined)
    let copied = ''
    const exec = vi.fn(() => {
      copied = document.querySelector('textarea')?.value ?? ''
      return ok
    })
    Object.defineProperty(document, 'execCommand', { value: exec, configurable: true })
    const w = await mountView()
    await card(w, '26.6.15').find('[data-testid="release-copy"]').trigger('click')
    await flushPromises()
    expect(exec).toHaveBeenCalledWith('copy')
    expect(copied).toContain('• A kioszk újraindítás után is a beállított stúdióval indul.')
    expect(document.querySelector('textarea')).toBeNull()
    expect(useToast().toasts.value[0]?.title).toBe(title)
  })
})
