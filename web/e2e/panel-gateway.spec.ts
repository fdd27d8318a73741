// The cash-register gateway tab of the environment settings dialog, driven
// through the bridge fake; the test clock stands in for the 5-second polling.
import type { Locator, Page } from '@playwright/test'
import { expect, test } from './support/fixtures'
import {
  MARKUP,
  STARTUP_ANSWERS,
  VIEWPORT,
  fakeCalls,
  markupNeverRan,
  maxOutstanding,
  openSettings,
  openStation,
  pauseClock,
  setFakeAnswer,
  showTab,
  watchOverlap,
} from './panel-station'

test.describe.configure({ timeout: 40_000 })
test.use({ viewport: VIEWPORT })

const GATEWAY_COMMANDS = [
  'get_payment_gateway_status',
  'restart_payment_gateway',
  'stop_payment_gateway',
]
const PORT_TAKEN =
  'A 8780-as portot másik folyamat használja. Állítsd le a külön futó szolgáltatást, majd indítsd újra innen.'

function status(over: Record<string, unknown> = {}) {
  return {
    supported: true,
    running: true,
    healthy: true,
    pid: 4242,
    health: null,
    healthError: null,
    error: null,
    logs: [],
    ...over,
  }
}

const byId = (page: Page, id: string) => page.getByTestId(id)
/** The last 100 output lines as the supervisor keeps them. */
const lines = (tag: string) => Array.from({ length: 100 }, (_, i) => `[stdout] ${tag} ${i + 1}`)
const scrolledToBottom = (box: Locator) =>
  box.evaluate(
    (b) => b.scrollHeight > b.clientHeight && b.scrollTop + b.clientHeight >= b.scrollHeight - 1,
  )
const statusCalls = async (page: Page) =>
  (await fakeCalls(page, 'get_payment_gateway_status')).length

