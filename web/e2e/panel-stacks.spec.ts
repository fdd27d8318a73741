// The local server stack tab ("Offline mód") of the environment settings
// dialog and the stack update checks behind its update badges, driven through
// the bridge fake.
import type { Page } from '@playwright/test'
import { readBuildSettings } from '../build-settings'
import { expect, test } from './support/fixtures'
import {
  MARKUP,
  STARTUP_ANSWERS,
  VIEWPORT,
  answersAfterReload,
  fakeCalls,
  markupNeverRan,
  openSettings,
  openStation,
  pauseClock,
  reloadStation,
  showTab,
} from './panel-station'

test.describe.configure({ timeout: 60_000 })
test.use({ viewport: VIEWPORT })

const settings = readBuildSettings(process.env)
const REGISTRY = settings.ORV_CONTAINER_REGISTRY_HOST!
const API_IMAGE = `${REGISTRY}/brenmoor/brenmoor-api:develop`
const REPLICATION_IMAGE = `${REGISTRY}/orvanta/replication:latest`
const ALL_DEPLOYED = [
  { Name: 'orvanta-api', Services: '1' },
  { Name: 'orvanta-db', Services: '1' },
  { Name: 'orvanta-replication', Services: '1' },
]

function container(name: string, over: Record<string, string> = {}) {
  return {
    id: `${name.length}f3a9c21d0b7`,
    name,
    image: API_IMAGE,
    imageName: 'brenmoor-api',
    imageTag: 'develop',
    imageHash: 'sha256:4d1c',
    status: 'Up 3 hours',
    state: 'running',
    createdAt: '2026-03-01 08:00:00 +0100 CET',
    ports: '',
    cpuPercent: '0.42%',
    memUsage: '180MiB / 7.6GiB',
    memPercent: '2.31%',
    netIo: '1.2MB / 800kB',
    blockIo: '0B / 0B',
    pids: '12',
    ...over,
  }
}

const row = (page: Page, stack: string) => page.getByTestId(`stack-${stack}`)

test('without the container engine the tab says so; a re-check finds it, and swarm mode must be on before any stack shows', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      check_docker_available: [{ result: false }, { result: false }, { result: true }],
      check_swarm_mode: { result: false },
      enable_swarm_mode: {
        result: 'Swarm initialized: current node (k3j) is now a manager.',
        delayMs: 300,
      },
      get_docker_stacks: { result: [] },
      get_orvanta_containers: { result: [] },
      open_url: { result: null },
    },
  })
  await useStandin(page)
  await openStation(page, standin)
  await openSettings(page)
  await showTab(page, 'offline')

  const missing = page.getByTestId('engine-missing')
  await expect(missing).toContainText('Docker nem elérhető')
  await expect(missing).toContainText(
    'Az offline mód működéséhez Docker szükséges. Töltsd le és telepítsd a Docker Desktop alkalmazást.',
  )
  await page.getByRole('button', { name: 'Docker Desktop letöltése' }).click()
  await expect
    .poll(async () => (await fakeCalls(page, 'open_url')).map((c) => c.args))
    .toEqual([{ url: settings.ORV_CONTAINER_ENGINE_DOWNLOAD_URL }])
  const recheck = page.getByRole('button', { name: 'Újraellenőrzés' })
  await recheck.click()
  await expect(missing).toBeVisible()
  await recheck.click()

  await expect(page.getByTestId('swarm-state')).toHaveText('Inaktív – a stack-ek nem deployolhatók')
  await expect(page.getByTestId('stack-section')).toHaveCount(0)
  await expect(page.getByTestId('stack-deploy')).toHaveCount(0)
  const enable = page.getByTestId('swarm-enable')
  await expect(enable).toHaveText('Bekapcsolás')
  await enable.click()
  await expect(enable).toBeDisabled()
  await expect(page.getByTestId('swarm-active')).toHaveText('Aktív')
  await expect(page.getByTestId('swarm-state')).toHaveText('Aktív')
  for (const stack of ['orvanta-api', 'orvanta-db', 'orvanta-replication'])
    await expect(row(page, stack).getByTestId('stack-missing')).toHaveText('Nincs telepítve')
  // The stack list is asked again once swarm mode is on.
  expect((await fakeCalls(page, 'get_docker_stacks')).length).toBe(2)
})

