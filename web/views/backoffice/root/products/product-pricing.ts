// A product's prices per pricing plan: read from the JSON text the product
// carries, edited per plan, and saved back as one entry for every plan there is.
import { DataTableUtils } from '@/lib/data-table-utils'
import type { Id } from '@/services/models'

export interface ProductPlanPrice {
  pricingPlanId: Id
  price: number
  discountPrice: number
}

export interface PricingPlan {
  id: Id
  name?: string | null
  currencyCode?: string | null
  mode?: string | null
  description?: string | null
  [field: string]: unknown
}

export interface PricedProduct {
  id?: Id
  defaultPrice?: number | string | null
  discountPrice?: number | string | null
  prices?: string | ProductPlanPrice[] | null
  [field: string]: unknown
}

/** The two prices of one plan being edited, as the fields hold them ('' when emptied). */
export interface PlanPrices {
  price: number | string
  discountPrice: number | string
}

/** A typed amount; an empty or unreadable field counts as 0. */
export function amount(value: unknown): number {
  if (value === '' || value === null || value === undefined) return 0
  const n = typeof value === 'number' ? value : Number(String(value).trim().replace(',', '.'))
  return Number.isFinite(n) ? n : 0
}

function isEntry(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/**
 * The plan prices of a product. A missing, empty or unreadable text is no prices:
 * one broken record must not break the list it stands in.
 */
export function readPlanPrices(prices: PricedProduct['prices']): ProductPlanPrice[] {
  let list: unknown = prices
  if (typeof prices === 'string') {
    if (prices.trim() === '') return []
    try {
      list = JSON.parse(prices)
    } catch {
      return []
    }
  }
  if (!Array.isArray(list)) return []
  return list.filter(isEntry).map((e) => ({
    pricingPlanId: e.pricingPlanId as Id,
    price: amount(e.price),
    discountPrice: amount(e.discountPrice),
  }))
}

const key = (id: Id | null | undefined) => String(id ?? '')

/** What the pricing dialog edits, and what it compares the edits with. */
export interface PricingState {
  plans: PricingPlan[]
  product: PricedProduct
  /** The base price as stored. */
  storedBase: number
  /** The part of the base change already carried over to the plans. */
  carried: number
  edited: Record<string, PlanPrices>
  stored: Record<string, PlanPrices>
}

/** The dialog's state after a load: every plan at 0 and 0 unless the product prices it. */
export function pricingState(plans: PricingPlan[], product: PricedProduct): PricingState {
  const edited: Record<string, PlanPrices> = {}
  for (const plan of plans) edited[key(plan.id)] = { price: 0, discountPrice: 0 }
  for (const entry of readPlanPrices(product.prices)) {
    const target = edited[key(entry.pricingPlanId)]
    // A price of a plan that is gone is neither shown nor saved back.
    if (!target) continue
    target.price = entry.price
    target.discountPrice = entry.discountPrice
  }
  const stored: Record<string, PlanPrices> = {}
  for (const [id, prices] of Object.entries(edited)) stored[id] = { ...prices }
  return {
    plans,
    product: { ...product },
    storedBase: amount(product.defaultPrice),
    carried: 0,
    edited,
    stored,
  }
}

export function copyPricingState(state: PricingState): PricingState {
  const copy = (m: Record<string, PlanPrices>) =>
    Object.fromEntries(Object.entries(m).map(([id, p]) => [id, { ...p }]))
  return {
    ...state,
    product: { ...state.product },
    edited: copy(state.edited),
    stored: copy(state.stored),
  }
}

export function baseChange(state: PricingState): number {
  return amount(state.product.defaultPrice) - state.storedBase
}

export function planChange(state: PricingState, planId: Id): number {
  const id = key(planId)
  return amount(state.edited[id]?.price) - amount(state.stored[id]?.price)
}

/** Carries the base change not yet carried over onto every plan's price. */
export function followChange(state: PricingState): void {
  const change = baseChange(state)
  const step = change - state.carried
  for (const prices of Object.values(state.edited)) prices.price = amount(prices.price) + step
  state.carried = change
}

export interface PricesBody {
  defaultPrice: number
  discountPrice: number
  prices: ProductPlanPrice[]
}

/** One entry per plan, in the plan list's order. */
export function pricesBody(state: PricingState): PricesBody {
  return {
    defaultPrice: amount(state.product.defaultPrice),
    discountPrice: amount(state.product.discountPrice),
    prices: state.plans.map((plan) => {
      const prices = state.edited[key(plan.id)]
      return {
        pricingPlanId: plan.id,
        price: amount(prices?.price),
        discountPrice: amount(prices?.discountPrice),
      }
    }),
  }
}

export type ChangeDirection = 'up' | 'down' | 'level'

export function direction(change: number): ChangeDirection {
  return change > 0 ? 'up' : change < 0 ? 'down' : 'level'
}

/** One line of the list's price column. */
export interface PlanLine {
  planId: string
  text: string
  /** The line shows the plan's discounted price. */
  discounted: boolean
}

/** The product's plan prices as the list shows them, for the plans that are loaded. */
export function planLines(product: PricedProduct, plans: PricingPlan[]): PlanLine[] {
  const byId = new Map(plans.map((p) => [key(p.id), p]))
  const lines: PlanLine[] = []
  for (const entry of readPlanPrices(product.prices)) {
    const plan = byId.get(key(entry.pricingPlanId))
    if (!plan) continue
    const discounted = entry.discountPrice !== 0
    const shown = discounted ? entry.discountPrice : entry.price
    const money =
      shown === 0 ? '-' : DataTableUtils.formatCurrency(shown, plan.currencyCode ?? undefined)
    lines.push({ planId: key(plan.id), text: `${plan.name ?? ''}: ${money}`, discounted })
  }
  return lines
}
