import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { resetToasts, useToast } from '@/core/components/use-toast'
import { stubFetch, type RecordedFetch, type StubAnswer } from '@/services/testing/fetch-stub'
import { installDesktopBridgeFake, removeDesktopBridgeFake } from '@/testing/desktop-bridge-fake'
import DocumentModalComponent from './DocumentModalComponent.vue'

const TYPES = { items: [{ id: 'dt-1', name: 'Munkaszerződés' }], meta: {} }
const pdf = (name: string) => ({ id: `m-${name}`, originalFilename: name })

beforeEach(() => {
  setActivePinia(createPinia())
  resetToasts()
  localStorage.clear()
  vi.useFakeTimers({ now: new Date('2025-03-10T10:00:00Z'), toFake: ['Date'] })
})
afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
  removeDesktopBridgeFake()
  document.body.innerHTML = ''
})

function backEnd(overrides: (call: RecordedFetch) => StubAnswer | undefined = () => undefined) {
  let stored: unknown[] = [
    { id: 'd-old', status: 'expired', media: pdf('regi.pdf'), expiresAt: '2024-01-01T00:00:00Z' },
  ]
  return stubFetch((call) => {
    const own = overrides(call)
    if (own) return own
    if (call.path.endsWith('/document-types/target/employee')) return { body: TYPES }
    if (call.method === 'GET' && call.path.endsWith('/documents')) return { body: stored }
    if (call.method === 'PUT' && call.path.endsWith('/media')) return { body: { id: 'm-new' } }
    if (call.method === 'POST' && call.path.endsWith('/documents')) {
      const body = call.body as { expiresAt: string }
      stored = [
        ...stored,
        { id: 'd-new', status: 'active', media: pdf('uj.pdf'), expiresAt: body.expiresAt },
      ]
      return { status: 201, body: {} }
    }
    if (call.path.endsWith('/download')) return { body: new Uint8Array([0x25, 0x50]) }
    return { status: 404, body: { message: 'not here' } }
  })
}

async function openDialog(props: Record<string, unknown> = {}) {
  const wrapper = mount(DocumentModalComponent, {
    props: { open: true, target: 'employee', entityId: 'e-1', all: true, ...props },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  return wrapper
}

const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)
const all = (id: string) => [...document.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)]
const names = (calls: RecordedFetch[]) => calls.map((c) => `${c.method} ${c.path}`)

async function chooseFileAndDay(day: string) {
  q('documents-upload-open')!.click()
  await flushPromises()
  const field = q('document-upload-file') as HTMLInputElement
  Object.defineProperty(field, 'files', {
    value: [new File(['%PDF'], 'uj.pdf', { type: 'application/pdf' })],
  })
  field.dispatchEvent(new Event('change'))
  document.querySelector<HTMLElement>(`[data-value="${day}"]`)!.click()
  await flushPromises()
}

describe('the document dialog', () => {
  it('asks for the types and documents of the owner, and shows the missing alert above the expired ones', async () => {
    const f = backEnd()
    await openDialog()
    expect(f.calls.map((c) => [c.path.replace(/^.*\/api/, ''), c.query])).toEqual([
      ['/document-types/target/employee', { all: 'true', limit: '1000' }],
      [
        '/documents',
        { target: 'employee', entityId: 'e-1', typeId: 'dt-1', all: 'true', limit: '1000' },
      ],
    ])
    expect(q('documents-missing')?.textContent).toContain('Hiányzó dokumentumok')
    expect(all('document-expired')).toHaveLength(1)
    expect(document.body.textContent).toContain('Előző dokumentumok')
    // An expired card shows no expiry line.
    expect(q('document-card-expiry')).toBeNull()
  })

  it('uploads the file, then creates the document for the chosen local day and reloads', async () => {
    const f = backEnd()
    await openDialog()
    await chooseFileAndDay('2025-03-15')
    q('document-upload-send')!.click()
    await flushPromises()
    const writes = f.calls.filter((c) => c.method !== 'GET')
    expect(names(writes).map((n) => n.replace(/^(\w+) .*\/api/, '$1 '))).toEqual([
      'PUT /media',
      'POST /documents',
    ])
    const body = writes[1]!.body as Record<string, unknown>
    expect(body).toMatchObject({
      mediaId: 'm-new',
      typeId: 'dt-1',
      target: 'employee',
      entityId: 'e-1',
    })
    const sent = new Date(body.expiresAt as string)
    expect([sent.getFullYear(), sent.getMonth(), sent.getDate(), sent.getHours()]).toEqual([
      2025, 2, 15, 0,
    ])
    expect(q('document-upload')).toBeNull()
    expect(q('document-card-expiry')?.textContent).toContain('Lejárati idő: 2025-03-15')
    expect(useToast().toasts.value).toHaveLength(0)
  })

  it.each([
    ['the file store', 'PUT', '/media'],
    ['the document create', 'POST', '/documents'],
  ])(
    'a refused %s shows the error and keeps the panel with its values',
    async (_case, method, path) => {
      const f = backEnd((call) =>
        call.method === method && call.path.endsWith(path)
          ? { status: 400, body: { message: 'Nem sikerült.' } }
          : undefined,
      )
      await openDialog()
      await chooseFileAndDay('2025-03-15')
      q('document-upload-send')!.click()
      await flushPromises()
      expect(useToast().toasts.value[0]?.description).toBe('Nem sikerült.')
      expect(q('document-upload')).not.toBeNull()
      expect((q('document-upload-send') as HTMLButtonElement).disabled).toBe(false)
      expect(
        f.calls.filter((c) => c.method === 'GET' && c.path.endsWith('/documents')),
      ).toHaveLength(1)
    },
  )

  it('offers no upload when uploads are disabled, and sends no "all" without it', async () => {
    const f = backEnd()
    await openDialog({ all: false, uploadDisabled: true })
    expect(q('documents-upload-open')).toBeNull()
    expect(f.calls.every((c) => c.query.all === undefined)).toBe(true)
  })

  it('shows the empty state when the types do not load', async () => {
    backEnd((call) =>
      call.path.includes('/document-types') ? { status: 500, body: {} } : undefined,
    )
    await openDialog()
    expect(document.body.textContent).toContain('Nincsenek feltöltött dokumentumok')
  })

  it('downloads a card through the desktop save dialog and file write', async () => {
    backEnd()
    const fake = installDesktopBridgeFake({
      answers: {
        'plugin:dialog|save': { result: '/home/a/Documents/regi.pdf' },
        'plugin:fs|write_file': { result: null },
      },
    })
    await openDialog()
    q('document-card-download')!.click()
    await flushPromises()
    expect(fake.calls.map((c) => c.cmd)).toEqual(['plugin:dialog|save', 'plugin:fs|write_file'])
    expect(fake.calls[0]!.args).toEqual({ defaultPath: 'regi.pdf' })
  })
})
