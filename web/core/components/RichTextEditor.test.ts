import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import * as z from 'zod'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { stubFetch } from '@/services/testing/fetch-stub'
import { sanitizeHtml } from '@/lib/sanitize'
import { ModalForm } from '.'
import RichTextEditor from './RichTextEditor.vue'
import { resetToasts } from './use-toast'
import { richTextIn, richTextOut } from './rich-text'

// This test DOM does not run the real sanitiser faithfully (the browser tests cover it),
// so a stand-in that drops scripts and event attributes shows that every value in and
// out of the editor goes through the one sanitiser.
vi.mock('@/lib/sanitize', () => ({
  sanitizeHtml: vi.fn((html: string) => {
    const box = document.createElement('template')
    box.innerHTML = html
    for (const script of box.content.querySelectorAll('script')) script.remove()
    for (const element of box.content.querySelectorAll('*'))
      for (const name of element.getAttributeNames())
        if (name.startsWith('on')) element.removeAttribute(name)
    return box.innerHTML
  }),
}))
const sanitizer = vi.mocked(sanitizeHtml)

let mounted: VueWrapper[] = []
beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  useAppState().setStudio({ id: 's-1' })
  resetToasts()
})
afterEach(() => {
  for (const w of mounted) w.unmount()
  mounted = []
  document.body.innerHTML = ''
})

