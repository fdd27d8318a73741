import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'

const NAMES = ['device_status', 'user_auth', 'socket_message', 'frontend']

async function recordWindowEvents(page: Page) {
  await page.addInitScript((names) => {
    const seen: Array<[string, unknown]> = []
    ;(window as unknown as { __seen: typeof seen }).__seen = seen
    for (const name of names)
      window.addEventListener(name, (e) => seen.push([name, (e as CustomEvent).detail]))
  }, NAMES)
}

function seen(page: Page) {
  return page.evaluate(() => (window as unknown as { __seen: unknown[] }).__seen)
}

/** Pushes once the page's stream is open (the stand-in reports one more client). */
async function pushWhenConnected(standin: Standin, event: string, data: unknown) {
  await expect
    .poll(
      async () =>
        ((await standin.control('POST', 'events', { event, data })) as { sent: number }).sent,
    )
    .toBeGreaterThan(0)
}

test('named events of the stream reach window listeners parsed; others and invalid data do not', async ({
  page,
  standin,
  useStandin,
}) => {
  await recordWindowEvents(page)
  await useStandin(page)
  await page.goto('/')
  await expect(page.getByTestId('sse-handler')).toHaveCount(1)
  await pushWhenConnected(standin, 'device_status', { deviceId: 7, status: 'ready' })
  await standin.control('POST', 'events', { event: 'socket_message', data: { x: 1 } })
  await standin.control('POST', 'events', { event: 'device_status', data: 'ready' })
  await standin.control('POST', 'events', { event: 'user_auth', data: { userId: 'u-1' } })
  await expect.poll(() => seen(page)).toContainEqual(['user_auth', { userId: 'u-1' }])
  const got = (await seen(page)) as Array<[string, unknown]>
  expect(got.at(-1)).toEqual(['user_auth', { userId: 'u-1' }])
  expect(got.every(([n]) => n === 'device_status' || n === 'user_auth')).toBe(true)
  expect(got.filter(([n]) => n === 'device_status').every(([, d]) => typeof d === 'object')).toBe(
    true,
  )
  const streams = (await standin.requests()).filter((r) => r.path === '/sync/sse')
  expect(streams).toHaveLength(1)
  expect(streams[0]!.query).toEqual({})
  expect(streams[0]!.headers.authorization).toBeUndefined()
})

test('a stream the service refused is opened again and then delivers', async ({
  page,
  standin,
  useStandin,
}) => {
  await standin.control('POST', 'fail', { path: '/sync/sse', port: 'lds', status: 503, times: 1 })
  await recordWindowEvents(page)
  await useStandin(page)
  const failures: string[] = []
  page.on('console', (m) => {
    if (m.type() === 'error' && m.text().startsWith('Failed to connect to server'))
      failures.push(m.text())
  })
  await page.goto('/')
  await pushWhenConnected(standin, 'frontend', { messageId: 5 })
  await expect.poll(() => seen(page)).toContainEqual(['frontend', { messageId: 5 }])
  const streams = (await standin.requests()).filter((r) => r.path === '/sync/sse')
  expect(streams.length).toBeGreaterThanOrEqual(2)
  expect(failures).toHaveLength(1)
})
