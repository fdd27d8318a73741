// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform({ 'X-Studio-Id': 's-1' })
const records = (collection: string, list: unknown[]) =>
  call('POST', '/__control/records', { collection, records: list })

const ids = async (query: string) =>
  ((await call('GET', `/products?${query}`)).body.items as Array<{ id: string }>).map((p) => p.id)

describe('the product list', () => {
  it.each([
    ['uncategorized=false', ['p-1', 'p-2', 'p-3', 'p-4']],
    ['uncategorized=true', ['p-2', 'p-4']],
    ['uncategorized=false&categoryId=cat-1', ['p-3']],
    ['uncategorized=false&categoryId=cat-2', ['p-1']],
    ['productIds[]=p-2&productIds[]=p-4', ['p-2', 'p-4']],
    ['packagingIds[]=pk-2', ['p-3']],
    ['all=true&uncategorized=false', ['p-1', 'p-2', 'p-3', 'p-4']],
    ['onlyInStock=false', ['p-1', 'p-2', 'p-3', 'p-4']],
  ])('%s selects %j among the seeded products', async (query, wanted) => {
    const shown = await ids(query)
    expect(shown.filter((id) => /^p-\d$/.test(id))).toEqual(wanted)
  })

  it('keeps only the products the studio holds some of for onlyInStock=true', async () => {
    // The seed holds p-1 and p-3 at s-1, none of p-2 and less than none of p-4.
    await records('product-stocks', [
      { id: 'ps-b', productId: 'p-2', studioId: 's-2', available: 4 },
      { id: 'ps-c', productId: 'p-st-2', studioId: 's-2', quantity: 9 },
    ])
    expect(await ids('onlyInStock=true')).toEqual(['p-1', 'p-3'])
    await records('product-stocks', [
      { id: 'ps-a', productId: 'p-st-1', studioId: 's-1', quantity: 3 },
    ])
    expect(await ids('onlyInStock=true')).toEqual(['p-1', 'p-3', 'p-st-1'])
  })

  it('refuses a flag that is neither true nor false', async () => {
    expect((await call('GET', '/products?uncategorized=yes')).status).toBe(400)
  })
})

describe('product writes', () => {
  it('stores the prices as JSON text with the two base prices', async () => {
    const prices = [{ pricingPlanId: 'pp-1', price: 1000, discountPrice: 800 }]
    const saved = await call('POST', '/products/p-4/prices', {
      defaultPrice: 1200,
      discountPrice: 0,
      prices,
    })
    expect(saved.status).toBe(201)
    const product = (await call('GET', '/products/p-4')).body
    expect(product).toMatchObject({ defaultPrice: 1200, discountPrice: 0 })
    expect(typeof product.prices).toBe('string')
    expect(JSON.parse(product.prices)).toEqual(prices)
  })

  it.each([
    [{ defaultPrice: 1 }, 'prices missing'],
    [{ prices: '[]' }, 'prices as text'],
    [{ prices: [{ pricingPlanId: 'nope', price: 1, discountPrice: 0 }] }, 'an unknown plan'],
    [{ prices: [{ pricingPlanId: 'pp-1', price: 'sok', discountPrice: 0 }] }, 'a price no number'],
  ])('refuses %j (%s) and keeps the stored prices', async (body, _case) => {
    const before = (await call('GET', '/products/p-1')).body.prices
    expect((await call('POST', '/products/p-1/prices', body)).status).toBe(400)
    expect((await call('GET', '/products/p-1')).body.prices).toBe(before)
  })

  it('sets the categories as records with their parent, and clears them', async () => {
    await call('POST', '/products/p-4/category', { categoryId: 'cat-2', stockTakingCategoryId: '' })
    const set = (await call('GET', '/products/p-4')).body
    expect(set.category).toEqual({
      id: 'cat-2',
      name: 'Napkrémek',
      parent: { id: 'cat-1', name: 'Napozószerek' },
    })
    expect(set.stockTakingCategory).toBeNull()
    expect(await ids('uncategorized=true')).not.toContain('p-4')
    expect((await call('POST', '/products/p-4/category', { categoryId: 'x' })).status).toBe(400)
  })

  it('answers a product with its packaging record; the packaging must exist', async () => {
    const made = await call('POST', '/products', { name: 'Új', productPackagingId: 'pk-2' })
    expect(made.status).toBe(201)
    expect(made.body.packaging).toEqual({ id: 'pk-2', searchKey: '1 darab' })
    expect((await call('POST', '/products', { name: 'Új', productPackagingId: 'x' })).status).toBe(
      400,
    )
    expect((await call('POST', '/products', { name: '' })).status).toBe(400)
  })
})

