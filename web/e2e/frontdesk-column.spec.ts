import type { Page } from '@playwright/test'
import { expect, followedCheckout, test, type Standin } from './support/fixtures'
import { goToRoute, startStation, STUDIO } from './startup-station'

// The bed dashboard's catalogue and checkout column in the app, against the
// stand-in: how a customer is identified, what goes into the cart, and a sale
// from the first product to the hand-over.

const OWN_SESSION = {
  id: 'cs-e2e',
  studioId: STUDIO.id,
  startedAt: '2026-12-16T08:00:00.000Z',
  startedBy: { userId: 'a-1', user: { firstName: 'Réka', lastName: 'Balogh' } },
}

const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text })
const productCard = (page: Page, id: string) =>
  page.locator(`[data-testid="product-card"][data-product-id="${id}"]`)
const stored = (page: Page, field: string, studioId = STUDIO.id) =>
  page.evaluate(
    (key) => JSON.parse(localStorage.getItem(key) ?? 'null') as unknown,
    `kestrow_CheckoutState_${field}_${studioId}`,
  )
const storedPassIds = async (page: Page) =>
  ((await stored(page, 'passes')) as Array<{ id: string }> | null)?.map((p) => p.id) ?? []

async function openDashboard(page: Page, standin: Standin, studio: typeof STUDIO = STUDIO) {
  await standin.control('POST', 'records', {
    collection: 'cashier-sessions',
    records: [{ ...OWN_SESSION, studioId: studio.id }],
  })
  await startStation(page, standin, 'recepcio', studio)
  await expect(page.getByTestId('checkout-column')).toBeVisible()
  await expect(page.getByTestId('user-shift-badge')).toContainText('Kasszás: Réka Balogh')
}

/** What a keyboard-wedge scanner types into the page: the code and Enter. */
async function scan(page: Page, code: string) {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur())
  for (const key of [...code, 'Enter']) await page.keyboard.press(key)
}

async function openProducts(page: Page) {
  await page.getByTestId('checkout-items-add').click()
  await expect(page.getByTestId('product-card')).not.toHaveCount(0)
}

test.beforeEach(async ({ page, useStandin }) => {
  // The column's first load transforms many lazily loaded parts; a busy machine is slow at it.
  test.setTimeout(90000)
  await useStandin(page)
})

