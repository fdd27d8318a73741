// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  addTier,
  baseZone,
  deleteTier,
  dropOnBase,
  dropOnTier,
  loadEditor,
  noPriceZone,
  pricesBody,
  setTierPrice,
  shownTiers,
  tierLabel,
  type PricedStudio,
} from './pass-type-tiers'

const STUDIOS: PricedStudio[] = [
  { id: 's1', name: 'Buda' },
  { id: 's2', name: 'Andrássy' },
  { id: 's3', name: 'Debrecen' },
  { id: 's4', name: 'Szeged' },
  { id: 'in', name: 'Raktár INTERNAL_MAIN' },
]

const stored = () =>
  loadEditor(
    {
      price: 10000,
      discountPrice: 0,
      prices: [
        { studioId: 's1', price: 2000 },
        { studioId: 's2', price: 2000 },
        { studioId: 's3', price: 1500 },
        { studioId: 's4', price: 0 },
      ],
    },
    STUDIOS,
  )

const names = (studios: PricedStudio[]) => studios.map((s) => s.name)
const tierId = (editor: ReturnType<typeof stored>, label: string) =>
  shownTiers(editor).find((t) => t.label === label)!.tier.id

describe('price tiers', () => {
  it('loads equal overrides as one tier, highest first, the rest on the base price', () => {
    const editor = stored()
    expect(
      shownTiers(editor).map((t) => [t.label, t.tier.price, t.valid, names(t.studios)]),
    ).toEqual([
      ['A', 2000, true, ['Andrássy', 'Buda']],
      ['B', 1500, true, ['Debrecen']],
    ])
    expect(names(baseZone(editor))).toEqual(['Szeged'])
    expect(noPriceZone(editor)).toEqual([])
  })

  it('moves a tier’s studios with its price, and saves the new price for each', () => {
    const editor = stored()
    setTierPrice(editor, tierId(editor, 'A'), '2500')
    expect(pricesBody(editor)).toEqual({
      price: 10000,
      prices: [
        { studioId: 's1', price: 2500 },
        { studioId: 's2', price: 2500 },
        { studioId: 's3', price: 1500 },
        { studioId: 's4', price: 0 },
      ],
    })
  })

  it.each([
    ['0', 0],
    ['an empty field', ''],
  ])(
    'a tier at %s is invalid, its studios have no price and are saved on the base price',
    (_n, input) => {
      const editor = stored()
      const id = tierId(editor, 'B')
      setTierPrice(editor, id, input)
      const tier = shownTiers(editor).find((t) => t.tier.id === id)!
      expect(tier.valid).toBe(false)
      expect(names(tier.studios)).toEqual(['Debrecen'])
      expect(names(noPriceZone(editor))).toEqual(['Debrecen'])
      expect(pricesBody(editor).prices.find((p) => p.studioId === 's3')!.price).toBe(0)
      // An invalid tier takes no studio.
      expect(dropOnTier(editor, 's4', id)).toBe(false)
      expect(names(baseZone(editor))).toEqual(['Szeged'])
    },
  )

  it('ignores a typed value that is no number', () => {
    const editor = stored()
    setTierPrice(editor, tierId(editor, 'A'), 'abc')
    expect(shownTiers(editor)[0]!.tier.price).toBe(2000)
  })

  it('two tiers of one price list the same studios; deleting one frees them all', () => {
    const editor = stored()
    addTier(editor, 'new')
    setTierPrice(editor, 'new', 1500)
    expect(shownTiers(editor).map((t) => [t.label, names(t.studios)])).toEqual([
      ['A', ['Andrássy', 'Buda']],
      ['B', ['Debrecen']],
      ['C', ['Debrecen']],
    ])
    deleteTier(editor, 'new')
    expect(names(baseZone(editor))).toEqual(['Debrecen', 'Szeged'])
    expect(shownTiers(editor).map((t) => t.label)).toEqual(['A', 'B'])
  })

  it('drags studios between a tier and the base price', () => {
    const editor = stored()
    expect(dropOnTier(editor, 's4', tierId(editor, 'B'))).toBe(true)
    expect(names(shownTiers(editor)[1]!.studios)).toEqual(['Debrecen', 'Szeged'])
    dropOnBase(editor, 's1')
    expect(names(baseZone(editor))).toEqual(['Buda'])
    expect(pricesBody(editor).prices.map((p) => p.price)).toEqual([0, 2000, 1500, 1500])
  })

  it('leaves internal stores out of the editor and the body, and a 0 discount out of the body', () => {
    const editor = stored()
    expect(editor.studios.map((s) => s.id)).toEqual(['s1', 's2', 's3', 's4'])
    expect(pricesBody(editor)).not.toHaveProperty('discountPrice')
    editor.discountPrice = '8000'
    expect(pricesBody(editor).discountPrice).toBe(8000)
  })

  it.each([
    [0, 'A'],
    [25, 'Z'],
    [26, 'AA'],
    [27, 'AB'],
    [52, 'BA'],
  ])('the tier at position %i is labelled %s', (position, label) => {
    expect(tierLabel(position)).toBe(label)
  })

  it('labels the 27th tier AA and the 53rd BA', () => {
    const editor = loadEditor({ prices: [] }, STUDIOS)
    for (let i = 0; i < 53; i++) addTier(editor, `t${i}`)
    for (let i = 0; i < 53; i++) setTierPrice(editor, `t${i}`, 1000 - i)
    const labels = shownTiers(editor).map((t) => t.label)
    expect(labels[26]).toBe('AA')
    expect(labels[52]).toBe('BA')
  })
})
