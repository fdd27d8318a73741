// A kiosk station of the demo studio against the stand-in: its shell, the
// welcome screen and the customer login. Chromium's fake camera plays a clip
// made here that flips between black and white, so the presence detector sees
// movement on every sample.
import { mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { CHROMIUM_FLAGS, TEST_CHROMIUM_PATH } from './support/chromium'
import { STARTED, goToRoute } from './startup-station'
import { expectAccessible, expectHoldsTheFocus } from './support/accessibility'
import { KIOSK_DEVICE, prepareKioskStation, type KioskStationOptions } from './kiosk-station'
import { SETTINGS_CODE, showTab } from './panel-station'

const APP_ID = '1b4e28ba-2fa1-11d2-883f-0016d3cca427'

/** A 48 x 36 clip in the YUV4MPEG2 format, two frames a second, black and white by turns. */
function flickeringClip(): string {
  const [w, h] = [48, 36]
  const frame = (luma: number) =>
    Buffer.concat([
      Buffer.from('FRAME\n'),
      Buffer.alloc(w * h, luma),
      Buffer.alloc((w / 2) * (h / 2) * 2, 128),
    ])
  const frames = Array.from({ length: 8 }, (_, i) => frame(i % 2 === 0 ? 16 : 235))
  const file = join(mkdtempSync(join(tmpdir(), 'orv-kiosk-camera-')), 'flicker.y4m')
  writeFileSync(
    file,
    Buffer.concat([Buffer.from(`YUV4MPEG2 W${w} H${h} F2:1 Ip A1:1 C420jpeg\n`), ...frames]),
  )
  return file
}

/** A portrait kiosk screen, large enough on both sides for the corner gesture. */
const KIOSK_VIEWPORT = { width: 1080, height: 1920 }

test.use({
  viewport: KIOSK_VIEWPORT,
  // The pulsing login card would never hold still for a click.
  reducedMotion: 'reduce',
  launchOptions: {
    executablePath: TEST_CHROMIUM_PATH,
    args: [
      ...CHROMIUM_FLAGS,
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
      `--use-file-for-fake-video-capture=${flickeringClip()}`,
    ],
  },
})

// A kiosk screen does much at once (camera, carousel, health watch); a busy machine needs the time.
test.describe.configure({ timeout: 45000 })

/** A kiosk of the demo studio, with no staff login, on the stand-in's local data service. */
async function openKiosk(
  page: Page,
  standin: Standin,
  path: string,
  options: KioskStationOptions = {},
) {
  await prepareKioskStation(page, standin, options)
  await page.goto(path)
  await expect(page.getByTestId('kiosk-welcome')).toBeVisible(STARTED)
  await expect(page.getByTestId('kiosk-health-dot')).toHaveAttribute('data-ok', 'true', STARTED)
}

const byId = (page: Page, id: string) => page.getByTestId(id)

async function chooseMethod(page: Page, method: 'qr' | 'classic' | 'guest') {
  await byId(page, 'kiosk-welcome').click({ position: { x: 400, y: 500 } })
  await expect(byId(page, 'kiosk-welcome-card')).toBeVisible()
  await byId(page, 'kiosk-welcome-card').locator(`[data-method="${method}"]`).click()
}

test('a kiosk started on /machines lands on its welcome screen, with the studio and the operator', async ({
  page,
  standin,
}) => {
  await openKiosk(page, standin, '/machines')
  await expect(page).toHaveURL(/\/kiosk\/welcome$/)
  await expect(byId(page, 'kiosk-studio-name')).toHaveText('#Napfény Belváros')
  await expect(byId(page, 'kiosk-welcome')).toContainText('Üdvözlünk a Kelbrandt stúdióban!')
  await expect(byId(page, 'kiosk-version')).toContainText(`Device ID: ${KIOSK_DEVICE}`)
  await expect(byId(page, 'kiosk-idle-ring')).toHaveCount(0)

  await byId(page, 'kiosk-welcome-operator-info').click()
  const info = byId(page, 'kiosk-operator-info')
  await expect(info.locator('[data-field]')).toHaveText([
    'CégnévNapfény Belváros Kft.',
    'Székhely1052 Budapest, Váci utca 10.',
    'Adószám12345678-2-41',
    'Kapcsolattartó neveKiss Éva',
    'Kapcsolattartó e-mailinfo@napfeny.example',
    'Kapcsolattartó telefonszáma+36 1 555 0123',
  ])
  await byId(page, 'kiosk-operator-close').click()
  await expect(info).toHaveCount(0)
  await expect(byId(page, 'kiosk-welcome')).toHaveAttribute('data-card-open', 'false')

  // The operator's phone is the support line of the card.
  await byId(page, 'kiosk-welcome').click({ position: { x: 400, y: 500 } })
  await expect(byId(page, 'kiosk-welcome-card')).toContainText('Támogatás: +36 1 555 0123')
  const kioskCalls = (await standin.requests()).filter((r) => r.path.startsWith('/kiosk/'))
  expect(kioskCalls.every((r) => r.status === 200)).toBe(true)
  expect(kioskCalls.every((r) => r.headers['x-device-type'] === 'kiosk')).toBe(true)
})

test('a scan of the app QR code ended by Enter logs the customer in', async ({ page, standin }) => {
  await openKiosk(page, standin, '/kiosk/welcome')
  await chooseMethod(page, 'qr')
  await expect(byId(page, 'kiosk-login')).toContainText('Bejelentkezés alkalmazással')
  await page.keyboard.type('abc')
  await page.keyboard.press('Enter')
  await expect(byId(page, 'kiosk-login-error')).toHaveText('A QR bejelentkezés sikertelen.')

  await page.keyboard.type(JSON.stringify({ uuid: APP_ID }))
  await expect(byId(page, 'kiosk-login-error')).toHaveCount(0)
  await page.keyboard.press('Enter')
  await expect(page).toHaveURL(/\/kiosk\/items$/)
  const asked = (await standin.requests()).filter((r) => r.path.startsWith('/kiosk/auth/'))
  expect(asked.map((r) => `${r.method} ${r.path}`)).toEqual([`GET /kiosk/auth/uuid/${APP_ID}`])
  const stored = await page.evaluate(() => localStorage.getItem('kestrow_KioskState_user_s-1'))
  expect(JSON.parse(stored!)).toMatchObject({ id: 'u-1', email: 'anna@pelda.example' })
})

test('e-mail and PIN: the refusals say why, and the log never shows the PIN', async ({
  page,
  standin,
}) => {
  await openKiosk(page, standin, '/kiosk/welcome')
  await chooseMethod(page, 'classic')
  const email = byId(page, 'kiosk-login-email')
  const pin = byId(page, 'kiosk-login-pin')
  const keyboard = byId(page, 'kiosk-keyboard')

  await email.click()
  await expect(keyboard).toHaveAttribute('data-layout', 'hungarian')
  await email.fill('bence@pelda.exampl')
  await keyboard.locator('[data-key="e"]').click()
  await expect(email).toHaveValue('bence@pelda.example')
  await pin.click()
  await expect(keyboard).toHaveAttribute('data-layout', 'numeric')
  await page.keyboard.type('12a')
  for (const key of '34') await keyboard.locator(`[data-key="${key}"]`).click()
  await expect(pin).toHaveValue('1234')
  await expect(pin).toHaveAttribute('type', 'password')
  await byId(page, 'kiosk-keyboard-enter').click()
  await expect(byId(page, 'kiosk-login-error')).toHaveText(
    'Ehhez a felhasználóhoz még nincs PIN kód beállítva.',
  )
  await expect(keyboard).toHaveCount(0)

  await email.fill('senki@pelda.example')
  await byId(page, 'kiosk-login-submit').click()
  await expect(byId(page, 'kiosk-login-error')).toHaveText(
    'Nem található aktív felhasználó ezzel az e-mail címmel.',
  )
  await expect(pin).toHaveValue('1234')
  const sent = (await standin.requests()).filter((r) => r.path === '/kiosk/auth/email-pin')
  expect(sent.map((r) => [r.status, r.body])).toEqual([
    [428, { email: 'bence@pelda.example', pinCode: '1234' }],
    [404, { email: 'senki@pelda.example', pinCode: '1234' }],
  ])

  await byId(page, 'kiosk-login-close').click()
  await expect(byId(page, 'kiosk-login')).toHaveCount(0)
})

test('the request log shows the PIN as [REDACTED]', async ({ page, standin }) => {
  await openKiosk(page, standin, '/kiosk/welcome')
  await chooseMethod(page, 'classic')
  await byId(page, 'kiosk-login-email').fill('anna@pelda.example')
  await byId(page, 'kiosk-login-pin').fill('1234')
  await byId(page, 'kiosk-keyboard-enter').click()
  await expect(page).toHaveURL(/\/kiosk\/items$/)
  const x = KIOSK_VIEWPORT.width - 5
  for (let i = 0; i < 5; i++) await page.mouse.click(x, 100)
  await expect(byId(page, 'settings-code-pad')).toBeVisible()
  await page.keyboard.type(SETTINGS_CODE)
  await expect(byId(page, 'environment-settings')).toBeVisible()
  await showTab(page, 'xhr-log')
  const logins = byId(page, 'xhr-entry').filter({ hasText: '/kiosk/auth/email-pin' })
  await expect(logins).toHaveCount(1)
  await logins.first().getByTestId('xhr-row').click()
  const detail = logins.first().getByTestId('xhr-detail')
  await expect(detail).toContainText('"pinCode": "[REDACTED]"')
  await expect(detail).not.toContainText('1234')
})

test('the settings code pad alone is in reach while open, and Escape gives the screen back', async ({
  page,
  standin,
}) => {
  await openKiosk(page, standin, '/kiosk/welcome')
  const x = KIOSK_VIEWPORT.width - 5
  for (let i = 0; i < 5; i++) await page.mouse.click(x, 100)
  const pad = page.getByRole('dialog', { name: 'Környezeti beállítások' })
  const welcome = byId(page, 'kiosk-welcome')
  await expectHoldsTheFocus(page, pad, welcome)
  await page.keyboard.press('Escape')
  await expect(pad).toHaveCount(0)
  expect(await welcome.evaluate((el) => el.closest('[inert]') !== null)).toBe(false)
})

test('"Nem múltam el 18 éves" returns to the resting welcome screen with an empty cart', async ({
  page,
  standin,
}) => {
  await openKiosk(page, standin, '/kiosk/welcome', {
    sessions: [
      { device: { id: 'd-1' }, seconds: 600 },
      { device: { id: 'd-4' }, seconds: 300 },
    ],
  })
  await chooseMethod(page, 'guest')
  const question = byId(page, 'kiosk-age-confirmation')
  await expect(question).toContainText('Elmúltál már 18 éves?')
  await byId(page, 'kiosk-age-no').click()
  await expect(question).toContainText('Sajnos nem használhatod a gépeket')
  await byId(page, 'kiosk-age-back').click()
  await expect(question).toHaveCount(0)
  await expect(byId(page, 'kiosk-welcome')).toHaveAttribute('data-card-open', 'false')
  await expect(page).toHaveURL(/\/kiosk\/welcome$/)
  expect(
    await page.evaluate(() => localStorage.getItem('kestrow_CheckoutState_sessions_s-1')),
  ).toBe('[]')
  await expect
    .poll(async () =>
      (await standin.requests())
        .filter((r) => r.method === 'POST' && r.path.endsWith('/unreserve'))
        .map((r) => r.path)
        .sort(),
    )
    .toEqual(['/kiosk/devices/d-1/unreserve', '/kiosk/devices/d-4/unreserve'])
})

test('a guest who confirms the age goes on to the items without a customer', async ({
  page,
  standin,
}) => {
  await openKiosk(page, standin, '/kiosk/welcome')
  await chooseMethod(page, 'guest')
  await byId(page, 'kiosk-age-yes').click()
  await expect(page).toHaveURL(/\/kiosk\/items$/)
  await expect(byId(page, 'kiosk-idle-ring')).toHaveAttribute('data-remaining', /^(60|59)$/)
})

test('someone in front of the camera is greeted and the login card opens', async ({
  page,
  standin,
}) => {
  await openKiosk(page, standin, '/kiosk/welcome', { camera: true })
  await expect(byId(page, 'kiosk-welcome')).toHaveAttribute('data-card-open', 'true', STARTED)
  expect(
    await page.evaluate(() => (window as unknown as Record<string, unknown>).__greetingSeen),
  ).toBe(true)
})

/** A new window size, once the page has seen it. */
async function resize(page: Page, width: number) {
  await page.setViewportSize({ ...KIOSK_VIEWPORT, width })
  await page.waitForFunction((w) => innerWidth === w, width)
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(null))))
}