test.describe('the product grid', () => {
  test('the first tap on a product card looks its stock up and adds it, with no pointer ahead', async ({
    page,
    standin,
  }) => {
    await openDashboard(page, standin)
    await openProducts(page)
    const card = productCard(page, 'p-1')
    await expect(card.getByTestId('product-stock')).toContainText('Húzd ide az egeret az')
    // A touch screen sends no pointer over the card before the tap.
    await card.dispatchEvent('click')
    await expect(toast(page, 'A termék a kosárba került')).toBeVisible()
    await expect(card).toHaveAttribute('data-in-cart', 'true')
    await expect(card.getByTestId('product-stock')).toHaveText('12 elérhető')
    const lookups = (await standin.requests()).filter((r) => r.path === '/product-stocks')
    expect(lookups).toHaveLength(1)
    expect(lookups[0]!.query).toMatchObject({ 'productIds[]': ['p-1'], studioId: STUDIO.id })
    const lines = (await stored(page, 'cart')) as Array<{
      product: { id: string }
      quantity: number
    }>
    expect(lines.map((l) => [l.product.id, l.quantity])).toEqual([['p-1', 1]])

    // Pointing at the card and tapping it again asks nothing more and adds one more.
    await card.hover()
    await card.click()
    await expect
      .poll(async () =>
        ((await stored(page, 'cart')) as Array<{ quantity: number }>).map((l) => l.quantity),
      )
      .toEqual([2])
    expect((await standin.requests()).filter((r) => r.path === '/product-stocks')).toHaveLength(1)
  })

  test('a sold-out product refused without a customer says why, whether tapped or pointed at first', async ({
    page,
    standin,
  }) => {
    await openDashboard(page, standin)
    await openProducts(page)
    const card = productCard(page, 'p-2')
    await card.hover()
    await expect(card.getByTestId('product-stock')).toHaveText('0 elérhető')
    await card.click()
    await expect(toast(page, 'Nincs készleten')).toContainText(
      'Szemvédő: ebben a stúdióban nincs készleten, így vásárló nélkül nem adható el.',
    )
    expect(await stored(page, 'cart')).toEqual([])
  })

  test('a product the stock look-up knows nothing of counts as none in stock: an oversellable one opens the customer search', async ({
    page,
    standin,
  }) => {
    await standin.control('POST', 'records', {
      collection: 'products',
      records: [
        {
          id: 'p-order',
          name: 'Rendelhető krém',
          barcodes: [],
          category: null,
          discount: 0,
          defaultPrice: 4990,
          currency: 'HUF',
          oversellable: true,
        },
      ],
    })
    await openDashboard(page, standin)
    await openProducts(page)
    await productCard(page, 'p-order').dispatchEvent('click')
    await expect(page.getByTestId('user-search')).toBeVisible()
    const lookups = (await standin.requests()).filter((r) => r.path === '/product-stocks')
    expect(lookups).toHaveLength(1)
    expect(await stored(page, 'cart')).toEqual([])
  })

  test('a barcode scanned before the grid was opened is refused with the code', async ({
    page,
    standin,
  }) => {
    await openDashboard(page, standin)
    await scan(page, '123')
    await expect(toast(page, 'A termék nem eladható: 123')).toBeVisible()
    expect(await stored(page, 'cart')).toEqual([])
  })

  test('a barcode scanned once the grid has been opened puts its product into the cart once', async ({
    page,
    standin,
  }) => {
    await openDashboard(page, standin)
    await openProducts(page)
    await scan(page, '5990000000011')
    await expect(toast(page, 'A termék a kosárba került')).toBeVisible()
    await expect(productCard(page, 'p-1')).toHaveAttribute('data-in-cart', 'true')
    const cart = (await stored(page, 'cart')) as Array<{
      product: { id: string }
      quantity: number
    }>
    expect(cart.map((line) => [line.product.id, line.quantity])).toEqual([['p-1', 1]])
    const lookups = (await standin.requests()).filter((r) => r.path === '/product-stocks')
    expect(lookups).toHaveLength(1)
  })
})

test.describe("a guest's points", () => {
  // The back end knows whether a purchase earns points: the row follows its answer.
  for (const [name, answered, row] of [
    ['none answered (the platform gives guests none)', undefined, null],
    ['points answered for the guest', 12, '+12 pont'],
  ] as const) {
    test(name, async ({ page, standin }) => {
      if (answered !== undefined)
        await standin.control('POST', 'answer', {
          method: 'POST',
          path: '/checkouts/validate',
          body: {
            checkout: { subtotal: 3490, discount: 0, earnedPoints: answered, campaigns: [] },
            errors: [],
            hasExpensivePassCoverage: false,
            sessions: [],
            preorders: [],
          },
        })
      await openDashboard(page, standin)
      await openProducts(page)
      const card = productCard(page, 'p-1')
      await card.hover()
      await expect(card.getByTestId('product-stock')).toHaveText('12 elérhető')
      await card.click()
      await page.getByTestId('checkout-open').click()
      await expect(page.getByTestId('total-final')).toBeVisible()
      const validations = (await standin.requests()).filter(
        (r) => r.method === 'POST' && r.path === '/checkouts/validate',
      )
      expect(validations.every((v) => !(v.body as { userId?: unknown }).userId)).toBe(true)
      if (row === null) await expect(page.getByTestId('total-points')).toHaveCount(0)
      else await expect(page.getByTestId('total-points')).toContainText(row)
    })
  }
})