describe('packagings and pricing plans', () => {
  it('names a packaging by its size and type', async () => {
    const made = await call('POST', '/product-packaging', { size: 5, type: 'liter' })
    expect(made.body.searchKey).toBe('5 liter')
    const changed = await call('POST', `/product-packaging/${made.body.id}`, { size: 6 })
    expect(changed.body.searchKey).toBe('6 liter')
  })

  it.each([
    ['/product-packaging', { size: -1, type: 'db' }],
    ['/product-packaging', { size: 1 }],
    ['/product-pricing-plans', { name: '' }],
    ['/product-pricing-plans', { name: 'X', mode: 'brutto' }],
  ])('refuses %s with %j', async (path, body) => {
    expect((await call('POST', path, body)).status).toBe(400)
  })
})

describe('categories', () => {
  it('answers the parent as a record and refuses a missing name or parent', async () => {
    const made = await call('POST', '/product-categories', { name: 'Arcra', parentId: 'cat-1' })
    expect(made.status).toBe(201)
    expect(made.body.parent).toEqual({ id: 'cat-1', name: 'Napozószerek' })
    const moved = await call('POST', `/product-categories/${made.body.id}`, { parentId: '' })
    expect(moved.body.parent).toBeNull()
    expect((await call('POST', '/product-categories', { name: '' })).status).toBe(400)
    expect((await call('POST', '/product-categories', { name: 'X', parentId: 'x' })).status).toBe(
      400,
    )
    expect((await call('POST', '/product-categories/cat-1', { parentId: 'cat-1' })).status).toBe(
      400,
    )
  })
})

describe('barcodes', () => {
  it('stores the list as JSON text and refuses a blank code', async () => {
    const codes = ['5991234567890', 'ABC']
    expect((await call('POST', '/products/p-2/barcodes', { barcodes: codes })).status).toBe(201)
    expect(JSON.parse((await call('GET', '/products/p-2')).body.barcodes)).toEqual(codes)
    for (const barcodes of [[''], '["1"]', [1]])
      expect((await call('POST', '/products/p-2/barcodes', { barcodes })).status).toBe(400)
    expect(JSON.parse((await call('GET', '/products/p-2')).body.barcodes)).toEqual(codes)
  })
})

describe('pictures', () => {
  it('points a product at an uploaded media and refuses one never uploaded', async () => {
    await records('media', [{ id: 'm-9', content: 'x' }])
    expect((await call('POST', '/products/p-2/media', { mediaId: 'm-9' })).status).toBe(201)
    expect((await call('GET', '/products/p-2')).body.media).toEqual({ id: 'm-9' })
    expect((await call('POST', '/products/p-2/media', { mediaId: 'nope' })).status).toBe(400)
  })
})

