import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import {
  installDesktopBridgeFake,
  removeDesktopBridgeFake,
  type ScriptedAnswer,
} from '@/testing/desktop-bridge-fake'
import LocalServerStackPanel from './LocalServerStackPanel.vue'
import { CONTAINER_REFRESH_MS } from './stack-types'
import { resetRegistryLoginForTests } from './registry-login'
import { PENDING_STACK_UPDATES_KEY, resetStackUpdatesForTests } from './use-stack-updates'

const container = (name: string, state = 'running') => ({
  id: `id-${name}`,
  name,
  state,
  image: 'x',
  imageName: 'x',
  imageTag: 'y',
  imageHash: '',
  status: '',
  createdAt: '',
  ports: '',
  cpuPercent: '1.0%',
  memUsage: '10MiB / 1GiB',
  memPercent: '1%',
  netIo: '1kB / 2kB',
  blockIo: '0B / 0B',
  pids: '3',
})

function ready(over: Record<string, ScriptedAnswer | ScriptedAnswer[]> = {}) {
  return installDesktopBridgeFake({
    answers: {
      check_docker_available: { result: true },
      check_swarm_mode: { result: true },
      get_docker_stacks: {
        result: [
          { Name: 'ORVANTA-API', Services: '1' },
          { name: 'orvanta-db', Services: 2 },
        ],
      },
      get_orvanta_containers: {
        result: [
          container('orvanta-api_orvanta-api.1'),
          container('orvanta-db_db.1', 'exited'),
          container('orvanta-apiextra_x.1'),
          container('other_x.1'),
        ],
      },
      ...over,
    },
  })
}

async function mountChecked() {
  const w = mount(LocalServerStackPanel, { global: { plugins: [createCatalogues()] } })
  await (w.vm as unknown as { check(): Promise<void> }).check()
  await flushPromises()
  return w
}

const sel = (id: string) => `[data-testid="${id}"]`