test.describe('identifying the customer', () => {
  test('a customer with a PIN enters the cart only with the right one, stored without it', async ({
    page,
    standin,
  }) => {
    await openDashboard(page, standin)
    await scan(page, 'user:u-1')
    const pin = page.locator('#machine-user-pin-input')
    await expect(pin).toBeFocused()
    await pin.fill('1111')
    await page.getByTestId('pin-confirm').click()
    await expect(toast(page, 'Hibás PIN kód')).toBeVisible()
    await expect(pin).toHaveValue('')
    expect(await stored(page, 'user')).toBeNull()

    await pin.fill('1234')
    await pin.press('Enter')
    await expect(pin).toHaveCount(0)
    await expect(page.getByTestId('user-state-customer').first()).toContainText('Anna Kovács')
    const customer = (await stored(page, 'user')) as Record<string, unknown>
    expect(customer.id).toBe('u-1')
    for (const field of ['pinCode', 'pin', 'pincode']) expect(customer).not.toHaveProperty(field)
  })

  test('a reader event with two matches finds nobody; with one it identifies the customer', async ({
    page,
    standin,
  }) => {
    await standin.control('POST', 'records', {
      collection: 'users',
      records: [
        { id: 'u-twin-1', firstName: 'Iker', lastName: 'Egy', barcode: 'twin-77' },
        { id: 'u-twin-2', firstName: 'Iker', lastName: 'Kettő', barcode: 'twin-77' },
      ],
    })
    await openDashboard(page, standin)
    const push = (userId: string) =>
      expect
        .poll(
          async () =>
            (
              (await standin.control('POST', 'events', {
                event: 'user_auth',
                data: { userId },
              })) as { sent: number }
            ).sent,
        )
        .toBeGreaterThan(0)
    await push('twin-77')
    await expect(toast(page, 'Ügyfél nem található')).toBeVisible()
    expect(await stored(page, 'user')).toBeNull()

    await push('u-2')
    await expect(toast(page, 'Ügyfél sikeresen azonosítva')).toBeVisible()
    await expect.poll(async () => ((await stored(page, 'user')) as { id?: string })?.id).toBe('u-2')
  })

  test('a scanned second customer takes the first one’s passes out of the cart and brings their own', async ({
    page,
    standin,
  }) => {
    await openDashboard(page, standin)
    await scan(page, 'user:u-5')
    await expect.poll(() => storedPassIds(page)).toEqual(['p7'])
    await scan(page, 'user:u-2')
    await expect(page.getByTestId('user-state-name').first()).toHaveText('Bence Szabó')
    await expect
      .poll(() => storedPassIds(page))
      .toEqual(['5d1f8a52-3c1e-4b7a-9f10-2a6c1e0b7d02', 'p4'])
  })
})

