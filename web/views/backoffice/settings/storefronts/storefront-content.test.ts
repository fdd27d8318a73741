// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { fieldShapes } from '@/core/forms'
import { catalogues } from '@/core/i18n'
import { StorefrontApiService } from '@/services/api-services'
import {
  CONTENT_SEGMENTS,
  contentSegment,
  createAllowed,
  entryPath,
  tableColumns,
} from './storefront-content'

const service = new StorefrontApiService() as unknown as Record<string, unknown>

function text(key: string): unknown {
  let node: unknown = catalogues.hu
  for (const part of key.split('.')) node = (node as Record<string, unknown> | undefined)?.[part]
  return node
}

describe('the storefront content lists', () => {
  it.each([
    [
      'discount-products',
      'getDiscountProducts',
      ['order', 'product.name'],
      ['productId', 'order'],
      5,
    ],
    ['new-products', 'getNewProducts', ['order', 'product.name'], ['productId', 'order'], 5],
    [
      'trending-products',
      'getTrendingProducts',
      ['order', 'product.name'],
      ['productId', 'order'],
      5,
    ],
    ['categories', 'getCategories', ['category.order', 'category.name'], ['categoryId'], undefined],
    [
      'highlighted-categories',
      'getHighlightedCategories',
      ['order', 'category.name'],
      ['categoryId', 'order'],
      5,
    ],
    [
      'highlighted-campaigns',
      'getHighlightedCampaigns',
      ['order', 'campaign.name', 'campaign.onlyUsers', 'campaign.onlyResellers'],
      ['campaignId', 'order'],
      3,
    ],
    [
      'features',
      'getFeatures',
      ['language', 'order', 'name', 'description'],
      ['name', 'description', 'language', 'order'],
      undefined,
    ],
    [
      'banners',
      'getBanners',
      ['language', 'order', 'background', 'media', 'title', 'subtitle', 'header'],
      ['title', 'subtitle', 'header', 'categoryId', 'language', 'order'],
      undefined,
    ],
  ])(
    '%s: lists with %s, shows %j, asks %j, holds at most %s',
    (segment, method, columns, fields, limit) => {
      const member = contentSegment(segment)
      expect(member.listMethod).toBe(method)
      expect(member.columns.map((c) => c.accessor)).toEqual(columns)
      expect(fieldShapes(member.schema).map((s) => s.fieldName)).toEqual(fields)
      expect(member.limit).toBe(limit)
    },
  )

  it('has the eight lists in the order of the details buttons, each over operations the service has', () => {
    expect(CONTENT_SEGMENTS.map((s) => s.actionKey)).toEqual([
      'actions.discountProducts',
      'actions.newProducts',
      'actions.trendingProducts',
      'actions.categories',
      'actions.highlightedCategories',
      'actions.highlightedCampaigns',
      'actions.features',
      'actions.banners',
    ])
    for (const member of CONTENT_SEGMENTS) {
      for (const method of [member.listMethod, member.saveMethod, member.getMethod]) {
        if (method !== undefined) expect(typeof service[method], method).toBe('function')
      }
    }
    // Only the text boxes and the banners are edited; only they say why a deletion failed.
    expect(CONTENT_SEGMENTS.filter((s) => s.getMethod).map((s) => s.segment)).toEqual([
      'features',
      'banners',
    ])
    expect(CONTENT_SEGMENTS.filter((s) => s.warning).map((s) => s.segment)).toEqual([
      'highlighted-categories',
      'highlighted-campaigns',
    ])
    expect(contentSegment('banners').rowButtons).toEqual(['background', 'media', 'edit', 'delete'])
  })

  it('has a Hungarian text for every heading, field, title and warning it names', () => {
    const keys = CONTENT_SEGMENTS.flatMap((s) => [
      s.actionKey,
      ...['title', 'description', 'create'].map((k) => `${s.namespace}.${k}`),
      ...(s.warning ? ['title', 'description'].map((k) => `${s.namespace}.warning.${k}`) : []),
      ...s.columns.map((c) => c.header),
      ...fieldShapes(s.schema).flatMap((f) =>
        ['title', 'description'].map((k) => `storefronts.${f.fieldName}.${k}`),
      ),
    ])
    expect(keys.filter((key) => typeof text(key) !== 'string')).toEqual([])
  })

  it.each([
    ['highlighted-categories', 4, true],
    ['highlighted-categories', 5, false],
    ['highlighted-campaigns', 2, true],
    ['highlighted-campaigns', 3, false],
    ['trending-products', 6, false],
    ['banners', 50, true],
  ])('%s with %i rows shown allows a new one: %s', (segment, rows, allowed) => {
    expect(createAllowed(contentSegment(segment), rows)).toBe(allowed)
  })

  it('addresses an entry below its storefront, each part as one path segment', () => {
    expect(entryPath('S', contentSegment('banners'), 'b 1')).toBe('/storefronts/S/banners/b%201')
  })

  it('shows a banner without pictures with the placeholder, and a campaign flag as a tick or cross', () => {
    const banner = tableColumns(contentSegment('banners'))
    const media = banner.find((c) => c.accessorKey === 'media')!
    const row = { row: { original: { id: 'b', media: null }, index: 0 } } as never
    expect(media.cell!(row)).toMatchObject({ kind: 'avatar', src: '/no_image.png' })
    const campaign = tableColumns(contentSegment('highlighted-campaigns'))
    const onlyUsers = campaign.find((c) => c.accessorKey === 'campaign.onlyUsers')!
    const flagged = { row: { original: { campaign: { onlyUsers: true } }, index: 0 } } as never
    expect(onlyUsers.cell!(flagged)).toEqual({ kind: 'icon', icon: 'check' })
  })
})