test('each answer of the supervisor is worded as it came, and the next one is asked 5 s after it', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  const health = { status: 'ok', version: '1.4.0', devices: [{ id: 'sim-1', state: 'READY' }] }
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      get_payment_gateway_status: [
        {
          result: status({
            health,
            logs: ['[stdout] listening on 127.0.0.1:8780', `[stderr] ${MARKUP}`],
          }),
          delayMs: 3000,
        },
        { result: status({ healthy: false, healthError: 'Health check HTTP 503 <b>busy</b>' }) },
        { error: 'IPC <i>megszakadt</i>' },
        { result: status({ running: false, pid: null }) },
        {
          result: status({
            running: false,
            healthy: false,
            pid: null,
            error: 'A NAV kassza folyamat leállt: exit status: 1',
          }),
        },
        { result: status({ supported: false, running: false, healthy: false, pid: null }) },
        { result: status({ logs: lines('a') }) },
        { result: status({ logs: lines('b') }) },
        { result: status({ logs: lines('c') }) },
      ],
    },
  })
  await useStandin(page)
  await openStation(page, standin)
  await openSettings(page)
  await pauseClock(page)
  await showTab(page, 'payment-gateway')

  const line = byId(page, 'gateway-status')
  const process = byId(page, 'gateway-process')
  const start = byId(page, 'gateway-start')
  const stop = byId(page, 'gateway-stop')
  const refresh = byId(page, 'gateway-refresh')
  const error = byId(page, 'gateway-error')
  await expect(page.getByText('NAV kassza integráció')).toBeVisible()
  await expect(
    page.getByText(
      'A szolgáltatás a Kestrowtel együtt indul. Az állapot 5 másodpercenként frissül.',
    ),
  ).toBeVisible()
  // The first answer takes 3 s: nothing is known yet and nothing can be asked meanwhile.
  await expect(line).toHaveText('Állapot lekérdezése…')
  await expect(process).toHaveText('Ellenőrzés…')
  await expect(byId(page, 'gateway-last-check')).toHaveText('—')
  for (const button of [refresh, start, stop]) await expect(button).toBeDisabled()
  await page.clock.runFor(3000)

  await expect(line).toHaveText('A szolgáltatás elérhető')
  await expect(byId(page, 'gateway-dot')).toHaveClass(/bg-green-500/)
  await expect(process).toHaveText('Fut (PID: 4242)')
  await expect(page.getByText('http://127.0.0.1:8780/v1/health')).toBeVisible()
  await expect(byId(page, 'gateway-last-check')).toHaveText(/^\d{1,2}:\d{2}:\d{2}$/)
  await expect(start).toHaveText('Szolgáltatás újraindítása')
  await expect(start).toBeEnabled()
  await expect(stop).toBeEnabled()
  await page.getByText('Health válasz').click()
  expect(await byId(page, 'gateway-health').locator('pre').textContent()).toBe(
    JSON.stringify(health, null, 2),
  )
  const log = page.getByRole('log', { name: 'Gateway stdout és stderr napló' })
  await expect(log.locator('div')).toHaveText([
    '[stdout] listening on 127.0.0.1:8780',
    `[stderr] ${MARKUP}`,
  ])
  await expect(log.locator('div').nth(1)).toHaveClass(/text-amber-400/)
  await expect(log.locator('div').nth(0)).not.toHaveClass(/text-amber-400/)
  await markupNeverRan(page)

  // 5 s after the answer, not after the call.
  await page.clock.runFor(4999)
  expect(await statusCalls(page)).toBe(1)
  await page.clock.runFor(1)
  await expect(line).toHaveText('A folyamat fut, a health check még nem sikeres')
  expect(await statusCalls(page)).toBe(2)
  await expect(byId(page, 'gateway-dot')).toHaveClass(/bg-amber-500/)
  await expect(byId(page, 'gateway-health-error')).toHaveText('Health check HTTP 503 <b>busy</b>')
  await expect(byId(page, 'gateway-health')).toHaveCount(0)
  await expect(log).toHaveText('Még nincs stdout vagy stderr kimenet.')

  // A failed request leaves no status; the polling goes on.
  await page.clock.runFor(5000)
  await expect(line).toHaveText('Az állapot nem kérdezhető le')
  await expect(error).toHaveText('IPC <i>megszakadt</i>')
  await expect(process).toHaveText('Ellenőrzés…')
  await expect(start).toBeDisabled()
  await expect(stop).toBeDisabled()

  // A gateway that answers on the port although this program did not start it.
  await page.clock.runFor(5000)
  await expect(line).toHaveText('A szolgáltatás elérhető')
  await expect(process).toHaveText('Nem a Kestrow futtatja')
  await expect(byId(page, 'gateway-foreign')).toHaveText(
    'A porton egy külön indított szolgáltatás válaszol. A Kestrowből való indítás előtt állítsd le azt.',
  )
  await expect(error).toHaveCount(0)
  await expect(start).toHaveText('Szolgáltatás indítása')
  await expect(stop).toBeDisabled()

  await page.clock.runFor(5000)
  await expect(line).toHaveText('A szolgáltatás nem fut')
  await expect(process).toHaveText('Leállítva')
  await expect(error).toHaveText('A NAV kassza folyamat leállt: exit status: 1')
  await expect(byId(page, 'gateway-foreign')).toHaveCount(0)

  await page.clock.runFor(5000)
  await expect(line).toHaveText('Nem támogatott platform')
  await expect(start).toBeDisabled()
  expect(await statusCalls(page)).toBe(6)

  // New lines are followed to the bottom of the box, unless following is off.
  await page.clock.runFor(5000)
  await expect(log.locator('div').last()).toHaveText('[stdout] a 100')
  await expect.poll(() => scrolledToBottom(log)).toBe(true)
  await byId(page, 'gateway-follow').uncheck()
  await log.evaluate((box) => (box.scrollTop = 0))
  await page.clock.runFor(5000)
  await expect(log.locator('div').last()).toHaveText('[stdout] b 100')
  expect(await log.evaluate((box) => box.scrollTop)).toBe(0)
  await byId(page, 'gateway-follow').check()
  await expect.poll(() => scrolledToBottom(log)).toBe(true)
  await page.clock.runFor(5000)
  await expect(log.locator('div').last()).toHaveText('[stdout] c 100')
  await expect.poll(() => scrolledToBottom(log)).toBe(true)

  // Leaving the tab ends the polling.
  expect(await statusCalls(page)).toBe(9)
  await showTab(page, 'xhr-log')
  await page.clock.runFor(30_000)
  expect(await statusCalls(page)).toBe(9)
})