test.describe('a sale', () => {
  /** A product into the cart and on to the cash step, with a 5000 note counted. */
  async function toCashStep(page: Page, standin: Standin) {
    await openDashboard(page, standin)
    await openProducts(page)
    const card = productCard(page, 'p-1')
    await card.hover()
    await expect(card.getByTestId('product-stock')).toHaveText('12 elérhető')
    await card.click()
    await page.getByTestId('checkout-open').click()
    await page.getByTestId('payment-button').filter({ hasText: 'készpénz' }).first().click()
    const cash = page.getByTestId('pay-with-cash').first()
    await cash.getByTestId('cash-add-5000').click()
    return cash
  }

  test('from a product to the hand-over: the cart empties and the previous purchase is offered', async ({
    page,
    standin,
  }) => {
    await toCashStep(page, standin)
    await page.getByTestId('cash-finish').click()
    await page.getByTestId('fulfill-finish').click()
    await expect.poll(() => stored(page, 'cart')).toEqual([])
    await expect(page.getByTestId('fulfill-step')).toHaveCount(0)
    await expect(page.getByTestId('bed-grid')).toBeVisible()
    await expect(page.getByTestId('previous-checkout')).toHaveText('Előző vásárlás megtekintése')
    expect(await stored(page, 'user')).toBeNull()
    const posts = (await standin.requests()).filter((r) => r.method === 'POST').map((r) => r.path)
    expect(posts.some((p) => /^\/checkouts\/[^/]+\/pay$/.test(p))).toBe(true)
    expect(posts.some((p) => /^\/checkouts\/[^/]+\/fulfill$/.test(p))).toBe(true)
  })

  for (const [studio, before] of [
    [STUDIO, 12],
    [{ id: 's-2', name: 'Napfény Buda' }, 8],
  ] as const) {
    test(`in ${studio.name} two lotions sold in cash leave the shelf: the next visit shows ${before - 2} in stock`, async ({
      page,
      standin,
    }) => {
      await openDashboard(page, standin, studio)
      await openProducts(page)
      const card = productCard(page, 'p-1')
      await card.hover()
      await expect(card.getByTestId('product-stock')).toHaveText(`${before} elérhető`)
      await card.click()
      await expect(card).toHaveAttribute('data-in-cart', 'true')
      await card.click()
      await expect
        .poll(async () =>
          ((await stored(page, 'cart', studio.id)) as Array<{ quantity: number }>).map(
            (l) => l.quantity,
          ),
        )
        .toEqual([2])
      await page.getByTestId('checkout-open').click()
      await expect(page.getByTestId('total-final')).toContainText(/9\s?980\sFt/)
      await page.getByTestId('payment-button').filter({ hasText: 'készpénz' }).first().click()
      const cash = page.getByTestId('pay-with-cash').first()
      await cash.getByTestId('cash-add-10000').click()
      await page.getByTestId('cash-finish').click()
      await page.getByTestId('fulfill-finish').click()
      await expect(page.getByTestId('bed-grid')).toBeVisible()

      // The grid keeps what it looked up while it is open; the next visit asks again.
      await goToRoute(page, '/browning-sessions')
      await expect(page.getByTestId('bed-grid')).toHaveCount(0)
      await goToRoute(page, '/machines')
      await openProducts(page)
      await productCard(page, 'p-1').hover()
      await expect(productCard(page, 'p-1').getByTestId('product-stock')).toHaveText(
        `${before - 2} elérhető`,
      )
    })
  }

  test('a card sale: the terminal wait, the recording with one pay however slow, then "Sikeres fizetés" with its check, then the hand-over', async ({
    page,
    standin,
  }) => {
    await page.clock.install()
    // The back end takes the payment slowly: it is held until the test lets it go.
    let release: () => void = () => undefined
    const held = new Promise<void>((r) => (release = r))
    await page.route('**/checkouts/*/pay', async (route) => {
      await held
      await route.continue()
    })
    await openDashboard(page, standin)
    await openProducts(page)
    const card = productCard(page, 'p-1')
    await card.click()
    await expect(card).toHaveAttribute('data-in-cart', 'true')
    await page.getByTestId('checkout-open').click()
    await page.getByTestId('payment-button').filter({ hasText: 'POS 1' }).click()
    const step = page.getByTestId('pay-with-card')
    await expect(step).toBeVisible()
    // The terminal reports the payment paid once the desk follows it.
    await standin.control('POST', 'terminal', {
      checkoutId: await followedCheckout(standin),
      status: 'PAID',
    })
    const title = step.getByTestId('card-title')
    await expect(title).toHaveText('A fizetés rögzítése folyamatban...')
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000))
    await page.clock.runFor(10_000)
    await expect(step.getByTestId('card-record-again')).toHaveCount(0)
    await expect(step.getByTestId('card-success-badge')).toHaveCount(0)
    expect(
      (await standin.requests()).filter((r) => r.method === 'POST' && r.path.endsWith('/pay')),
    ).toEqual([])

    release()
    // The paused clock moves only as far as the views' passage needs, well inside the success's 1.5 s.
    await expect
      .poll(async () => {
        await page.clock.runFor(100)
        return title.textContent()
      })
      .toBe('Sikeres fizetés')
    await expect(step.getByTestId('card-success-badge')).toBeVisible()
    await page.clock.runFor(1500)
    await expect(page.getByTestId('fulfill-finish')).toBeVisible()
    await expect(step).toHaveCount(0)
    const pays = (await standin.requests()).filter(
      (r) => r.method === 'POST' && /^\/checkouts\/[^/]+\/pay$/.test(r.path),
    )
    expect(pays.map((r) => r.status)).toEqual([201])
    expect(pays[0]!.body).toMatchObject({ paidAmount: expect.any(Number) })
  })

  test('a refused cash payment keeps the cash step and the cart with the reason; a second try goes on', async ({
    page,
    standin,
  }) => {
    const cash = await toCashStep(page, standin)
    // The refusal is set up as the payment leaves, so a late validation of the cart on its
    // way cannot take it instead.
    await page.route(
      '**/checkouts/*/pay',
      async (route) => {
        await standin.control('POST', 'fail', {
          method: 'POST',
          path: '/checkouts/*',
          status: 502,
          body: { statusCode: 502, message: 'A pénztárgép nem válaszol', error: 'Bad Gateway' },
          times: 1,
        })
        await route.continue()
      },
      { times: 1 },
    )
    await page.getByTestId('cash-finish').click()
    await expect(toast(page, 'Hiba történt')).toContainText('A pénztárgép nem válaszol')
    const refused = (await standin.requests()).filter(
      (r) => r.method === 'POST' && r.path.startsWith('/checkouts/') && r.status === 502,
    )
    expect(refused.map((r) => r.path.split('/').at(-1))).toEqual(['pay'])
    await expect(cash).toBeVisible()
    await expect(page.getByTestId('fulfill-step')).toHaveCount(0)
    const line = (await stored(page, 'cart')) as Array<{ product: { id: string } }>
    expect(line.map((l) => l.product.id)).toEqual(['p-1'])

    // Each finish empties the counted notes, so the retry counts them again.
    await cash.getByTestId('cash-add-5000').click()
    await page.getByTestId('cash-finish').click()
    await expect(page.getByTestId('fulfill-finish')).toBeVisible()
  })

  test('a click on the shift badge opens the cashier session', async ({ page, standin }) => {
    await openDashboard(page, standin)
    await page.getByTestId('user-shift-open').click()
    await expect(page.getByRole('dialog')).toBeVisible()
  })
})

