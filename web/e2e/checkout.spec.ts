import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { TOOL_PAGES } from './support/test-build'
import { DEMO_COMPANY, prepareStation, STUDIO } from './startup-station'

// The checkout on its test page over a stored cart, priced and created by the stand-in.

const BED = {
  id: 'd-1',
  name: 'Szolárium 1',
  placeNumber: 1,
  minutePrice: 250,
  type: 'lay_down_tanning_bed',
}
/** 20 minutes on the first bed: 5000 Ft. */
const SESSION = { device: BED, seconds: 1200, parts: [] }
const CUSTOMER = {
  id: 'u-1',
  firstName: 'Kovács',
  lastName: 'Anna',
  email: 'anna@pelda.example',
  barcode: '5901000000000',
}
const SOLD_PASS = {
  id: 'new-pass-1',
  new: true,
  isUsable: true,
  barcode: '',
  currentBalance: 6000,
  passType: { id: 'pt-1', name: '100 perces bérlet', type: 'minutes', originalSeconds: 6000 },
  discountPercentage: 0,
  discountComment: '',
}
const LINE = { product: { id: 'p-2', name: 'Szemvédő', defaultPrice: 590 }, quantity: 1 }

interface Cart {
  sessions?: unknown[]
  passes?: unknown[]
  cart?: unknown[]
  user?: unknown
}

async function openSession(standin: Standin, posDevices?: unknown[]) {
  await standin.control('POST', 'records', {
    collection: 'cashier-sessions',
    records: [
      {
        id: 'cs-e2e',
        studioId: STUDIO.id,
        startedBy: { userId: 'a-1' },
        ...(posDevices ? { posDevices } : {}),
      },
    ],
  })
}

/** The checkout over a stored cart of the demo studio, its drawer open. */
async function openCheckout(page: Page, standin: Standin, cart: Cart, drawer = true, query = '') {
  await prepareStation(page, standin, {
    username: 'recepcio',
    company: DEMO_COMPANY,
    studio: STUDIO,
  })
  const stored: Record<string, unknown> = {}
  for (const [field, value] of Object.entries(cart))
    stored[`kestrow_CheckoutState_${field}_${STUDIO.id}`] = value
  await page.addInitScript((stored) => {
    if (sessionStorage.getItem('e2e-cart-prepared')) return
    sessionStorage.setItem('e2e-cart-prepared', '1')
    for (const [key, value] of Object.entries(stored))
      localStorage.setItem(key, JSON.stringify(value))
  }, stored)
  await page.goto(`${TOOL_PAGES.checkout}${query}`)
  if (!drawer) return
  await page.getByTestId('checkout-open').click()
  await expect(page.getByTestId('checkout-overview')).toBeVisible()
}

test.beforeEach(async ({ page, useStandin }) => {
  // The checkout's first load transforms many lazily loaded parts; a busy machine is slow at it.
  test.setTimeout(60000)
  await useStandin(page)
})

const buttons = (page: Page) => page.getByTestId('payment-button')
const posts = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === path)
const answerValidation = (standin: Standin, body: unknown, times?: number) =>
  standin.control('POST', 'answer', {
    method: 'POST',
    path: '/checkouts/validate',
    body,
    ...(times ? { times } : {}),
  })