test("the greeting stays off the welcome screen's dialogs and leaves with the welcome screen", async ({
  page,
  standin,
}) => {
  await openKiosk(page, standin, '/kiosk/welcome')
  await page.evaluate(() => {
    const seen = window as unknown as Record<string, unknown>
    new MutationObserver(() => {
      const greeting = document.querySelector('[data-testid="kiosk-greeting"]')
      if (greeting && document.querySelector('[data-testid="kiosk-problem-dialog"]'))
        seen.__greetingOverDialog = true
      if (greeting && document.querySelector('[data-testid="kiosk-items"]'))
        seen.__greetingOverItems = true
    }).observe(document, { childList: true, subtree: true })
  })
  const flag = (name: string) =>
    page.evaluate((n) => (window as unknown as Record<string, unknown>)[n] === true, name)

  await byId(page, 'kiosk-welcome-problem-report').click()
  await expect(byId(page, 'kiosk-problem-dialog')).toBeVisible()
  await resize(page, KIOSK_VIEWPORT.width - 80)
  expect(await flag('__greetingOverDialog')).toBe(false)
  await byId(page, 'kiosk-incident-close').click()
  await expect(byId(page, 'kiosk-problem-dialog')).toHaveCount(0)

  await resize(page, KIOSK_VIEWPORT.width)
  await expect(byId(page, 'kiosk-greeting')).toContainText('Üdvözlünk!')
  await goToRoute(page, '/kiosk/items')
  await expect(byId(page, 'kiosk-items')).toBeVisible(STARTED)
  expect(await flag('__greetingOverItems')).toBe(false)
  await expect(byId(page, 'kiosk-greeting')).toHaveCount(0)
})

