// The reseller's category tree of one storefront as the pricing dialog edits it:
// a plan chosen for a category reaches everything below it, and a save sends the
// categories that have a plan, depth first, leaving out a plan-less category and
// everything under it.
import type { Id } from '@/services/models'

export interface PricingCategoryNode {
  id: Id
  name?: string | null
  children?: PricingCategoryNode[] | null
  products?: Array<Record<string, unknown>> | null
  enabled?: boolean | null
  pricingPlan?: Id | null
}

export interface UserPricingPlanEntry {
  storefrontId: Id
  categoryId: Id
  pricingPlanId: Id
  enabled: boolean
}

const isSet = (v: unknown) => v !== undefined && v !== null && v !== ''

/** Puts the plan on the node and every node below it; switches stay as they are. */
export function setPlanBelow(node: PricingCategoryNode, plan: Id | null): void {
  node.pricingPlan = plan
  for (const child of node.children ?? []) setPlanBelow(child, plan)
}

/** Puts the plan on every node of the tree. */
export function setPlanEverywhere(tree: PricingCategoryNode[], plan: Id): void {
  for (const node of tree) setPlanBelow(node, plan)
}

/** The entries a save sends, in depth-first order. */
export function planEntries(tree: PricingCategoryNode[], storefrontId: Id): UserPricingPlanEntry[] {
  const out: UserPricingPlanEntry[] = []
  const walk = (node: PricingCategoryNode) => {
    if (!isSet(node.pricingPlan)) return
    out.push({
      storefrontId,
      categoryId: node.id,
      pricingPlanId: node.pricingPlan!,
      enabled: node.enabled === true,
    })
    for (const child of node.children ?? []) walk(child)
  }
  for (const node of tree) walk(node)
  return out
}