test.describe('pricing and paying', () => {
  test('two session terminals each pay with their own posId; the totals come from the back end', async ({
    page,
    standin,
  }) => {
    await openSession(standin, [
      { id: 't-1', name: 'Pult', ap: 'A12' },
      { id: 't-2', name: 'Hátsó' },
    ])
    await openCheckout(page, standin, { sessions: [SESSION], user: CUSTOMER })
    await expect(page.getByTestId('total-vat')).toHaveText(/ÁFA \(27%\)\s*1063\sFt/)
    await expect(page.getByTestId('total-final')).toHaveText(/Végösszeg\s*5000\sFt/)
    await expect(page.getByTestId('total-points')).toContainText('+50 pont')
    await expect(buttons(page)).toHaveText([
      'Fizetés ezzel: Pult (A12)',
      'Fizetés ezzel: Hátsó',
      'Fizetés készpénzzel (Recepció kassza)',
      'Fizetés készpénzzel (Második kassza)',
      'Fizetés a Kiosk-nál',
    ])
    // The studio has card terminal devices, so no manual terminal is offered.
    await expect(page.getByText('Kézi terminál')).toHaveCount(0)

    await buttons(page).filter({ hasText: 'Pult (A12)' }).click()
    await expect(page.getByTestId('step-card')).toBeVisible()
    const [created] = await posts(standin, '/checkouts')
    expect(Object.keys(created!.body as object)).toEqual([
      'userId',
      'source',
      'paymentMode',
      'posId',
      'items',
      'sessions',
      'passes',
      'barcodeAssigned',
      'barcodeUnassigned',
      'passCoverageMode',
    ])
    expect(created!.body).toMatchObject({ userId: 'u-1', paymentMode: 'card', posId: 't-1' })
    // The step gets the created checkout, its payment and the host's handlers.
    const given = JSON.parse((await page.getByTestId('step-card').textContent()) ?? '{}')
    expect(given).toMatchObject({
      embedded: true,
      manualCardPayment: false,
      payment: { mode: 'card', amount: 5000 },
    })
    // Every validation is priced for a card payment, without a terminal or register.
    const validations = await posts(standin, '/checkouts/validate')
    expect(validations.length).toBeGreaterThan(0)
    for (const v of validations) {
      expect(v.body).toMatchObject({ paymentMode: 'card' })
      expect(v.body).not.toHaveProperty('posId')
      expect(v.body).not.toHaveProperty('cashRegisterId')
    }
  })

  test('a studio without card terminal devices offers the manual terminal', async ({
    page,
    standin,
  }) => {
    await openSession(standin, [])
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/devices',
      body: { items: [{ id: 'd-1', type: 'lay_down_tanning_bed' }], meta: {} },
    })
    await openCheckout(page, standin, { sessions: [SESSION] })
    await expect(page.getByTestId('guest-warning')).toBeVisible()
    await expect(buttons(page)).toHaveText([
      'Kézi terminál',
      'Fizetés készpénzzel (Recepció kassza)',
      'Fizetés készpénzzel (Második kassza)',
    ])
  })

  for (const [total, label, mode] of [
    [0, 'Véglegesítés', 'nothing'],
    [-500, 'Visszafizetés készpénzben', 'cash'],
  ] as const) {
    test(`a total of ${total} offers only "${label}", sent as ${mode}`, async ({
      page,
      standin,
    }) => {
      await openSession(standin)
      await answerValidation(standin, { checkout: { subtotal: total, discount: 0 }, errors: [] })
      // The back end prices the purchase as its validation did: the stored cart alone would
      // come to 5000 Ft, which it takes neither as nothing to pay nor as money to pay back.
      await standin.control('POST', 'answer', {
        method: 'POST',
        path: '/checkouts',
        status: 201,
        body: {
          checkout: { id: 'k-total', status: mode === 'nothing' ? 'paid' : 'created' },
          payment: {
            id: 'kp-total',
            checkoutId: 'k-total',
            mode,
            status: 'created',
            amount: total,
          },
          sessions: [],
        },
        times: 1,
      })
      await openCheckout(page, standin, { sessions: [SESSION], user: CUSTOMER })
      await expect(buttons(page)).toHaveText([label])
      await buttons(page).click()
      // Both close the drawer once created.
      await expect(page.getByTestId('finalize-checkout-drawer')).toHaveCount(0)
      const [created] = await posts(standin, '/checkouts')
      expect(created!.body).toMatchObject({ paymentMode: mode })
      expect(created!.body).not.toHaveProperty('posId')
    })
  }
})

