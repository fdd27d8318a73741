import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import { APP_STATE_KEYS, useAppState } from '@/core/stores/app-state'
import type { Studio } from '@/services/models'
import SettingsView from './SettingsView.vue'

const tokenWith = (roles: string[]) => `x.${btoa(JSON.stringify({ realm_access: { roles } }))}.y`

async function mountAt(studio: Studio, roles: string[]) {
  localStorage.setItem(APP_STATE_KEYS.jwt, tokenWith(roles))
  setActivePinia(createPinia())
  useAppState().setStudio(studio)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/', component: { render: () => null } }],
  })
  const wrapper = mount(SettingsView, {
    global: { plugins: [createCatalogues(), router] },
    attachTo: document.body,
  })
  await flushPromises()
  return wrapper
}

const tileTexts = (wrapper: Awaited<ReturnType<typeof mountAt>>) =>
  wrapper.findAll('[data-testid="sub-menu-tile"]').map((t) => t.find('span').text())

beforeEach(() => {
  localStorage.clear()
  // The studio's dialogs read their records when the hub mounts; they get empty ones.
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response('{}', { headers: { 'Content-Type': 'application/json' } })),
  )
})
afterEach(() => {
  vi.unstubAllGlobals()
  document.body.innerHTML = ''
})

describe('SettingsView', () => {
  it('shows the company tiles at root and rebuilds them when the studio switches', async () => {
    const wrapper = await mountAt({ id: 'root' } as Studio, ['manager'])
    const company = tileTexts(wrapper)
    expect(company).toHaveLength(8)
    expect(company[0]).toBe('Cégek')
    expect(company[2]).toBe('Deviza váltók')

    useAppState().setStudio({ id: 's-1', name: 'Napfény Belváros' } as Studio)
    await flushPromises()
    const studio = tileTexts(wrapper)
    expect(studio).toHaveLength(15)
    expect(studio[0]).toBe('Üzlet beállítások')
    expect(studio.at(-1)).toBe('Rendszer naplófájlok')

    useAppState().setStudio({ id: 'root' } as Studio)
    await flushPromises()
    expect(tileTexts(wrapper)).toEqual(company)
    wrapper.unmount()
  })

  it.each([
    ['root', 'root', ['Deviza váltók']],
    ['a studio', 's-1', []],
  ])(
    'shows a user without a settings role at %s only the tiles for everyone',
    async (_n, id, shown) => {
      const wrapper = await mountAt({ id } as Studio, ['employee'])
      expect(tileTexts(wrapper)).toEqual(shown)
      wrapper.unmount()
    },
  )

  it('shows no desktop footer in a plain browser', async () => {
    const wrapper = await mountAt({ id: 'root' } as Studio, ['admin'])
    expect(wrapper.find('[data-testid="settings-desktop-footer"]').exists()).toBe(false)
    wrapper.unmount()
  })
})
