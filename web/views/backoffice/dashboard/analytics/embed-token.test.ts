import { createHmac } from 'node:crypto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import DashboardOverviewView from './DashboardOverviewView.vue'
import {
  ANALYTICS_SETTINGS,
  embedAddress,
  usableAnalyticsSettings,
  type AnalyticsSettings,
} from './embed-token'

const KEY = '0123456789abcdef'.repeat(4)
const SETTINGS: AnalyticsSettings = { baseUrl: 'https://analytics.example.test', embedKey: KEY }
const NOW = Date.UTC(2026, 2, 14, 9, 30, 15, 750)
const IAT = Math.floor(NOW / 1000)

const decode = (part: string) => Buffer.from(part, 'base64url').toString('utf8')

/** The token of an embed address, checked with Node's own HMAC over the key text's bytes. */
function verified(address: string) {
  const prefix = `${SETTINGS.baseUrl}/#`
  expect(address.startsWith(prefix)).toBe(true)
  const token = address.slice(prefix.length)
  const [header, payload, signature] = token.split('.')
  const expected = createHmac('sha256', Buffer.from(KEY, 'utf8'))
    .update(`${header}.${payload}`)
    .digest('base64url')
  expect(signature).toBe(expected)
  return { header: decode(header!), payload: decode(payload!) }
}

describe('embed tokens', () => {
  it('signs the header and claims byte for byte, expiring an hour after issue', () => {
    expect(verified(embedAddress(SETTINGS, null, NOW))).toEqual({
      header: '{"alg":"HS256"}',
      payload: `{"resource":{"dashboard":2},"params":{"studio":[]},"exp":${IAT + 3600},"iat":${IAT}}`,
    })
    expect(JSON.parse(verified(embedAddress(SETTINGS, 's-2', NOW)).payload).params).toEqual({
      studio: ['s-2'],
    })
  })

  it.each([
    ['no address', { baseUrl: '', embedKey: KEY }],
    ['no key', { baseUrl: SETTINGS.baseUrl, embedKey: '' }],
    ['a key of 63 characters', { baseUrl: SETTINGS.baseUrl, embedKey: KEY.slice(1) }],
    ['a key that is not hexadecimal', { baseUrl: SETTINGS.baseUrl, embedKey: `${KEY.slice(1)}g` }],
    ['an address that is not http(s)', { baseUrl: 'javascript:alert(1)', embedKey: KEY }],
  ])('counts %s as not configured', (_name, settings) => {
    expect(usableAnalyticsSettings(settings)).toBeNull()
  })

  it('takes an address with a trailing slash as the same server', () => {
    expect(usableAnalyticsSettings({ baseUrl: `${SETTINGS.baseUrl}/`, embedKey: KEY })).toEqual(
      SETTINGS,
    )
  })
})

describe('the detailed statistics page', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(NOW)
  })
  afterEach(() => vi.useRealTimers())

  function mountPage(settings: AnalyticsSettings = SETTINGS) {
    return mount(DashboardOverviewView, {
      props: { selectedStudio: null, dateFrom: '2026-03-14', dateTo: '2026-03-14' },
      global: {
        plugins: [
          createCatalogues(),
          createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: {} }] }),
        ],
        provide: { [ANALYTICS_SETTINGS as symbol]: settings },
        stubs: { StudioSelector: true },
      },
    })
  }
  const studios = (page: ReturnType<typeof mountPage>) =>
    page.findAllComponents({ name: 'StudioSelector' })
  const studioList = (page: ReturnType<typeof mountPage>, frame: string) => {
    const src = page.get(`[data-testid="analytics-frame-${frame}"]`).attributes('src')!
    return JSON.parse(verified(src).payload).params.studio as string[]
  }

  it('signs for all studios, then for the chosen one, then for all again', async () => {
    const page = mountPage()
    await nextTick()
    expect(studioList(page, 'main')).toEqual([])
    await studios(page)[0]!.vm.$emit('change', { id: 'X', name: 'Napfény X' })
    await nextTick()
    expect(studioList(page, 'main')).toEqual(['X'])
    await page.get('[data-testid="analytics-main-clear"]').trigger('click')
    await nextTick()
    expect(studioList(page, 'main')).toEqual([])
    expect(page.find('[data-testid="analytics-main-clear"]').exists()).toBe(false)
  })

  it('adds the comparison frame while a second studio is chosen and starts its selector over', async () => {
    const page = mountPage()
    await nextTick()
    const before = studios(page)[1]!
    const first = before.vm.$.uid
    await before.vm.$emit('change', { id: 'Y', name: 'Napfény Y' })
    await nextTick()
    expect(studioList(page, 'compare')).toEqual(['Y'])
    expect(studioList(page, 'main')).toEqual([])
    await page.get('[data-testid="analytics-compare-clear"]').trigger('click')
    await nextTick()
    expect(page.find('[data-testid="analytics-frame-compare"]').exists()).toBe(false)
    // A fresh selector, showing its default text again.
    expect(studios(page)[1]!.vm.$.uid).not.toBe(first)
    expect(studios(page)[1]!.props('defaultString')).toBe('Nincs kiválasztva')
  })

  it('shows a notice and no frame while the settings cannot sign', async () => {
    const page = mountPage({ baseUrl: SETTINGS.baseUrl, embedKey: '' })
    await nextTick()
    expect(page.get('[data-testid="analytics-not-configured"]').text()).toBe(
      'Az analitika nincs beállítva.',
    )
    expect(page.find('iframe').exists()).toBe(false)
  })
})