test.describe('what stops a payment', () => {
  test('validation errors show under "Hibák" and leave no payment button', async ({
    page,
    standin,
  }) => {
    await openSession(standin)
    await answerValidation(standin, { checkout: { subtotal: 5000 }, errors: ['OUT_OF_STOCK'] })
    await openCheckout(page, standin, { sessions: [SESSION] })
    await expect(page.getByTestId('payment-area')).toContainText('Hibák')
    await expect(page.getByTestId('checkout-error')).toHaveText(
      'A kosár egyik terméke nincs készleten.',
    )
    await expect(buttons(page)).toHaveCount(0)
  })

  test('a failed validation says so and offers no payment button', async ({ page, standin }) => {
    await openSession(standin)
    await standin.control('POST', 'fail', {
      method: 'POST',
      path: '/checkouts/validate',
      status: 500,
    })
    await openCheckout(page, standin, { sessions: [SESSION] })
    await expect(page.getByTestId('checkout-validation-failed')).toBeVisible()
    await expect(buttons(page)).toHaveCount(0)
  })

  test('"Mégse" on the pre-order question sends nothing; "Folytatás" creates', async ({
    page,
    standin,
  }) => {
    await openSession(standin)
    await answerValidation(standin, {
      checkout: { subtotal: 590 },
      errors: [],
      preorders: [{ checkoutItem: { product: { id: 'p-2', name: 'Szemvédő' } }, quantity: 1 }],
    })
    await openCheckout(page, standin, { cart: [LINE], user: CUSTOMER })
    await buttons(page).filter({ hasText: 'Recepció kassza' }).click()
    const dialog = page.getByTestId('modal')
    await expect(dialog).toContainText('Az alábbi termékek előrendelésként lesznek leadva:')
    await expect(page.getByTestId('preorder-row')).toHaveText(/Szemvédő\s*1 db/)
    await dialog.getByRole('button', { name: 'Mégse' }).click()
    await expect(dialog).toHaveCount(0)
    expect(await posts(standin, '/checkouts')).toHaveLength(0)

    await buttons(page).filter({ hasText: 'Recepció kassza' }).click()
    await page.getByTestId('preorder-continue').click()
    await expect(page.getByTestId('step-cash')).toBeVisible()
    const [created] = await posts(standin, '/checkouts')
    expect(created!.body).toMatchObject({ paymentMode: 'cash', cashRegisterId: 'd-cr-1' })
  })

  test('a refused creation shows "Hiba történt" with the back end\'s message', async ({
    page,
    standin,
  }) => {
    await openSession(standin)
    await standin.control('POST', 'fail', {
      method: 'POST',
      path: '/checkouts',
      status: 400,
      body: { statusCode: 400, message: ['A termék elfogyott.'], error: 'Bad Request' },
    })
    await openCheckout(page, standin, { sessions: [SESSION], user: CUSTOMER })
    await buttons(page).filter({ hasText: 'Recepció kassza' }).click()
    await expect(page.getByTestId('toast')).toContainText('Hiba történt')
    await expect(page.getByTestId('toast')).toContainText('A termék elfogyott.')
    // The buttons are back for another try.
    await expect(buttons(page).first()).toBeVisible()
  })

  test("another cashier's session refuses the creation in Hungarian before anything is sent", async ({
    page,
    standin,
  }) => {
    await openSession(standin)
    await openCheckout(page, standin, { sessions: [SESSION], user: CUSTOMER })
    await expect(buttons(page).first()).toBeVisible()
    // The session changes hands after the page loaded; the gate finds out when asked.
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/cashier-sessions',
      body: { id: 'cs-e2e', studioId: STUDIO.id, startedBy: { userId: 'someone-else' } },
    })
    await buttons(page).filter({ hasText: 'Recepció kassza' }).click()
    await expect(page.getByTestId('toast')).toContainText(
      'Ez a funkció nem érhető el, mert a nyitott kassza nem hozzád tartozik.',
    )
    expect(await posts(standin, '/checkouts')).toHaveLength(0)
  })
})

test.describe('changes of the cart', () => {
  test('a late answer of an older validation leaves the newer totals alone', async ({
    page,
    standin,
  }) => {
    await openSession(standin)
    await standin.control('POST', 'delay', {
      method: 'POST',
      path: '/checkouts/validate',
      ms: 1500,
      times: 1,
    })
    await openCheckout(page, standin, { cart: [LINE] })
    // A second line of the product while the first validation is still out.
    await page
      .getByTestId('checkout-products')
      .getByTestId('checkout-item')
      .locator('[data-slot="increment"]')
      .click()
    await expect(page.getByTestId('total-final')).toHaveText(/1180\sFt/)
    await expect
      .poll(
        async () =>
          (await posts(standin, '/checkouts/validate')).filter((r) => r.status !== undefined)
            .length,
      )
      .toBe(2)
    await expect(page.getByTestId('total-final')).toHaveText(/1180\sFt/)
  })

  test('a 150% discount on a new pass is applied as 100%', async ({ page, standin }) => {
    await openSession(standin)
    await openCheckout(page, standin, { passes: [SOLD_PASS], user: CUSTOMER })
    await page.getByTestId('checkout-new-pass').click()
    const dialog = page.getByTestId('modal')
    await expect(dialog).toContainText('Új bérlet beállításai')
    await expect(dialog.getByTestId('new-pass-apply')).toBeDisabled()
    await dialog.getByTestId('new-pass-percentage').fill('150')
    await dialog.getByTestId('new-pass-comment').fill('   ')
    await expect(dialog.getByTestId('new-pass-apply')).toBeDisabled()
    await dialog.getByTestId('new-pass-comment').fill('nyitás')
    await dialog.getByTestId('new-pass-apply').click()
    await expect(dialog.getByTestId('new-pass-discount')).toContainText('100% akció alkalmazva')
    await expect
      .poll(async () => (await posts(standin, '/checkouts/validate')).at(-1)?.body)
      .toMatchObject({
        passes: [
          { id: 'new-pass-1', barcode: '0', discountPercentage: 100, discountComment: 'nyitás' },
        ],
      })
  })
})