test('an unreachable local data service shows the out-of-service overlay', async ({
  page,
  standin,
}) => {
  await openKiosk(page, standin, '/kiosk/welcome')
  await standin.control('POST', 'fail', { path: '/hc', port: 'lds', status: 503 })
  await expect(byId(page, 'kiosk-offline')).toContainText(
    'A kiosk ideiglenesen nem elérhető',
    STARTED,
  )
  await expect(byId(page, 'kiosk-health-dot')).toHaveAttribute('data-ok', 'false')
  await standin.control('DELETE', 'rules')
  await expect(byId(page, 'kiosk-offline')).toHaveCount(0, STARTED)
})

test.describe('problem report', () => {
  const SENT = {
    message: '[Fizetési probléma] Tel: 06301234567\n\nNem működik',
    severity: 'medium',
  }

  async function typeReport(page: Page) {
    await byId(page, 'kiosk-welcome-problem-report').click()
    const dialog = byId(page, 'kiosk-problem-dialog')
    await expect(dialog).toContainText('Probléma jelentése')
    await dialog.locator('[data-category="payment"]').click()
    const keyboard = byId(page, 'kiosk-keyboard')
    await byId(page, 'kiosk-incident-phone').click()
    await expect(keyboard).toHaveAttribute('data-layout', 'numeric')
    await byId(page, 'kiosk-incident-phone').fill(' 0630123456')
    await keyboard.locator('[data-key="7"]').click()
    await byId(page, 'kiosk-incident-phone').press('End')
    await byId(page, 'kiosk-incident-phone').pressSequentially(' ')
    // The keyboard below the phone field covers the message field: the customer puts it away.
    await byId(page, 'kiosk-keyboard-close').click()
    await byId(page, 'kiosk-incident-message').click()
    await expect(keyboard).toHaveAttribute('data-layout', 'hungarian')
    // No shift key: the capital comes from a physical keyboard.
    await byId(page, 'kiosk-incident-message').pressSequentially('N')
    for (const key of ['e', 'm', 'space', 'm', 'ű', 'k', 'ö', 'd', 'i', 'k'])
      await keyboard.locator(`[data-key="${key}"]`).click()
    await expect(byId(page, 'kiosk-incident-message')).toHaveValue('Nem működik')
    await expect(byId(page, 'kiosk-incident-phone')).toHaveValue(' 06301234567 ')
  }

  const incidents = async (standin: Standin) =>
    (await standin.requests()).filter((r) => r.method === 'POST' && r.path === '/kiosk/incidents')

  test('typed on the on-screen keyboard, it is sent once, even on a double tap', async ({
    page,
    standin,
  }) => {
    await openKiosk(page, standin, '/kiosk/welcome')
    await typeReport(page)
    await byId(page, 'kiosk-keyboard-close').click()
    await byId(page, 'kiosk-incident-send').dblclick()
    await expect(byId(page, 'kiosk-incident-success')).toHaveText(
      'Köszönjük a bejelentést! Hamarosan felvesszük veled a kapcsolatot.',
    )
    await expect(byId(page, 'kiosk-problem-dialog')).toHaveCount(0, { timeout: 8000 })
    const sent = await incidents(standin)
    expect(sent.map((r) => r.body)).toEqual([SENT])
    expect(sent[0]!.status).toBe(201)
  })

  test('while open it alone is in reach: the keyboard stays in it, and what lies behind is hidden', async ({
    page,
    standin,
  }) => {
    await openKiosk(page, standin, '/kiosk/welcome')
    const opener = byId(page, 'kiosk-welcome-problem-report')
    await opener.focus()
    await page.keyboard.press('Enter')
    const dialog = page.getByRole('dialog', { name: 'Probléma jelentése' })
    await expect(dialog).toBeFocused()
    // Behind the dialog the welcome screen is inert: out of the keyboard's and the
    // assistive technology's reach.
    expect(await opener.evaluate((el) => el.closest('[inert]') !== null)).toBe(true)
    for (let press = 0; press < 12; press += 1) {
      await page.keyboard.press('Tab')
      expect(
        await dialog.evaluate((el) => el.contains(document.activeElement)),
        `Tab ${press + 1} stays in the dialog`,
      ).toBe(true)
    }
    await byId(page, 'kiosk-incident-cancel').click()
    await expect(dialog).toHaveCount(0)
    await expect(opener).toBeFocused()
  })

  test('a failure says so and keeps the values', async ({ page, standin }) => {
    await openKiosk(page, standin, '/kiosk/welcome')
    await standin.control('POST', 'fail', { path: '/kiosk/incidents', method: 'POST', times: 1 })
    await typeReport(page)
    await byId(page, 'kiosk-keyboard-enter').click()
    await expect(byId(page, 'kiosk-incident-error')).toHaveText(
      'Hiba történt a beküldés során. Kérjük, próbáld újra.',
    )
    await expect(byId(page, 'kiosk-incident-message')).toHaveValue('Nem működik')
    await byId(page, 'kiosk-incident-send').click()
    await expect(byId(page, 'kiosk-incident-success')).toBeVisible()
    expect((await incidents(standin)).map((r) => r.body)).toEqual([SENT, SENT])
  })
})

