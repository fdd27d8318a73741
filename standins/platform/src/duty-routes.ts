// The duties a studio places on its week from the company's duty templates: read
// and replaced as one board, always for the studio of the request's studio header.
import type { Platform, RouteContext } from './platform-types.ts'
import { pageOf, type Entity } from './store.ts'
import { bad, objectBody } from './request-checks.ts'

const DUTIES = 'studio-duties'
const TEMPLATES = 'duty-templates'
const DAY_TYPES = new Set(['at_open', 'during_day', 'at_close', 'cleaning_mode'])

function studioOf(ctx: RouteContext): string {
  const id = ctx.headers['x-studio-id'] ?? ''
  // The board is one studio's; the company-wide view has none.
  if (id === '' || id === 'root') throw bad('Az X-Studio-Id fejléc nem egy stúdió azonosítója.')
  return id
}

function shown(ctx: RouteContext, duty: Entity): Entity {
  const template = ctx.store.find(TEMPLATES, String(duty.templateId))
  const { studioId: _studio, templateId: _template, ...rest } = duty
  return {
    ...rest,
    // A duty whose template is gone still names it, so a board can send it back as it is.
    ...(template ? {} : { templateId: duty.templateId }),
    template: template
      ? { id: template.id, name: template.name ?? null, description: template.description ?? null }
      : null,
  }
}

/** A stored duty sent back exactly as it is stored: kept, though the board could not show it. */
function unchanged(stored: Entity[], e: Record<string, unknown>): boolean {
  return stored.some(
    (d) =>
      String(d.id) === e.id &&
      String(d.templateId) === String(e.templateId) &&
      d.day === e.day &&
      d.dayType === e.dayType,
  )
}

export function registerDutyRoutes(p: Platform): void {
  p.route('GET', '/duties/studio', (ctx) => {
    const studio = studioOf(ctx)
    const own = ctx.store.all(DUTIES).filter((d) => String(d.studioId) === studio)
    return {
      body: pageOf(
        own.map((d) => shown(ctx, d)),
        ctx.query,
      ),
    }
  })

  p.route('POST', '/duties/studio', (ctx) => {
    const studio = studioOf(ctx)
    const list = objectBody(ctx.body).duties
    if (!Array.isArray(list)) throw bad('A duties mezőt listában kell megadni.')
    const ids = new Set<string>()
    const stored = ctx.store.all(DUTIES).filter((d) => String(d.studioId) === studio)
    // Every entry is checked before the board is replaced, so a bad one changes nothing.
    const entries = list.map((raw, i) => {
      const e = objectBody(raw)
      if (typeof e.id !== 'string' || e.id === '') throw bad(`A duties.${i}.id szöveg kell legyen.`)
      if (ids.has(e.id)) throw bad(`A duties.${i}.id kétszer szerepel.`)
      ids.add(e.id)
      // A stored duty sent back as it was is kept, even one whose template is gone.
      if (!unchanged(stored, e)) {
        if (!ctx.store.find(TEMPLATES, String(e.templateId ?? '')))
          throw bad(`A duties.${i}.templateId nem egy feladatsablon azonosítója.`)
        if (!Number.isInteger(e.day) || (e.day as number) < 1 || (e.day as number) > 7)
          throw bad(`A duties.${i}.day 1 és 7 közötti egész szám kell legyen.`)
        if (!DAY_TYPES.has(String(e.dayType)))
          throw bad(`A duties.${i}.dayType értéke ezek egyike lehet: ${[...DAY_TYPES].join(', ')}.`)
      }
      return {
        id: e.id,
        templateId: e.templateId,
        day: e.day,
        dayType: e.dayType,
        studioId: studio,
      }
    })
    const all = ctx.store.all(DUTIES)
    for (let i = all.length - 1; i >= 0; i -= 1)
      if (String(all[i]!.studioId) === studio) all.splice(i, 1)
    all.push(...(entries as Entity[]))
    return { status: 201, body: {} }
  })
}