test('deployed stacks list their containers; a refused deployment and the inspection show the tool output as text', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  const deployError = `A cloud adatbázis (10.8.0.1:5432) nem elérhető. Csatlakozz a VPN-hez, majd próbáld újra.\n${MARKUP}`
  const inspected = [
    { Id: 'a1', Name: '/orvanta-api_orvanta-api.1.k3j', Config: { Labels: { note: MARKUP } } },
  ]
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      check_docker_available: { result: true },
      check_swarm_mode: { result: true },
      // A stack object with only a lower-case `name` counts too, whatever its case.
      get_docker_stacks: {
        result: [
          { Name: 'orvanta-api', Services: '1' },
          { name: 'ORVANTA-DB', Services: '2' },
        ],
      },
      get_orvanta_containers: [
        {
          result: [
            container('orvanta-api_orvanta-api.1.k3j', { ports: '0.0.0.0:24015->3000/tcp' }),
            container('orvanta-db_postgres.1.z9q', { state: 'exited', cpuPercent: 'N/A' }),
            container('orvanta-tools-helper'),
          ],
        },
        { result: [container('orvanta-api_orvanta-api.1.k3j', { cpuPercent: '7.77%' })] },
      ],
      deploy_stack: { error: deployError, delayMs: 300 },
      inspect_container: { result: JSON.stringify(inspected) },
      docker_registry_login: [
        { error: 'Error response from daemon: unauthorized: <b>incorrect</b>' },
        { result: null },
      ],
    },
  })
  await useStandin(page)
  await openStation(page, standin)
  await openSettings(page)
  await pauseClock(page)
  await showTab(page, 'offline')

  await expect(row(page, 'orvanta-api').getByTestId('stack-services')).toHaveText('1 service')
  await expect(row(page, 'orvanta-db').getByTestId('stack-services')).toHaveText('2 service')
  await expect(row(page, 'orvanta-replication').getByTestId('stack-missing')).toHaveText(
    'Nincs telepítve',
  )
  const apiCards = row(page, 'orvanta-api').getByTestId('stack-container')
  await expect(apiCards).toHaveCount(1)
  await expect(apiCards).toContainText('orvanta-api_orvanta-api.1.k3j')
  await expect(apiCards).toContainText('running')
  await expect(apiCards).toContainText('CPU: 0.42%')
  await expect(apiCards).toContainText('Memória: 180MiB / 7.6GiB')
  await expect(apiCards).toContainText('Net I/O: 1.2MB / 800kB')
  await expect(apiCards).toContainText('Portok: 0.0.0.0:24015->3000/tcp')
  await expect(apiCards).toHaveAttribute('title', 'Kattints a docker inspect megjelenítéséhez')
  const dbCard = row(page, 'orvanta-db').getByTestId('stack-container')
  await expect(dbCard).toContainText('exited')
  await expect(dbCard).toContainText('Portok: —')
  // A container of none of the three stacks is not shown.
  await expect(page.getByText('orvanta-tools-helper')).toHaveCount(0)
  // No update is pending, so no stack offers one.
  await expect(page.getByTestId('stack-update-badge')).toHaveCount(0)

  // The deployment is refused; its text shows as it came.
  const deploy = row(page, 'orvanta-replication').getByTestId('stack-deploy')
  await deploy.click()
  await expect(deploy).toHaveText('Folyamatban…')
  await expect(deploy).toBeDisabled()
  await page.clock.runFor(300)
  await expect(row(page, 'orvanta-replication').getByTestId('stack-error')).toHaveText(deployError)
  await expect(deploy).toHaveText('Deploy')
  expect((await fakeCalls(page, 'deploy_stack')).map((c) => c.args)).toEqual([
    { stackName: 'orvanta-replication' },
  ])

  await apiCards.click()
  const inspect = page.getByTestId('inspect-text')
  await expect(inspect).toHaveText(JSON.stringify(inspected, null, 2))
  await expect(
    page.getByRole('dialog', { name: 'orvanta-api_orvanta-api.1.k3j' }).getByTestId('inspect-text'),
  ).toBeVisible()
  expect((await fakeCalls(page, 'inspect_container')).map((c) => c.args)).toEqual([
    { id: container('orvanta-api_orvanta-api.1.k3j').id },
  ])
  await markupNeverRan(page)
  await page.keyboard.press('Escape')
  await expect(inspect).toHaveCount(0)

  // The registry login: the user name trimmed, the password as typed.
  await page.getByTestId('registry-open').click()
  await expect(
    page.getByRole('dialog', { name: 'Registry hitelesítés' }).getByText(REGISTRY),
  ).toBeVisible()
  const login = page.getByTestId('registry-login')
  await expect(login).toBeDisabled()
  await page.getByTestId('registry-user').fill('  deployer  ')
  await page.getByTestId('registry-password').fill('   ')
  await expect(login).toBeDisabled()
  await page.getByTestId('registry-password').fill(' s3cret ')
  await login.click()
  await expect(page.getByTestId('registry-error')).toHaveText(
    'Error response from daemon: unauthorized: <b>incorrect</b>',
  )
  await page.getByTestId('registry-password').press('Enter')
  await expect(page.getByTestId('registry-success')).toHaveText('Sikeres')
  await expect(page.getByTestId('registry-password')).toHaveValue('')
  await page.clock.runFor(1200)
  await expect(page.getByTestId('registry-user')).toHaveCount(0)
  await expect(page.getByTestId('registry-ok')).toBeVisible()
  expect((await fakeCalls(page, 'docker_registry_login')).map((c) => c.args)).toEqual([
    { registry: REGISTRY, username: 'deployer', password: ' s3cret ' },
    { registry: REGISTRY, username: 'deployer', password: ' s3cret ' },
  ])

  // The containers are loaded again every 10 s while the tab is shown, and no longer after.
  await page.clock.runFor(10_000)
  await expect(apiCards).toContainText('CPU: 7.77%')
  const loads = (await fakeCalls(page, 'get_orvanta_containers')).length
  await showTab(page, 'xhr-log')
  await page.clock.runFor(30_000)
  expect((await fakeCalls(page, 'get_orvanta_containers')).length).toBe(loads)
  // Back on the tab, the registry login is still marked.
  await showTab(page, 'offline')
  await expect(page.getByTestId('registry-ok')).toBeVisible()
})

