// Documents of employees, studios and subcompanies: the types offered for an
// owner kind, an owner's documents of one type (the answer is the list itself),
// a document created from stored media, and the labour inspection a staff
// member reports from the header without a body.
import { randomUUID } from 'node:crypto'
import type { Platform } from './platform-types.ts'
import { pageOf, type Entity } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'

const TARGETS = new Set(['employee', 'studio', 'subcompany'])
const OWNERS: Record<string, string> = {
  employee: 'employees',
  studio: 'studios',
  subcompany: 'subcompanies',
}

function text(value: unknown): string {
  return typeof value === 'string' || typeof value === 'number' ? String(value) : ''
}

function target(value: unknown): string {
  const wanted = text(value)
  if (!TARGETS.has(wanted)) throw bad('A target értéke employee, studio vagy subcompany lehet.')
  return wanted
}

/** Employee documents count as expiring within this many days of now, and once expired. */
const EXPIRING_DAYS = 30

export function registerDocumentRoutes(p: Platform): void {
  // Registered before the generic `/documents/:id`, which would take "expiring" for an id.
  p.route('GET', '/documents/expiring', ({ store, platform }) => {
    const soon = (platform.now() + EXPIRING_DAYS * 86_400) * 1000
    const items = store
      .all('documents')
      .filter(
        (d) =>
          d.target === 'employee' &&
          typeof d.expiresAt === 'string' &&
          Date.parse(d.expiresAt) <= soon,
      )
      .sort((a, b) => Date.parse(String(a.expiresAt)) - Date.parse(String(b.expiresAt)))
    return { body: { items } }
  })

  p.route('GET', '/document-types/target/:target', ({ store, params, query }) => {
    const kind = target(params.target)
    const { all: _all, ...rest } = query
    return {
      body: pageOf(
        store.all('document-types').filter((t) => t.target === kind),
        rest,
      ),
    }
  })

  p.route('GET', '/documents', ({ store, query }) => {
    const kind = target(query.target)
    const entityId = text(query.entityId)
    const typeId = text(query.typeId)
    if (entityId === '' || typeId === '') throw bad('Az entityId és a typeId megadása kötelező.')
    return {
      body: store
        .all('documents')
        .filter(
          (d) =>
            d.target === kind &&
            text(d.entityId) === entityId &&
            text((d.type as Entity | undefined)?.id) === typeId,
        ),
    }
  })

  p.route('POST', '/documents', ({ store, body, platform }) => {
    const b = objectBody(body)
    const kind = target(b.target)
    const media = store.find('media', text(b.mediaId))
    if (!media) throw bad('A mediaId nem egy tárolt média azonosítója.')
    const type = store.find('document-types', text(b.typeId))
    if (!type || type.target !== kind)
      throw bad(`A typeId nem a(z) ${kind} egyik dokumentumtípusa.`)
    const owner = store.find(OWNERS[kind]!, text(b.entityId))
    if (!owner) throw bad(`Az entityId nem egy ${kind} azonosítója.`)
    // A timestamp may come as text or as milliseconds since the epoch.
    const expiresAt =
      typeof b.expiresAt === 'number' && Number.isFinite(b.expiresAt)
        ? new Date(b.expiresAt).toISOString()
        : text(b.expiresAt)
    if (Number.isNaN(Date.parse(expiresAt))) throw bad('Az expiresAt időpont kell legyen.')
    const { content: _content, ...shownMedia } = media
    const document = store.create('documents', {
      id: randomUUID(),
      target: kind,
      entityId: owner.id,
      // By the platform's clock, as the list of expiring documents counts.
      status: Date.parse(expiresAt) < platform.now() * 1000 ? 'expired' : 'active',
      expiresAt: new Date(expiresAt).toISOString(),
      media: shownMedia,
      type: { id: type.id, name: type.name ?? null },
      ...(kind === 'employee' ? { employee: { id: owner.id, user: owner.user ?? null } } : {}),
    })
    return { status: 201, body: document }
  })

  p.route('POST', '/labor-inspections', (ctx) => {
    noBody(ctx.body)
    const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
    const studio = ctx.store.find('studios', ctx.headers['x-studio-id'] ?? '')
    const inspection = ctx.store.create('labor-inspections', {
      id: randomUUID(),
      createdBy: account ? { firstName: account.firstName, lastName: account.lastName } : null,
      studio: studio ? { id: studio.id, name: studio.name } : null,
      note: null,
    })
    return { status: 201, body: inspection }
  })
}
