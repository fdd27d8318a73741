import { describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h, type Component } from 'vue'
import { useForm } from 'vee-validate'
import * as z from 'zod'
import { createCatalogues } from '@/core/i18n'
import AutoForm from './AutoForm.vue'
import { optionalDay, requiredDay } from './field-schemas'
import { beautify, describeField, fieldShapes, optionKey, shapeOf } from './schema'
import { formatPath, validateValues } from './validation'

async function messages(schema: z.ZodType, values: unknown) {
  return Object.fromEntries((await validateValues(schema, values)).errors)
}

describe('field shapes', () => {
  it('looks through optional, nullable, default and transformation layers', () => {
    const schema = z
      .object({
        name: z.string(),
        nick: z.string().optional(),
        note: z.string().nullable(),
        count: z.number().default(3),
        trimmed: z.string().transform((s) => s.trim()),
        kind: z.enum(['lay_down_tanning_bed', 'stand_up']).optional().default('stand_up'),
        tags: z.array(z.string()),
        address: z.object({ city: z.string() }),
        when: z.date().describe('Mikor'),
      })
      .refine(() => true)
    const shapes = Object.fromEntries(fieldShapes(schema).map((f) => [f.fieldName, f.shape]))
    expect(Object.keys(shapes)).toEqual([
      'name',
      'nick',
      'note',
      'count',
      'trimmed',
      'kind',
      'tags',
      'address',
      'when',
    ])
    expect(shapes.name).toMatchObject({ type: 'string', required: true })
    expect(shapes.nick).toMatchObject({ type: 'string', required: false })
    expect(shapes.note).toMatchObject({ type: 'string', required: false })
    expect(shapes.count).toMatchObject({ type: 'number', required: true, default: 3 })
    expect(shapes.trimmed?.type).toBe('string')
    expect(shapes.kind).toMatchObject({
      type: 'enum',
      default: 'stand_up',
      options: ['lay_down_tanning_bed', 'stand_up'],
    })
    expect(shapes.tags?.type).toBe('array')
    expect(shapes.address?.type).toBe('object')
    expect(shapes.when).toMatchObject({ type: 'date', description: 'Mikor' })
  })

  it('reads a native enumeration by its member values', () => {
    const Kind = { Lay: 'lay', Stand: 'stand' } as const
    expect(shapeOf(z.enum(Kind)).options).toEqual(['lay', 'stand'])
  })

  it.each([
    ['firstName', 'First Name'],
    ['items[3]', 'Items'],
    ['lay_down_tanning_bed', 'Lay_down_tanning_bed'],
  ])('beautify(%s) = %s', (name, text) => expect(beautify(name)).toBe(text))

  it('keys enumeration labels in the option namespace', () => {
    expect(optionKey('lay_down_tanning_bed')).toBe('option.lay_down_tanning_bed')
  })

  it('describes required and existing paths', () => {
    const schema = z.object({ a: z.string(), b: z.array(z.object({ c: z.number().optional() })) })
    expect(describeField(schema, 'a')).toEqual({ required: true, exists: true })
    expect(describeField(schema, 'b[0].c')).toEqual({ required: false, exists: true })
    expect(describeField(schema, 'zzz')).toEqual({ required: false, exists: false })
  })
})