describe('attributes', () => {
  it('answers the category attributes with their values as comma text', async () => {
    const made = await call('POST', '/product-categories/cat-2/attributes', {
      name: 'Szín',
      values: ['piros', ' kék'],
      id: 'cat-2',
    })
    expect(made.status).toBe(201)
    expect(made.body).toMatchObject({
      name: 'Szín',
      values: 'piros, kék',
      productCategoryId: 'cat-2',
    })
    const changed = await call('POST', `/product-categories/cat-2/attributes/${made.body.id}`, {
      name: 'Szín',
      values: '',
      id: 'cat-2',
      attributeId: made.body.id,
    })
    expect(changed.body).not.toHaveProperty('attributeId')
    expect(changed.body.values).toBe('')
    // Under another category the attribute is not there.
    const elsewhere = await call('POST', `/product-categories/cat-1/attributes/${made.body.id}`, {
      name: 'X',
    })
    expect(elsewhere.status).toBe(404)
  })

  it.each([
    [{ values: ['a'] }, 'no name'],
    [{ name: 'X', values: [1] }, 'a value no text'],
    [{ name: 'X', values: ['a,b'] }, 'a value holding a comma'],
  ])('refuses the category attribute %j (%s)', async (body, _case) => {
    expect((await call('POST', '/product-categories/cat-2/attributes', body)).status).toBe(400)
  })

  it('keeps attributes and factors only under a category that is there', async () => {
    for (const list of ['attributes', 'review-factors'])
      expect(
        (await call('POST', `/product-categories/nope/${list}`, { name: 'X', language: 'hu' }))
          .status,
      ).toBe(404)
  })

  it("lists the product category's attributes and keeps the values a save names", async () => {
    await records('category-attributes', [
      { id: 'at-1', productCategoryId: 'cat-2', name: 'Szín', values: 'piros,kék' },
      { id: 'at-2', productCategoryId: 'cat-1', name: 'Méret', values: '' },
    ])
    const list = await call('GET', '/products/p-1/attributes-list')
    expect(list.body.map((a: { id: string }) => a.id)).toEqual(['at-1'])
    expect((await call('GET', '/products/p-4/attributes-list')).body).toEqual([])

    const save = (attributes: unknown) => call('POST', '/products/p-1/attributes', { attributes })
    expect((await save([{ attributeId: 'at-1', value: 'kék' }])).status).toBe(201)
    expect((await save([{ attributeId: 'gone', value: 'x' }])).status).toBe(201)
    expect((await save([{ attributeId: 'at-1', value: 'piros' }])).status).toBe(201)
    const values = (await call('GET', '/products/p-1/attributes')).body
    expect(
      values.map((v: { attribute: { id: string }; value: string }) => [v.attribute.id, v.value]),
    ).toEqual([
      ['at-1', 'piros'],
      ['gone', 'x'],
    ])
    for (const attributes of ['x', [{ value: 'a' }], [{ attributeId: 'at-1', value: 3 }]])
      expect((await save(attributes)).status).toBe(400)
    expect((await call('GET', '/products/nope/attributes-list')).status).toBe(404)
  })
})

describe('lists under a product or category', () => {
  it('creates a variant through the address ending in a slash, and deletes it', async () => {
    const made = await call('POST', '/products/p-1/variants/', {
      name: 'Nagy',
      description: '',
      id: 'create',
      productId: 'p-1',
    })
    expect(made.status).toBe(201)
    expect(made.body.id).not.toBe('create')
    expect(made.body.productId).toBe('p-1')
    expect((await call('POST', '/products/p-1/variants/', { name: ' ' })).status).toBe(400)
    expect((await call('DELETE', `/products/p-2/variants/${made.body.id}`)).status).toBe(404)
    expect((await call('DELETE', `/products/p-1/variants/${made.body.id}`)).status).toBe(200)
    expect((await call('GET', '/products/p-1/variants')).body.items).toEqual([])
  })

  it('connects two products by name and refuses a product that is not there', async () => {
    const made = await call('POST', '/products/p-1/connections', { productId: 'p-3', id: 'p-1' })
    expect(made.body).toMatchObject({
      product1: { id: 'p-1', name: 'Napozókrém 200 ml' },
      product2: { id: 'p-3', name: 'Ásványvíz 0,5 l' },
    })
    for (const productId of [undefined, 'nope'])
      expect((await call('POST', '/products/p-1/connections', { productId })).status).toBe(400)
    // The form's product select offers the product itself too.
    const own = await call('POST', '/products/p-1/connections', { productId: 'p-1', id: 'p-1' })
    expect(own.status).toBe(201)
    expect(own.body).toMatchObject({ product1: { id: 'p-1' }, product2: { id: 'p-1' } })
    expect((await call('DELETE', `/products/p-1/connections/${made.body.id}`)).status).toBe(200)
  })

  it('deletes a review, which cannot be written', async () => {
    await records('product-reviews', [{ id: 'rv-1', productId: 'p-1', review: 4 }])
    expect((await call('POST', '/products/p-1/reviews', { review: 5 })).status).toBe(404)
    expect((await call('DELETE', '/products/p-1/reviews/rv-1')).status).toBe(200)
    expect((await call('DELETE', '/products/p-1/reviews/rv-1')).status).toBe(404)
  })

  it('keeps review factors in English or Hungarian and deletes them', async () => {
    const path = '/product-categories/cat-1/review-factors'
    const made = await call('POST', path, { language: 'hu', name: 'Illat' })
    expect(made.status).toBe(201)
    expect((await call('POST', path, { language: 'de', name: 'Duft' })).status).toBe(400)
    expect((await call('DELETE', `${path}/${made.body.id}`)).status).toBe(200)
  })
})
