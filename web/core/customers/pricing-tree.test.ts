// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  planEntries,
  setPlanBelow,
  setPlanEverywhere,
  type PricingCategoryNode,
} from './pricing-tree'

const node = (
  id: string,
  pricingPlan: string | null,
  children: PricingCategoryNode[] = [],
  enabled = true,
): PricingCategoryNode => ({ id, pricingPlan, enabled, children })

describe('the reseller pricing tree', () => {
  it('sends a category with a plan, skipping a plan-less one with all below it', () => {
    const tree = [node('c1', 'pp1', [node('c2', null, [node('c3', 'pp2')])])]
    expect(planEntries(tree, 'sf-1')).toEqual([
      { storefrontId: 'sf-1', categoryId: 'c1', pricingPlanId: 'pp1', enabled: true },
    ])
  })

  it('walks depth first and sends switched-off categories as they are', () => {
    const tree = [node('a', 'p', [node('a1', 'q', [], false), node('a2', 'p')]), node('b', 'q')]
    expect(planEntries(tree, 's').map((e) => [e.categoryId, e.enabled])).toEqual([
      ['a', true],
      ['a1', false],
      ['a2', true],
      ['b', true],
    ])
    expect(planEntries([node('x', null)], 's')).toEqual([])
  })

  it('a plan on a category reaches every subcategory and keeps their switches', () => {
    const off = node('c3', 'old', [], false)
    const top = node('c1', null, [node('c2', 'old', [off])])
    setPlanBelow(top, 'pp1')
    expect([top.pricingPlan, top.children![0]!.pricingPlan, off.pricingPlan]).toEqual([
      'pp1',
      'pp1',
      'pp1',
    ])
    expect(off.enabled).toBe(false)
  })

  it('a plan button sets every category, switched-off ones included', () => {
    const tree = [node('a', null, [node('a1', null, [], false)]), node('b', 'x', [], false)]
    setPlanEverywhere(tree, 'pp2')
    expect(planEntries(tree, 's').map((e) => e.pricingPlanId)).toEqual(['pp2', 'pp2', 'pp2'])
  })
})