describe('validation messages', () => {
  it('formats paths with list indices in brackets', () => {
    expect(formatPath(['items', 0, 'name'])).toBe('items[0].name')
  })

  it.each<[string, z.ZodType, unknown, string]>([
    ['missing', z.string(), undefined, 'Kötelező'],
    ['null', z.number(), null, 'Kötelező'],
    ['wrong type', z.number(), 'x', 'Érvénytelen'],
    ['literal', z.literal('q'), 'r', 'Érvénytelen, várt érték: q'],
    ['enum', z.enum(['a', 'b']), 'c', "Érvénytelen. Értékkészlet: 'a' | 'b', érték: 'c'"],
    ['enum left empty', z.enum(['a', 'b']), undefined, 'Kötelező'],
    ['email', z.email(), 'x', 'Érvénytelen email'],
    ['url', z.url(), 'x', 'Érvénytelen url'],
    ['uuid', z.uuid(), 'x', 'Érvénytelen uuid'],
    ['datetime', z.iso.datetime(), 'x', 'Érvénytelen dátum'],
    ['regex', z.string().regex(/^a$/), 'b', 'Érvénytelen'],
    ['starts', z.string().startsWith('ab'), 'x', 'Érvénytelen: "ab"-el kell kezdődnie'],
    ['ends', z.string().endsWith('yz'), 'x', 'Érvénytelen: "yz"-el kell végződnie'],
    ['gte', z.number().min(5), 1, 'Többnek kell lennie, mint 5 (vagy egyenlőnek kell lennie)'],
    ['gt', z.number().gt(5), 1, 'Többnek kell lennie, mint 5'],
    ['lte', z.number().max(5), 9, 'Kevesebbnek kell lennie, mint 5 (vagy egyenlőnek kell lennie)'],
    ['lt', z.number().lt(5), 9, 'Kevesebbnek kell lennie, mint 5'],
    ['multiple', z.number().multipleOf(3), 4, 'A számnak oszthatónak kell lennie 3-el'],
    ['min length', z.string().min(3), 'a', 'String must contain at least 3 character(s)'],
    ['max length', z.string().max(1), 'abc', 'String must contain at most 1 character(s)'],
    ['exact length', z.string().length(2), 'abc', 'String must contain exactly 2 character(s)'],
    ['list size', z.array(z.number()).min(2), [1], 'Array must contain at least 2 element(s)'],
    ['invalid date', z.date(), new Date('x'), 'Érvénytelen dátum'],
    ['infinite', z.number(), Infinity, 'Number must be finite'],
    ['custom', z.string().refine(() => false), 'a', 'Érvénytelen'],
    ['own text', z.string().min(3, 'Túl rövid'), 'a', 'Túl rövid'],
  ])('%s', async (_name, schema, value, message) => {
    expect(await messages(z.object({ f: schema }), { f: value })).toEqual({ f: [message] })
  })

  it('names unknown keys and discriminator choices', async () => {
    expect(await messages(z.object({}).strict(), { x: 1 })).toEqual({
      '': ["Érvénytelen kulcs: 'x'"],
    })
    const union = z.discriminatedUnion('k', [
      z.object({ k: z.literal('a') }),
      z.object({ k: z.literal('b') }),
    ])
    expect(await messages(z.object({ u: union }), { u: { k: 'c' } })).toEqual({
      'u.k': ["Érvénytelen. Értékkészlet: 'a' | 'b'"],
    })
  })

  it('replaces a union failure with its members failures and groups by path', async () => {
    const schema = z.object({
      items: z.array(z.object({ n: z.union([z.string().min(2), z.number()]) })),
    })
    const out = await messages(schema, { items: [{ n: 'x' }] })
    expect(out['items[0].n']).toContain('String must contain at least 2 character(s)')
  })
})