test('a found update stays pending across a reload and a later check until its redeploy succeeds', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  // The station's own check at start-up finds a newer API image.
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      pull_and_check_image: [
        {
          result: {
            image: API_IMAGE,
            hasUpdate: true,
            digestBefore: 'sha256:a',
            digestAfter: 'sha256:b',
          },
        },
        {
          result: {
            image: REPLICATION_IMAGE,
            hasUpdate: false,
            digestBefore: 'sha256:c',
            digestAfter: 'sha256:c',
          },
        },
      ],
      check_docker_available: { result: true },
      check_swarm_mode: { result: true },
      get_docker_stacks: { result: ALL_DEPLOYED },
      get_orvanta_containers: { result: [] },
    },
  })
  // After the reload the image is already local: every check answers "no update".
  await answersAfterReload(page, {
    pull_and_check_image: { result: { hasUpdate: false } },
    redeploy_service: [
      { error: 'Error response from daemon: <b>rpc error</b> service not found', delayMs: 500 },
      {
        result: {
          image: API_IMAGE,
          service: 'orvanta-api_orvanta-api',
          output: 'verify: Service converged',
        },
      },
    ],
  })
  await useStandin(page)
  await openStation(page, standin)
  await openSettings(page)
  await showTab(page, 'offline')
  await expect(row(page, 'orvanta-api').getByTestId('stack-update-badge')).toHaveText(
    'Frissítés elérhető',
  )
  await expect(row(page, 'orvanta-replication').getByTestId('stack-update-badge')).toHaveCount(0)
  await expect(row(page, 'orvanta-db').getByTestId('stack-update')).toHaveCount(0)

  await reloadStation(page)
  // The check at start-up has run and found nothing new.
  await expect.poll(async () => (await fakeCalls(page, 'pull_and_check_image')).length).toBe(2)
  await openSettings(page)
  await showTab(page, 'offline')
  const badge = row(page, 'orvanta-api').getByTestId('stack-update-badge')
  await expect(badge).toHaveText('Frissítés elérhető')

  const update = row(page, 'orvanta-api').getByTestId('stack-update')
  await expect(update).toHaveText('Frissítés')
  await update.click()
  await expect(update).toHaveText('Frissítés…')
  await expect(update).toBeDisabled()
  // The redeploy is refused: the stack stays pending and the button offers it again.
  await expect(update).toHaveText('Frissítés')
  await expect(badge).toBeVisible()
  const stackLoads = (await fakeCalls(page, 'get_docker_stacks')).length

  await update.click()
  await expect(badge).toHaveCount(0)
  await expect(update).toHaveCount(0)
  await expect
    .poll(async () => (await fakeCalls(page, 'get_docker_stacks')).length)
    .toBe(stackLoads + 1)
  const calls = (await fakeCalls(page)).filter((c) =>
    ['pull_and_check_image', 'redeploy_service'].includes(c.cmd),
  )
  // The two start-up checks, then pull and redeploy twice.
  expect(calls.slice(2)).toEqual([
    { cmd: 'pull_and_check_image', args: { image: API_IMAGE } },
    { cmd: 'redeploy_service', args: { image: API_IMAGE, serviceName: 'orvanta-api_orvanta-api' } },
    { cmd: 'pull_and_check_image', args: { image: API_IMAGE } },
    { cmd: 'redeploy_service', args: { image: API_IMAGE, serviceName: 'orvanta-api_orvanta-api' } },
  ])

  await reloadStation(page)
  await openSettings(page)
  await showTab(page, 'offline')
  await expect(row(page, 'orvanta-api').getByTestId('stack-services')).toHaveText('1 service')
  await expect(page.getByTestId('stack-update-badge')).toHaveCount(0)
})
