// The pass-type pricing editor's rules. The back end stores one price per studio; the
// editor groups the studios that share a price into tiers, so a manager moves a studio
// between prices by dragging it and changes a whole group's price in one field. Tiers
// exist only here and are rebuilt from the stored prices at every load.

export interface PricedStudio {
  id: string
  name: string
  minuteBasePrice?: number | null
}

export interface StudioPassTypePrice {
  studioId: string
  price: number
}

export interface PassTypePrices {
  price?: number | null
  discountPrice?: number | null
  prices?: { studioId?: unknown; price?: unknown }[] | null
}

export interface PriceTier {
  id: string
  price: number
}

export interface PricingEditor {
  /** As typed. */
  price: number | string
  discountPrice: number | string
  studios: PricedStudio[]
  /** Per studio id: its own price, 0 when it has none. */
  overrides: Record<string, number>
  assigned: Record<string, boolean>
  tiers: PriceTier[]
}

export interface ShownTier {
  tier: PriceTier
  label: string
  valid: boolean
  studios: PricedStudio[]
}

export interface PricesBody {
  price: number
  discountPrice?: number
  prices: StudioPassTypePrice[]
}

const INTERNAL_MARK = 'INTERNAL_'
const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'

export function isValidPrice(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0
}

/** A, B, ... Z, then AA, AB, ... AZ, BA, ... */
export function tierLabel(position: number): string {
  if (position < LETTERS.length) return LETTERS[position]!
  return LETTERS[Math.floor(position / LETTERS.length) - 1]! + LETTERS[position % LETTERS.length]!
}

function amount(value: unknown): number {
  const n = Number(value ?? 0)
  return Number.isFinite(n) ? n : 0
}

/** A typed number; an empty field counts as 0. */
function typed(value: number | string): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0
  return value.trim() === '' ? 0 : amount(value)
}

export function emptyEditor(): PricingEditor {
  return { price: 0, discountPrice: 0, studios: [], overrides: {}, assigned: {}, tiers: [] }
}

export function copyEditor(editor: PricingEditor): PricingEditor {
  return {
    ...editor,
    studios: [...editor.studios],
    overrides: { ...editor.overrides },
    assigned: { ...editor.assigned },
    tiers: editor.tiers.map((t) => ({ ...t })),
  }
}

/** The editor for stored prices and the company's studios (internal stores left out). */
export function loadEditor(stored: PassTypePrices | null | undefined, all: PricedStudio[]) {
  const editor = emptyEditor()
  editor.price = amount(stored?.price)
  editor.discountPrice = amount(stored?.discountPrice)
  editor.studios = all.filter((s) => !String(s.name ?? '').includes(INTERNAL_MARK))
  const entries = (stored?.prices ?? []).map((e) => ({
    studioId: String(e.studioId ?? ''),
    price: amount(e.price),
  }))
  const distinct = [...new Set(entries.map((e) => e.price).filter((p) => p > 0))]
  editor.tiers = distinct
    .sort((a, b) => b - a)
    .map((price, position) => ({ id: `tier-${position}-${price}`, price }))
  for (const studio of editor.studios) {
    editor.overrides[studio.id] = 0
    editor.assigned[studio.id] = false
  }
  for (const entry of entries) {
    if (entry.price <= 0 || !(entry.studioId in editor.overrides)) continue
    editor.overrides[entry.studioId] = entry.price
    editor.assigned[entry.studioId] = true
  }
  return editor
}

function tierStudios(editor: PricingEditor, price: number): PricedStudio[] {
  return editor.studios
    .filter((s) => editor.assigned[s.id] && editor.overrides[s.id] === price)
    .sort((a, b) => a.name.localeCompare(b.name))
}

/** Highest price first; equal prices keep the order they were made in. */
export function shownTiers(editor: PricingEditor): ShownTier[] {
  return editor.tiers
    .map((tier, made) => ({ tier, made }))
    .sort((a, b) => b.tier.price - a.tier.price || a.made - b.made)
    .map(({ tier }, position) => ({
      tier,
      label: tierLabel(position),
      valid: isValidPrice(tier.price),
      studios: tierStudios(editor, tier.price),
    }))
}

/** The studios on the base price, in the studio list's order. */
export function baseZone(editor: PricingEditor): PricedStudio[] {
  return editor.studios.filter((s) => !editor.assigned[s.id])
}

/** Studios with an own price that no tier with a valid price holds. */
export function noPriceZone(editor: PricingEditor): PricedStudio[] {
  const held = new Set(editor.tiers.filter((t) => isValidPrice(t.price)).map((t) => t.price))
  return editor.studios.filter((s) => editor.assigned[s.id] && !held.has(editor.overrides[s.id]!))
}

export function addTier(editor: PricingEditor, id: string): void {
  editor.tiers.push({ id, price: 0 })
}

/** A tier's studios follow its new price; an input that is no number changes nothing. */
export function setTierPrice(editor: PricingEditor, tierId: string, input: number | string): void {
  const tier = editor.tiers.find((t) => t.id === tierId)
  if (!tier) return
  const value = typeof input === 'string' && input.trim() === '' ? 0 : Number(input)
  if (!Number.isFinite(value)) return
  for (const studio of editor.studios) {
    if (editor.assigned[studio.id] && editor.overrides[studio.id] === tier.price)
      editor.overrides[studio.id] = value
  }
  tier.price = value
}

/** The tier's studios go back to the base price. */
export function deleteTier(editor: PricingEditor, tierId: string): void {
  const tier = editor.tiers.find((t) => t.id === tierId)
  if (!tier) return
  for (const studio of editor.studios) {
    if (editor.assigned[studio.id] && editor.overrides[studio.id] === tier.price) {
      editor.assigned[studio.id] = false
      editor.overrides[studio.id] = 0
    }
  }
  editor.tiers = editor.tiers.filter((t) => t.id !== tierId)
}

/** A tier takes a studio only while its price is valid; answers whether it took it. */
export function dropOnTier(editor: PricingEditor, studioId: string, tierId: string): boolean {
  const tier = editor.tiers.find((t) => t.id === tierId)
  if (!tier || !isValidPrice(tier.price) || !(studioId in editor.overrides)) return false
  editor.overrides[studioId] = tier.price
  editor.assigned[studioId] = true
  return true
}

export function dropOnBase(editor: PricingEditor, studioId: string): void {
  if (!(studioId in editor.overrides)) return
  editor.overrides[studioId] = 0
  editor.assigned[studioId] = false
}

/**
 * Every listed studio with its price, 0 meaning the base price. A studio whose own price
 * is not a valid price (a tier set to 0 or below) is saved on the base price.
 */
export function pricesBody(editor: PricingEditor): PricesBody {
  const body: PricesBody = {
    price: typed(editor.price),
    prices: editor.studios.map((s) => {
      const own = editor.assigned[s.id] ? editor.overrides[s.id] : 0
      return { studioId: s.id, price: isValidPrice(own) ? own : 0 }
    }),
  }
  const discount = typed(editor.discountPrice)
  if (discount !== 0) body.discountPrice = discount
  return body
}
