import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import * as z from 'zod'
import { createCatalogues } from '@/core/i18n'

const service = { getName: () => 'shifts', getFormattedName: () => 'shifts', getOne: vi.fn() }
vi.mock('@/services/api-service-factory', () => ({
  useApiServiceFactory: () => ({ getService: () => service }),
}))

const { default: ModalForm } = await import('./ModalForm.vue')

beforeEach(() => setActivePinia(createPinia()))
afterEach(() => {
  document.body.innerHTML = ''
})

describe('the date controls of one dialog agree', () => {
  it.each([
    ['hu', 'Válassz dátumot...', '2024. május 1.'],
    ['en', 'Pick a date...', 'May 1, 2024'],
  ])(
    'in %s the dialog’s day buttons and the builder’s date field read alike',
    async (language, empty, day) => {
      const i18n = createCatalogues()
      i18n.global.locale.value = language as 'hu'
      const wrapper = mount(ModalForm, {
        props: {
          isOpen: true,
          id: 'create',
          service: 'shiftApiService',
          schema: z.object({
            start: z.string().optional(),
            end: z.string().optional(),
            when: z.date().optional(),
            none: z.date().optional(),
          }),
          entity: { start: '2024-05-01', end: '', when: new Date(2024, 4, 1), none: undefined },
        },
        global: { plugins: [i18n] },
        attachTo: document.body,
      })
      await flushPromises()
      // The dialog's own start and end buttons first, then the builder's date fields.
      const texts = [...document.querySelectorAll('form button')].map((b) => b.textContent?.trim())
      expect(texts).toEqual([day, empty, day, empty])
      wrapper.unmount()
    },
  )
})

describe('the day pop-over’s month and year choice', () => {
  it('moves the shown month to the chosen year and month, and a day there is kept', async () => {
    const { Select } = await import('@/core/ui/select')
    const i18n = createCatalogues()
    i18n.global.locale.value = 'en'
    const wrapper = mount(ModalForm, {
      props: {
        isOpen: true,
        id: 'create',
        service: 'shiftApiService',
        schema: z.object({ start: z.string() }),
        entity: { start: '2025-03-15' },
      },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    await flushPromises()
    document.querySelector<HTMLButtonElement>('form button')!.click()
    await flushPromises()
    const shownDays = () =>
      [...document.querySelectorAll('[data-reka-calendar-cell-trigger]:not([data-outside-view])')]
        .map((cell) => cell.getAttribute('data-value'))
        .filter(Boolean)
    expect(shownDays()[0]).toBe('2025-03-01')
    const [year, month] = wrapper.findAllComponents(Select)
    year!.vm.$emit('update:modelValue', 2027)
    await flushPromises()
    month!.vm.$emit('update:modelValue', 2)
    await flushPromises()
    expect(shownDays()).toHaveLength(28)
    expect(shownDays()[0]).toBe('2027-02-01')
    const choice = document.querySelector('[data-testid="calendar-month-year"]')!
    expect(choice.textContent).toContain('2027')
    expect(choice.textContent).toContain('February')
    document.querySelector<HTMLElement>('[data-value="2027-02-20"]')!.click()
    await flushPromises()
    expect(document.querySelector('form button')!.textContent).toContain('February 20, 2027')
    wrapper.unmount()
  })
})

describe('a dialog that loads its record', () => {
  it('takes no typing until the record has arrived, then shows the stored values', async () => {
    let answer!: (record: unknown) => void
    service.getOne.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    const i18n = createCatalogues()
    const wrapper = mount(ModalForm, {
      props: {
        isOpen: true,
        id: 'p-1',
        service: 'shiftApiService',
        schema: z.object({ minutePrice: z.number().optional() }),
      },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    await flushPromises()
    const input = () => document.querySelector<HTMLInputElement>('form input')!
    // The browser disables every control of a disabled fieldset; the test document does not.
    const locked = () => input().closest('fieldset')?.disabled ?? false
    expect(locked()).toBe(true)
    answer({ minutePrice: 250 })
    await flushPromises()
    expect(locked()).toBe(false)
    expect(input().value).toBe('250')
    wrapper.unmount()
  })
})

describe('the controls drawn as buttons are named by their field’s label', () => {
  it('a select, a look-up, a colour and a day say which field they are', async () => {
    const i18n = createCatalogues()
    i18n.global.locale.value = 'en'
    const wrapper = mount(ModalForm, {
      props: {
        isOpen: true,
        id: 'create',
        service: 'shiftApiService',
        schema: z.object({
          kind: z.enum(['morning', 'evening']),
          userId: z.string(),
          color: z.string().optional(),
          start: z.string().optional(),
        }),
        entity: { start: '2024-05-01' },
      },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    await flushPromises()
    const textOf = (ids: string) =>
      ids
        .split(' ')
        .map((id) =>
          document
            .getElementById(id)
            ?.textContent?.replace(/\s*\*\s*$/, '')
            .trim(),
        )
        .join(' | ')
    const controls = [...document.querySelectorAll('form [role="combobox"], form button')]
      .filter((el, i, all) => all.indexOf(el) === i)
      .map((el) => textOf(el.getAttribute('aria-labelledby') ?? ''))
    expect(controls.sort()).toEqual(
      [
        'shifts.kind.title',
        'shifts.userId.title',
        'shifts.color.title',
        'shifts.start.title | May 1, 2024',
      ].sort(),
    )
    wrapper.unmount()
  })
})