test('the customer search, the new pass settings and the customer details come with their first use, not with the dashboard', async ({
  page,
  baseURL,
  standin,
}) => {
  const origin = new URL(baseURL!).origin
  const fetched: string[] = []
  page.on('request', (request) => {
    const url = new URL(request.url())
    if (url.origin === origin && url.pathname.endsWith('.js')) fetched.push(url.pathname)
  })
  const dialogs = () =>
    fetched
      .map((path) => /\/(UserSearchModal|NewPassModal|UserDetailsModal)-[\w-]+\.js$/.exec(path))
      .flatMap((m) => (m ? [m[1]!] : []))

  await openDashboard(page, standin)
  await expect(page.getByTestId('bed-card').first()).toBeVisible()
  await page.waitForLoadState('networkidle')
  expect(dialogs()).toEqual([])

  await page.getByTestId('user-state-guest').first().click()
  const search = page.getByTestId('user-search')
  await search.getByTestId('user-search-input').fill('bence')
  await search.getByRole('cell', { name: 'bence@pelda.example' }).click()
  await expect(page.getByTestId('user-state-name').first()).toHaveText('Bence Szabó')
  expect(dialogs()).toEqual(['UserSearchModal'])

  await page.getByTestId('user-state-customer').first().click()
  await expect(page.getByTestId('user-details')).toBeVisible()
  expect(dialogs()).toEqual(['UserSearchModal', 'UserDetailsModal'])
})