test('start, restart and stop say what happened; a refused command shows its own text and keeps the last status', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  const stopped = status({ running: false, healthy: false, pid: null })
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      get_payment_gateway_status: { result: stopped },
      restart_payment_gateway: [
        { error: PORT_TAKEN },
        { result: status({ healthy: false, pid: 5150 }), delayMs: 7000 },
        { result: status({ pid: 5151 }) },
      ],
      stop_payment_gateway: [
        { error: 'taskkill: <b>hozzáférés megtagadva</b>' },
        { result: stopped, delayMs: 1000 },
      ],
    },
  })
  await watchOverlap(page, GATEWAY_COMMANDS)
  await useStandin(page)
  await openStation(page, standin)
  await openSettings(page)
  await pauseClock(page)
  await showTab(page, 'payment-gateway')

  const line = byId(page, 'gateway-status')
  const start = byId(page, 'gateway-start')
  const stop = byId(page, 'gateway-stop')
  const refresh = byId(page, 'gateway-refresh')
  const error = byId(page, 'gateway-error')
  const message = byId(page, 'gateway-message')
  await expect(line).toHaveText('A szolgáltatás nem fut')
  await expect(start).toHaveText('Szolgáltatás indítása')
  await expect(stop).toBeDisabled()

  await start.click()
  await expect(error).toHaveText(PORT_TAKEN)
  await expect(line).toHaveText('A szolgáltatás nem fut')
  await expect(message).toHaveCount(0)

  // The start runs past the next poll: that poll is skipped, not run beside it.
  await start.click()
  await expect(start).toHaveText('Újraindítás…')
  await expect(error).toHaveCount(0)
  for (const button of [refresh, start, stop]) await expect(button).toBeDisabled()
  const before = await statusCalls(page)
  await page.clock.runFor(6000)
  expect(await statusCalls(page)).toBe(before)
  await setFakeAnswer(page, 'get_payment_gateway_status', {
    result: status({ healthy: false, pid: 5150 }),
  })
  await page.clock.runFor(1000)
  await expect(message).toHaveText('Indítás elküldve. Az állapot automatikusan frissül.')
  await expect(line).toHaveText('A folyamat fut, a health check még nem sikeres')
  await expect(byId(page, 'gateway-process')).toHaveText('Fut (PID: 5150)')
  await expect(start).toHaveText('Szolgáltatás újraindítása')

  await setFakeAnswer(page, 'get_payment_gateway_status', { result: status({ pid: 5151 }) })
  await start.click()
  await expect(message).toHaveText('A szolgáltatás elindult és elérhető.')
  await expect(line).toHaveText('A szolgáltatás elérhető')

  await stop.click()
  await expect(error).toHaveText('taskkill: <b>hozzáférés megtagadva</b>')
  await expect(line).toHaveText('A szolgáltatás elérhető')
  await expect(message).toHaveCount(0)
  await markupNeverRan(page)

  await setFakeAnswer(page, 'get_payment_gateway_status', { result: stopped })
  await stop.click()
  await expect(stop).toHaveText('Leállítás…')
  await page.clock.runFor(1000)
  await expect(message).toHaveText('A szolgáltatás leállt. Az Indítás gombbal újra elindítható.')
  await expect(line).toHaveText('A szolgáltatás nem fut')
  await expect(stop).toBeDisabled()
  await expect(start).toHaveText('Szolgáltatás indítása')

  // A refresh by hand between two polls: the next poll comes 5 s after its answer.
  await page.clock.runFor(2500)
  const beforeRefresh = await statusCalls(page)
  await refresh.click()
  await expect.poll(() => statusCalls(page)).toBe(beforeRefresh + 1)
  await page.clock.runFor(4999)
  expect(await statusCalls(page)).toBe(beforeRefresh + 1)
  await page.clock.runFor(1)
  await expect.poll(() => statusCalls(page)).toBe(beforeRefresh + 2)

  expect(await maxOutstanding(page)).toBe(1)
  expect((await fakeCalls(page, 'restart_payment_gateway')).map((c) => c.args)).toEqual([
    {},
    {},
    {},
  ])
})