/** The builder over a form state of its own, as the form dialog hands it one. */
async function mountWithForm(
  schema: z.ZodType,
  initialValues: Record<string, unknown>,
  i18n: ReturnType<typeof createCatalogues>,
) {
  const Host = defineComponent({
    setup() {
      const form = useForm({ initialValues })
      return () => h(AutoForm as Component, { schema, form })
    },
  })
  const wrapper = mount(Host, { global: { plugins: [i18n] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

describe('the date field speaks as the form dialog’s date buttons', () => {
  it.each([
    ['hu', 'Válassz dátumot...', '2024. május 1.'],
    ['en', 'Pick a date...', 'May 1, 2024'],
  ])('in %s: %s when empty, the long date once chosen', async (language, empty, chosen) => {
    const i18n = createCatalogues()
    i18n.global.locale.value = language as 'hu'
    const schema = z.object({ none: z.date().optional(), when: z.date() })
    const wrapper = await mountWithForm(schema, { when: new Date(2024, 4, 1) }, i18n)
    const buttons = wrapper.findAll('button').map((b) => b.text())
    expect(buttons).toEqual([empty, chosen])
    wrapper.unmount()
  })
})

describe('calendar day fields', () => {
  const schema = z.object({ start: requiredDay(), due: optionalDay() })

  it.each([
    ['a chosen day (local midnight)', new Date(2026, 3, 1), '', { start: '2026-04-01' }],
    ['a loaded day text', '2026-04-01', '2026-05-02', { start: '2026-04-01', due: '2026-05-02' }],
    [
      'a loaded point in time, by its day',
      '2026-04-01T00:00:00.000Z',
      null,
      { start: '2026-04-01' },
    ],
  ])('%s is sent as the day it names', async (_n, start, due, sent) => {
    const { value, errors } = await validateValues(schema, { start, due })
    expect(errors.size).toBe(0)
    expect(value).toEqual(sent)
  })

  it.each([
    ['missing', '', 'Kötelező'],
    ['no day', '2026-02-30', 'Érvénytelen'],
  ])('a %s start day is refused', async (_n, start, message) => {
    expect(await messages(schema, { start })).toEqual({ start: [message] })
  })

  it('the date field shows a loaded day text as that day', async () => {
    const start = z.object({ start: requiredDay() })
    const wrapper = await mountWithForm(start, { start: '2024-05-01' }, createCatalogues())
    expect(wrapper.find('button').text()).toBe('2024. május 1.')
    wrapper.unmount()
  })
})

describe('AutoForm', () => {
  const i18n = createCatalogues()
  const schema = z.object({
    name: z.string(),
    nick: z.string().optional(),
    kind: z.enum(['lay_down_tanning_bed', 'stand_up']),
    tags: z.array(z.string().min(2)).optional(),
  })

  function mountForm(fieldConfig = {}) {
    return mount(AutoForm, {
      props: { schema, fieldConfig },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
  }

  it('marks required fields and lets optional ones be', () => {
    const wrapper = mountForm()
    const labels = wrapper.findAll('label').map((l) => l.text())
    expect(labels).toContain('Name *')
    expect(labels).toContain('Nick')
    wrapper.unmount()
  })

  it('shows "Kötelező" for a required field never filled and emits no submit', async () => {
    const wrapper = mountForm()
    await wrapper.find('form').trigger('submit')
    await vi.waitFor(() => expect(wrapper.text()).toContain('Kötelező'))
    expect(wrapper.emitted('submit')).toBeUndefined()
    wrapper.unmount()
  })

  it('submits the validated values; a typed and cleared text holds the empty text', async () => {
    const wrapper = mountForm({ kind: { component: 'radio' } })
    const input = wrapper.find('input[type="text"]')
    await input.setValue('Anna')
    await input.setValue('')
    await wrapper.find('button[role="radio"][value="stand_up"]').trigger('click')
    expect(wrapper.text()).toContain('Stand_up')
    await wrapper.find('form').trigger('submit')
    await vi.waitFor(() =>
      expect(wrapper.emitted('submit')?.[0]?.[0]).toMatchObject({ name: '', kind: 'stand_up' }),
    )
    wrapper.unmount()
  })

  it('appends a list element with Add and validates it by the element type', async () => {
    const wrapper = mountForm()
    const add = wrapper.findAll('button').find((b) => b.text() === 'Add')
    expect(add).toBeDefined()
    await add!.trigger('click')
    await flushPromises()
    const inputs = wrapper.findAll('input[type="text"]')
    expect(inputs.length).toBe(3)
    await inputs[2]!.setValue('x')
    await wrapper.find('form').trigger('submit')
    await vi.waitFor(() =>
      expect(wrapper.text()).toContain('String must contain at least 2 character(s)'),
    )
    wrapper.unmount()
  })
})
