import { expect, test, type Standin } from './support/fixtures'
import { startStation } from './startup-station'

// The back end's presence check, pushed on the event channel, answered from the
// dialog the channel carries. The logged-in cashier is account a-1.
test.describe.configure({ timeout: 40_000 })

const CONFIRM = (id: string) => `/cashier-sessions/presence-checks/${id}/confirm`

async function pushWhenConnected(standin: Standin, data: unknown) {
  await expect
    .poll(
      async () =>
        (
          (await standin.control('POST', 'events', {
            event: 'cashier_presence_check',
            data,
          })) as { sent: number }
        ).sent,
    )
    .toBeGreaterThan(0)
}

async function confirmations(standin: Standin, id: string) {
  return (await standin.requests()).filter((r) => r.method === 'POST' && r.path === CONFIRM(id))
}

test('a pushed presence check is confirmed once and the dialog closes', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await startStation(page, standin, 'recepcio')
  await pushWhenConnected(standin, { presenceCheckId: 'pc-other', userId: 'a-2' })
  await pushWhenConnected(standin, {
    payload: { presenceCheckId: 'pc-1', userId: 'a-1', requestedAt: '2026-03-02T07:05:00' },
  })
  const dialog = page.getByTestId('presence-check')
  await expect(dialog).toContainText('Itt vagy még?')
  await expect(dialog).toContainText('2026-03-02 07:05:00')
  await expect(page.getByRole('dialog')).toContainText('Jelenlét ellenőrzés')
  await page.getByTestId('presence-check-confirm').dblclick()
  await expect(
    page.getByTestId('toast').filter({ hasText: 'Jelenlét visszaigazolva' }),
  ).toContainText('Reakcióidő: 3 mp')
  await expect(dialog).toHaveCount(0)
  expect(await confirmations(standin, 'pc-1')).toHaveLength(1)
  expect(await confirmations(standin, 'pc-other')).toHaveLength(0)
})

test('a failed confirmation keeps the dialog for another try', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await standin.control('POST', 'fail', { path: CONFIRM('pc-2'), status: 503, times: 1 })
  await startStation(page, standin, 'recepcio')
  await pushWhenConnected(standin, { presenceCheckId: 'pc-2', userId: 'a-1' })
  const button = page.getByTestId('presence-check-confirm')
  await button.click()
  await expect(
    page.getByTestId('toast').filter({ hasText: 'Nem sikerült visszaigazolni a jelenlétet' }),
  ).toBeVisible()
  await expect(page.getByTestId('presence-check')).toBeVisible()
  await expect(button).toHaveText(/Igen, itt vagyok/)
  await button.click()
  await expect(page.getByTestId('presence-check')).toHaveCount(0)
  expect((await confirmations(standin, 'pc-2')).map((r) => r.status)).toEqual([503, 201])
})