test.describe('customer and pass panels', () => {
  const events = async (page: Page) =>
    JSON.parse((await page.getByTestId('harness-events').textContent()) ?? '[]') as Array<{
      name: string
      payload?: unknown
    }>

  /** Whether the customer search asked for the text, with the first page of 20, and got its answer. */
  const searched = async (standin: Standin, text: string) =>
    (await standin.requests()).some(
      (r) =>
        r.method === 'GET' &&
        r.path === '/users' &&
        r.status === 200 &&
        r.query.query === text &&
        r.query.page === '1' &&
        r.query.limit === '20',
    )

  test('a guest is found by the search and the panel shows them with their last session', async ({
    page,
    standin,
  }) => {
    await openSession(standin)
    await openCheckout(page, standin, { sessions: [SESSION] }, false)
    await page.getByTestId('user-state-guest').click()
    const search = page.getByTestId('user-search')
    await expect(search).toContainText('Ügyfél keresése')
    // Nothing is listed before something is typed.
    await expect(search.getByRole('table')).toHaveCount(0)
    await search.getByTestId('user-search-input').fill('anna')
    // The search is sent once typing has settled; its rows are the ones to pick from.
    await expect.poll(() => searched(standin, 'anna')).toBe(true)
    await search.getByRole('cell', { name: 'anna@pelda.example' }).click()
    await expect(search).toHaveCount(0)
    await expect(page.getByTestId('user-state-name')).toHaveText('Anna Kovács')
    await expect(page.getByTestId('last-session-bed')).toHaveText('1 · Szolárium 1')
  })

  test('a pass sale without a customer asks for one, then opens the pass grid', async ({
    page,
    standin,
  }) => {
    await openSession(standin)
    await openCheckout(page, standin, {}, false)
    await page.getByTestId('pass-state-buy').click()
    const search = page.getByTestId('user-search')
    await search.getByTestId('user-search-input').fill('bence')
    await expect.poll(() => searched(standin, 'bence')).toBe(true)
    await search.getByRole('cell', { name: 'bence@pelda.example' }).click()
    const panelEvents = async () =>
      (await events(page)).filter((e) => e.name === 'user' || e.name === 'state')
    await expect
      .poll(async () => (await panelEvents()).map((e) => e.name))
      .toEqual(['user', 'state'])
    expect((await panelEvents())[1]!.payload).toEqual({ state: 'passes' })
    await expect(page.getByTestId('pass-state-buy')).toBeDisabled()
  })
})

test.describe('coverage and campaigns', () => {
  test('the coverage choice validates at once and goes with the creation', async ({
    page,
    standin,
  }) => {
    await openSession(standin)
    await answerValidation(standin, {
      checkout: { subtotal: 500 },
      errors: [],
      hasExpensivePassCoverage: true,
    })
    await openCheckout(page, standin, { sessions: [SESSION], user: CUSTOMER })
    await page.getByTestId('coverage-more-minutes').click()
    await expect
      .poll(async () => (await posts(standin, '/checkouts/validate')).at(-1)?.body)
      .toMatchObject({ passCoverageMode: 'consume_more_minutes' })
    await buttons(page).filter({ hasText: 'Recepció kassza' }).click()
    await expect(page.getByTestId('step-cash')).toBeVisible()
    const [created] = await posts(standin, '/checkouts')
    expect(created!.body).toMatchObject({ passCoverageMode: 'consume_more_minutes' })
  })

  test('a fulfilled campaign is marked; one whose lists do not parse opens with empty lists', async ({
    page,
    standin,
  }) => {
    await openSession(standin)
    await standin.control('POST', 'records', {
      collection: 'campaigns',
      records: [
        {
          id: 'c-1',
          name: 'Nyári akció',
          description: 'Minden 5000 Ft felett',
          orFilters: '[{"andFilters"',
          benefits: 'x',
        },
        { id: 'c-2', name: 'Téli akció', orFilters: '[]', benefits: '[]' },
      ],
    })
    await answerValidation(standin, {
      checkout: { subtotal: 5000, campaigns: [{ id: 'c-1' }] },
      errors: [],
    })
    await openCheckout(page, standin, { sessions: [SESSION], user: CUSTOMER })
    const boxes = page.getByTestId('campaign-box')
    await expect(boxes).toHaveCount(2)
    await expect(boxes.first()).toContainText('teljesítve')
    await expect(boxes.nth(1)).not.toContainText('teljesítve')
    await boxes.first().click()
    const dialog = page.getByTestId('campaign-dialog')
    await expect(dialog).toContainText('Nincs kondíció hozzáadva.')
    await expect(dialog).toContainText('Nincs jutalom hozzáadva.')
  })
})