test('a cleaner opens the cleaning mode by card, it survives a reload, and closes with no bed', async ({
  page,
  standin,
}) => {
  await openKiosk(page, standin, '/kiosk/welcome')
  await byId(page, 'kiosk-welcome').click({ position: { x: 400, y: 500 } })
  await expect(byId(page, 'kiosk-cleaning-button')).toHaveText('Takarító mód')
  await standin.control('DELETE', 'requests')
  await byId(page, 'kiosk-cleaning-button').click()
  await expect(byId(page, 'kiosk-cleaning-auth')).toContainText('Dolgozói QR kód beolvasása')
  // A code that names nobody is refused in red on the dialog's dark card, whatever the
  // page's colour mode.
  await page.keyboard.type('""')
  await page.keyboard.press('Enter')
  await expect(byId(page, 'kiosk-cleaning-auth-error')).toBeVisible()
  await expectAccessible(page, 'kiosk cleaning scan refused')
  await page.keyboard.type(JSON.stringify({ userId: 'u-7' }))
  await page.keyboard.press('Enter')
  await expect(byId(page, 'kiosk-cleaning-modal')).toContainText('Takarító mód lezárása')
  const presenceCalls = (await standin.requests())
    .filter((r) => r.path.startsWith('/employee-presences'))
    .map((r) => `${r.method} ${r.path}?userId=${String(r.query.userId)}`)
  expect(presenceCalls.slice(0, 2)).toEqual([
    'GET /employee-presences/current?userId=u-7',
    'POST /employee-presences?userId=u-7',
  ])
  await expect(byId(page, 'kiosk-cleaning-modal').locator('[data-bed]').first()).toBeVisible()

  await page.reload()
  await expect(byId(page, 'kiosk-welcome')).toBeVisible(STARTED)
  await byId(page, 'kiosk-welcome').click({ position: { x: 400, y: 500 } })
  await expect(byId(page, 'kiosk-cleaning-button')).toHaveText('Takarító mód lezárása')
  await expect(byId(page, 'kiosk-cleaning-button')).toHaveClass(/bg-green-700/)
  // The button that ends the cleaning mode is green, its words white on it.
  await expectAccessible(page, 'kiosk welcome card in cleaning mode')

  await byId(page, 'kiosk-cleaning-button').click()
  await page.keyboard.type('u-7')
  await page.keyboard.press('Enter')
  await expect(byId(page, 'kiosk-cleaning-modal')).toBeVisible()
  await expect(byId(page, 'kiosk-welcome-card')).toBeVisible()
  await standin.control('DELETE', 'requests')
  await byId(page, 'kiosk-cleaning-finish').click()
  await expect(byId(page, 'kiosk-cleaning-modal')).toHaveCount(0)
  await expect(byId(page, 'kiosk-welcome')).toHaveAttribute('data-card-open', 'false')
  const ended = (await standin.requests()).filter((r) => r.path === '/employee-presences/end')
  expect(ended.map((r) => [r.query.userId, r.body, r.status])).toEqual([
    ['u-7', { deviceIds: [] }, 201],
  ])
  await byId(page, 'kiosk-welcome').click({ position: { x: 400, y: 500 } })
  await expect(byId(page, 'kiosk-cleaning-button')).toHaveText('Takarító mód')
})
