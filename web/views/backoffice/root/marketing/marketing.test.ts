import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'
import { REDACTED, sanitizeValue } from '@/services/xhr-log'
import {
  campaignUnsavable,
  chanceText,
  couponAmountText,
  pointsText,
  qrFileName,
} from './marketing-view'
import { dataUrlBytes, gameQrImage } from './game-qr'

const campaigns = {
  getName: () => 'campaigns',
  getFormattedName: () => 'campaigns',
  getOne: vi.fn(),
  create: vi.fn(),
  update: vi.fn(),
  getAll: vi.fn(async () => ({ items: [] })),
}
vi.mock('@/services/api-service-factory', () => ({
  useApiServiceFactory: () => ({ getService: () => campaigns }),
}))

const { default: CampaignEdit } = await import('./CampaignEdit.vue')

describe('how the marketing lists read their records', () => {
  it.each([
    ['Nyári Játék!', 'nyari-jatek-aktivacios-kod.png'],
    ['!!!', 'jatek-aktivacios-kod.png'],
    ['  Őszi   kerék, 2026  ', 'oszi-kerek-2026-aktivacios-kod.png'],
    [null, 'jatek-aktivacios-kod.png'],
  ])('the QR code of %j is saved as %s', (name, file) => {
    expect(qrFileName(name)).toBe(file)
  })

  it.each([
    [-5, '0%'],
    [0, '0%'],
    [12.5, '12.5%'],
    ['x', '0%'],
  ])('a prize with chance %j lists as %s', (chance, text) => {
    expect(chanceText(chance)).toBe(text)
  })

  it('percent coupons read as a percentage, amount coupons in forints', () => {
    expect(couponAmountText('percent', 15)).toBe('15%')
    expect(couponAmountText('amount', 1500)).toBe(DataTableUtils.formatCurrency(1500))
    expect(couponAmountText('amount', 1500)).toMatch(/^1500\sFt$/)
    expect(pointsText(300)).toBe('300 pont')
  })

  it.each([
    [0, ['grey', 'grey', 'grey', 'grey', 'grey']],
    [5, ['yellow', 'yellow', 'yellow', 'yellow', 'yellow']],
  ])('a review of %i stars', (score, colours) => {
    expect(DataTableUtils.review(score).map((s) => (s as { color?: string }).color)).toEqual(
      colours,
    )
  })

  it('the mail-server password never reaches the request log', () => {
    const logged = sanitizeValue({ smtpHost: 'h', smtpPassword: 'titok' }) as Record<
      string,
      unknown
    >
    expect(logged).toEqual({ smtpHost: 'h', smtpPassword: REDACTED })
  })
})

describe('a game QR code', () => {
  it('is a PNG of 640 pixels, whose bytes are what is saved', async () => {
    const url = await gameQrImage('NYAR2026')
    expect(url.startsWith('data:image/png;base64,')).toBe(true)
    const bytes = dataUrlBytes(url)
    expect([...bytes.slice(0, 4)]).toEqual([0x89, 0x50, 0x4e, 0x47])
    // The IHDR chunk holds the width, big-endian, from byte 16.
    const width = new DataView(bytes.buffer).getUint32(16)
    expect(width).toBe(640)
  })
})

describe('a campaign that cannot be read whole is not saved', () => {
  it.each([
    ['conditions that did not parse', { orFilters: '[{"andFilters"', benefits: [] }, true],
    ['rewards as an object', { orFilters: [], benefits: {} }, true],
    ['no lists yet', { name: 'x' }, false],
    ['empty lists', { orFilters: [], benefits: [] }, false],
    ['lists left null', { orFilters: null, benefits: null }, false],
  ])('%s', (_case, campaign, refused) => {
    expect(campaignUnsavable(campaign) !== undefined).toBe(refused)
  })
})

describe('the campaign form', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.clearAllMocks()
  })
  afterEach(() => {
    document.body.innerHTML = ''
  })

  function open(id: string) {
    return mount(CampaignEdit, {
      props: { id },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
  }
  const submit = () =>
    document.querySelector<HTMLButtonElement>('[data-testid="modal-form-submit"]')!

  it('offers no save for a campaign whose conditions did not parse, and says why', async () => {
    campaigns.getOne.mockResolvedValue({ id: 'k', name: 'Sérült', orFilters: '[{', benefits: [] })
    const wrapper = open('k')
    await flushPromises()
    expect(document.querySelector('[data-testid="modal-form-unsavable"]')?.textContent).toContain(
      'A kampány feltételei nem olvashatók, ezért nem menthető.',
    )
    expect(submit().disabled).toBe(true)
    expect(document.querySelector('[data-testid="campaign-filters"]')).toBeNull()
    wrapper.unmount()
  })

  it('edits the lists of the loaded campaign in place', async () => {
    campaigns.getOne.mockResolvedValue({ id: 'k', name: 'Nyár', orFilters: [], benefits: [] })
    const wrapper = open('k')
    await flushPromises()
    expect(submit().disabled).toBe(false)
    document.querySelector<HTMLButtonElement>('[data-testid="campaign-or-add"]')!.click()
    await flushPromises()
    expect(document.querySelectorAll('[data-testid="campaign-group"]')).toHaveLength(1)
    wrapper.unmount()
  })
})
