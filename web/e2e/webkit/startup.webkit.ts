import { STARTUP_PROGRESS, changesOf, watchFrames } from '../support/frame-watch'
import { expect, openWithStorage, test } from '../support/webkit'
import { DEMO_COMPANY } from '../startup-station'
import { STARTED, shown, tid, tokenOf } from './station'

// The step from the start-up card to the front desk in the program's own engine, where the
// staff saw an empty page between them: the card stays until the front desk is drawn.

test('choosing a studio keeps the start-up card up until the front desk is drawn', async ({
  wk,
  standin,
}) => {
  // A new station of the company: the local service asks which studio it serves.
  await openWithStorage(wk, '/', {
    kestrow_AppState_mode: 'kestrow',
    kestrow_AppState_env: 'local-data-service',
    'kestrow-local-instance-url': standin.lds,
    kestrow_AppState_company: JSON.stringify(DEMO_COMPANY),
    kestrow_AppState_jwt: await tokenOf(standin, 'menedzser'),
  })
  const row = `${tid('startup-studio-row')}*=Napfény Buda`
  await shown(wk, row)
  await standin.control('POST', 'delay', { path: '/my/preferences/dark_mode', ms: 400 })
  await wk.execute(watchFrames, {
    progress: STARTUP_PROGRESS,
    // The front desk's screen, or its own spinner while it reads its beds.
    screen: '[data-testid="working-area"] > *',
  })
  await wk.$(row).click()
  await shown(wk, tid('machines-dashboard'))
  await expect.poll(async () => (await wk.$$(tid('startup-card'))).length, STARTED).toBe(0)
  const frames = (await wk.execute(() => window.__frames)) as string[]
  expect(changesOf(frames)).toEqual(['progress', 'screen'])
})