beforeEach(() => {
  localStorage.clear()
  resetStackUpdatesForTests()
  resetRegistryLoginForTests()
  vi.useFakeTimers()
})
afterEach(() => {
  removeDesktopBridgeFake()
  resetStackUpdatesForTests()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

describe('LocalServerStackPanel', () => {
  it('shows the fixed stacks, matches names without case and groups containers by prefix', async () => {
    localStorage.setItem(PENDING_STACK_UPDATES_KEY, JSON.stringify(['orvanta-api']))
    const control = ready()
    const w = await mountChecked()
    expect(control.calls.map((c) => c.cmd).sort()).toEqual([
      'check_docker_available',
      'check_swarm_mode',
      'get_docker_stacks',
      'get_orvanta_containers',
    ])
    const api = w.find(sel('stack-orvanta-api'))
    expect(api.find(sel('stack-services')).text()).toBe('1 service')
    expect(api.findAll(sel('stack-container')).map((c) => c.find('span').text())).toEqual([
      'orvanta-api_orvanta-api.1',
    ])
    expect(api.find(sel('stack-update-badge')).text()).toBe('Frissítés elérhető')
    const db = w.find(sel('stack-orvanta-db'))
    expect(db.find(sel('stack-services')).text()).toBe('2 service')
    expect(db.find(sel('stack-update-badge')).exists()).toBe(false)
    const repl = w.find(sel('stack-orvanta-replication'))
    expect(repl.find(sel('stack-missing')).text()).toBe('Nincs telepítve')
    expect(w.text()).not.toContain('other_x.1')
    expect(w.text()).not.toContain('orvanta-apiextra_x.1')
  })

  it('refreshes the containers every 10 s until stopped', async () => {
    const control = ready()
    const w = await mountChecked()
    const count = () => control.calls.filter((c) => c.cmd === 'get_orvanta_containers').length
    expect(count()).toBe(1)
    await vi.advanceTimersByTimeAsync(CONTAINER_REFRESH_MS)
    expect(count()).toBe(2)
    ;(w.vm as unknown as { stopRefresh(): void }).stopRefresh()
    await vi.advanceTimersByTimeAsync(3 * CONTAINER_REFRESH_MS)
    expect(count()).toBe(2)
  })

  it('without docker shows the missing-engine view; without swarm no stack section', async () => {
    ready({ check_docker_available: { error: 'not found' } })
    let w = await mountChecked()
    expect(w.find(sel('engine-missing')).text()).toContain('Docker nem elérhető')
    w.unmount()
    ready({ check_swarm_mode: { result: false } })
    w = await mountChecked()
    expect(w.find(sel('swarm-state')).text()).toBe('Inaktív – a stack-ek nem deployolhatók')
    expect(w.find(sel('stack-section')).exists()).toBe(false)
    expect(w.find(sel('swarm-enable')).text()).toBe('Bekapcsolás')
  })

  it('deploys one stack at a time and shows the tool text as text', async () => {
    const missing = 'Stack leíró fájl nem található: /x/<b>orvanta-replication.yml</b>'
    const control = ready({ deploy_stack: { error: missing, delayMs: 50 } })
    const w = await mountChecked()
    const button = w.find(`${sel('stack-orvanta-replication')} ${sel('stack-deploy')}`)
    await button.trigger('click')
    await button.trigger('click')
    expect(button.text()).toBe('Folyamatban…')
    await vi.advanceTimersByTimeAsync(50)
    await flushPromises()
    expect(control.calls.filter((c) => c.cmd === 'deploy_stack')).toEqual([
      { cmd: 'deploy_stack', args: { stackName: 'orvanta-replication' } },
    ])
    const error = w.find(`${sel('stack-orvanta-replication')} ${sel('stack-error')}`)
    expect(error.text()).toBe(missing)
    expect(error.find('b').exists()).toBe(false)
  })

  it('updates a pending stack through pull and redeploy', async () => {
    localStorage.setItem(PENDING_STACK_UPDATES_KEY, JSON.stringify(['orvanta-api']))
    const control = ready({
      pull_and_check_image: { result: { hasUpdate: false } },
      redeploy_service: { result: null },
    })
    const w = await mountChecked()
    await w.find(sel('stack-update')).trigger('click')
    await flushPromises()
    expect(control.calls.slice(-3).map((c) => c.cmd)).toEqual([
      'pull_and_check_image',
      'redeploy_service',
      'get_docker_stacks',
    ])
    expect(w.find(sel('stack-update-badge')).exists()).toBe(false)
  })

  it('logs in to the registry with a trimmed user and the password as typed', async () => {
    const control = ready({ docker_registry_login: { result: null } })
    const w = await mountChecked()
    expect(w.find(sel('registry-ok')).exists()).toBe(false)
    await w.find(sel('registry-open')).trigger('click')
    await flushPromises()
    const user = document.querySelector<HTMLInputElement>(sel('registry-user'))!
    const pass = document.querySelector<HTMLInputElement>(sel('registry-password'))!
    user.value = '  ci-bot '
    user.dispatchEvent(new Event('input'))
    pass.value = ' s3cret '
    pass.dispatchEvent(new Event('input'))
    await flushPromises()
    document.querySelector<HTMLButtonElement>(sel('registry-login'))!.click()
    await flushPromises()
    expect(control.calls.at(-1)).toEqual({
      cmd: 'docker_registry_login',
      args: { registry: 'registry.orvanta.example', username: 'ci-bot', password: ' s3cret ' },
    })
    expect(document.querySelector(sel('registry-success'))?.textContent?.trim()).toBe('Sikeres')
    expect(pass.value).toBe('')
    expect(w.find(sel('registry-ok')).exists()).toBe(true)
    // The tab's panel is made afresh when the tab is shown again; the mark stays.
    w.unmount()
    const again = await mountChecked()
    expect(again.find(sel('registry-ok')).exists()).toBe(true)
  })
})