/** The editor builds its editable area once mounted. */
async function mountEditor(props: Record<string, unknown>) {
  const wrapper = mount(RichTextEditor, {
    props: { id: 'rte', ...props },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  mounted.push(wrapper)
  await flushPromises()
  return wrapper
}
const editable = () => document.getElementById('rte')!
const emitted = (wrapper: VueWrapper) =>
  (wrapper.emitted('update:modelValue') ?? []).map(([value]) => value)

/** Lets the editor read what changed in its document and hand out the new value. */
async function settle() {
  await new Promise((r) => setTimeout(r, 0))
  await flushPromises()
}
/** Types as the browser would: it changes the editable text, the editor reads it back. */
async function typeInto(paragraph: Element, text: string) {
  paragraph.textContent = text
  await settle()
}
async function selectAll() {
  const range = document.createRange()
  range.selectNodeContents(editable())
  editable().focus()
  const selection = window.getSelection()!
  selection.removeAllRanges()
  selection.addRange(range)
  document.dispatchEvent(new Event('selectionchange'))
  await settle()
}
const tool = (name: string) =>
  document.querySelector<HTMLButtonElement>(`[role="toolbar"] button[aria-label="${name}"]`)!

describe('richTextIn and richTextOut', () => {
  it.each([
    [null, ''],
    [undefined, ''],
    [42, ''],
    ['', ''],
    ['<p onclick="x()">a</p>', '<p>a</p>'],
  ])('in: %j -> %j', (value, out) => {
    expect(richTextIn(value)).toBe(out)
  })

  it.each([
    ['<p></p>', '', ''],
    ['<p>  </p>', '  ', ''],
    ['<ul><li><p></p></li></ul>', '', ''],
    ['<p>a<img src="x" onerror="x()"></p>', 'a', '<p>a<img src="x"></p>'],
  ])('out: %j -> %j', (html, text, out) => {
    expect(richTextOut(html, text)).toBe(out)
  })
})

describe('RichTextEditor', () => {
  it('shows the initial markup only as sanitised, names its toolbar and its area', async () => {
    await mountEditor({
      modelValue:
        '<p>Fekvő <strong>gép</strong><img src="x" onerror="alert(1)"></p><script>alert(2)</script>',
      labelledby: 'the-label',
    })
    expect(editable().innerHTML).toBe('<p>Fekvő <strong>gép</strong></p>')
    expect(editable().getAttribute('aria-labelledby')).toBe('the-label')
    expect(editable().getAttribute('contenteditable')).toBe('true')
    expect(sanitizer).toHaveBeenCalledWith(expect.stringContaining('<script>'))
    expect(
      [...document.querySelectorAll('[role="toolbar"] button')].map((b) =>
        b.getAttribute('aria-label'),
      ),
    ).toEqual([
      'Félkövér',
      'Dőlt',
      'Címsor',
      'Felsorolás',
      'Számozott lista',
      'Visszavonás',
      'Mégis',
    ])
  })

  it('hands out the typed text as markup, bold on a press, and nothing for an emptied document', async () => {
    const wrapper = await mountEditor({ modelValue: '<p>Fekvő</p>' })
    await typeInto(editable().querySelector('p')!, 'Álló gép')
    expect(emitted(wrapper).at(-1)).toBe('<p>Álló gép</p>')

    await selectAll()
    tool('Félkövér').click()
    await settle()
    expect(emitted(wrapper).at(-1)).toBe('<p><strong>Álló gép</strong></p>')
    // The toolbar follows the document a couple of frames later.
    await vi.waitFor(() => expect(tool('Félkövér').getAttribute('aria-pressed')).toBe('true'))
    // What goes out is what the sanitiser gave back for the editor's markup.
    expect(sanitizer.mock.calls.at(-1)![0]).toBe('<p><strong>Álló gép</strong></p>')

    await typeInto(editable().querySelector('p')!, '')
    expect(emitted(wrapper).at(-1)).toBe('')
  })

  it('follows a new value from its parent, but not its own echo', async () => {
    const wrapper = await mountEditor({ modelValue: '' })
    await typeInto(editable().querySelector('p')!, 'első')
    const calls = sanitizer.mock.calls.length
    await wrapper.setProps({ modelValue: '<p>első</p>' })
    expect(sanitizer.mock.calls.length).toBe(calls)

    await wrapper.setProps({ modelValue: '<h3>Más</h3><p onmouseover="x()">szöveg</p>' })
    expect(editable().innerHTML).toBe('<h3>Más</h3><p>szöveg</p>')
    expect(emitted(wrapper)).toEqual(['<p>első</p>'])
  })

  it('takes no input and offers no tool while disabled', async () => {
    const wrapper = await mountEditor({ modelValue: '<p>x</p>', disabled: true })
    expect(editable().getAttribute('contenteditable')).toBe('false')
    expect(editable().getAttribute('aria-disabled')).toBe('true')
    expect(tool('Félkövér').disabled).toBe(true)
    await wrapper.setProps({ disabled: false })
    expect(editable().getAttribute('contenteditable')).toBe('true')
    expect(tool('Félkövér').disabled).toBe(false)
  })
})

describe('ModalForm description', () => {
  const schema = z.object({
    name: z.string().optional(),
    description: z.string().min(1, 'Kötelező'),
  })

  function openForm(id: string) {
    const wrapper = mount(ModalForm, {
      props: { id, isOpen: true, service: 'studioApiService', schema },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    mounted.push(wrapper as VueWrapper)
    return wrapper
  }
  async function submit() {
    document
      .querySelector('[data-testid="modal-form"] form')!
      .dispatchEvent(new Event('submit', { cancelable: true }))
    for (let i = 0; i < 5; i++) await settle()
  }
  const area = () => document.querySelector<HTMLElement>('[data-testid="rich-text-editor"]')!
  const label = () => document.getElementById(area().getAttribute('aria-labelledby')!)!

  it('counts the editor text for a required description and sends its markup', async () => {
    const f = stubFetch({ body: { id: 'st-9' } })
    const wrapper = openForm('create')
    await flushPromises()
    expect(label().getAttribute('for')).toBe(area().id)
    expect(label().textContent).toContain(' *')

    await submit()
    expect(f.calls.filter((c) => c.method !== 'GET')).toEqual([])
    expect(document.body.textContent).toContain('Kötelező')

    await typeInto(area().querySelector('p')!, 'Belvárosi stúdió')
    await submit()
    expect(
      f.calls.filter((c) => c.method !== 'GET').map((c) => [c.method, c.path, c.body]),
    ).toEqual([['POST', '/studios', { description: '<p>Belvárosi stúdió</p>' }]])
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('shows the loaded description and keeps the typed one after a refused save', async () => {
    const f = stubFetch((call) =>
      call.method === 'GET'
        ? { body: { id: 'st-1', name: 'A', description: '<p>Régi <em>leírás</em></p>' } }
        : { status: 400, body: { message: 'nem jó' } },
    )
    openForm('st-1')
    await flushPromises()
    await settle()
    expect(area().innerHTML).toBe('<p>Régi <em>leírás</em></p>')

    await typeInto(area().querySelector('p')!, 'Új')
    await submit()
    await submit()
    const bodies = f.calls.filter((c) => c.method !== 'GET').map((c) => c.body)
    expect(bodies).toEqual([
      { name: 'A', description: '<p>Új</p>' },
      { name: 'A', description: '<p>Új</p>' },
    ])
    expect(area().innerHTML).toBe('<p>Új</p>')
  })
})
