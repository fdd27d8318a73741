import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import {
  installDesktopBridgeFake,
  removeDesktopBridgeFake,
  type ScriptedAnswer,
} from '@/testing/desktop-bridge-fake'
import PaymentGatewayPanel from './PaymentGatewayPanel.vue'
import { GATEWAY_POLL_MS, type PaymentGatewayStatus } from './gateway-status'

function status(over: Partial<PaymentGatewayStatus> = {}): PaymentGatewayStatus {
  return {
    supported: true,
    running: true,
    healthy: true,
    pid: 4242,
    health: { status: 'ok', version: '1.2', devices: [] },
    healthError: null,
    error: null,
    logs: ['[stdout] ready', '[stderr] warn'],
    ...over,
  }
}

function mountPanel() {
  return mount(PaymentGatewayPanel, { global: { plugins: [createCatalogues()] } })
}

const text = (w: ReturnType<typeof mountPanel>, id: string) =>
  w.find(`[data-testid="${id}"]`).text()

function fake(answers: Record<string, ScriptedAnswer | ScriptedAnswer[]>) {
  return installDesktopBridgeFake({ answers })
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  removeDesktopBridgeFake()
  vi.useRealTimers()
})

describe('PaymentGatewayPanel', () => {
  it('renders nothing and calls nothing in a browser', () => {
    const w = mountPanel()
    expect(w.find('[data-testid="payment-gateway-panel"]').exists()).toBe(false)
  })

  it.each([
    [status(), 'A szolgáltatás elérhető', 'Fut (PID: 4242)', 'Szolgáltatás újraindítása'],
    [
      status({ healthy: false }),
      'A folyamat fut, a health check még nem sikeres',
      'Fut (PID: 4242)',
      'Szolgáltatás újraindítása',
    ],
    [
      status({ running: false, pid: null }),
      'A szolgáltatás elérhető',
      'Nem a Kestrow futtatja',
      'Szolgáltatás indítása',
    ],
    [
      status({ running: false, healthy: false, pid: null }),
      'A szolgáltatás nem fut',
      'Leállítva',
      'Szolgáltatás indítása',
    ],
    [
      status({ supported: false, running: false, healthy: false, pid: null }),
      'Nem támogatott platform',
      'Leállítva',
      'Szolgáltatás indítása',
    ],
  ])('words the status %#', async (answer, line, process, startLabel) => {
    fake({ get_payment_gateway_status: { result: answer } })
    const w = mountPanel()
    expect(text(w, 'gateway-status')).toBe('Állapot lekérdezése…')
    expect(text(w, 'gateway-process')).toBe('Ellenőrzés…')
    await flushPromises()
    expect(text(w, 'gateway-status')).toBe(line)
    expect(text(w, 'gateway-process')).toBe(process)
    expect(text(w, 'gateway-start')).toBe(startLabel)
    const foreign = answer.healthy && !answer.running
    expect(w.find('[data-testid="gateway-foreign"]').exists()).toBe(foreign)
    expect(w.find('[data-testid="gateway-stop"]').attributes('disabled')).toBe(
      answer.running ? undefined : '',
    )
    expect(w.find('[data-testid="gateway-start"]').attributes('disabled')).toBe(
      answer.supported ? undefined : '',
    )
  })

  it('polls 5 s after each answer, never two calls at once, and stops when destroyed', async () => {
    const control = fake({
      get_payment_gateway_status: { result: status(), delayMs: 1000 },
    })
    const w = mountPanel()
    expect(control.calls).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1000 + GATEWAY_POLL_MS - 1)
    expect(control.calls).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(control.calls).toHaveLength(2)
    // The button during an outstanding poll sends nothing.
    await w.find('[data-testid="gateway-refresh"]').trigger('click')
    expect(control.calls).toHaveLength(2)
    w.unmount()
    await vi.advanceTimersByTimeAsync(10 * GATEWAY_POLL_MS)
    expect(control.calls).toHaveLength(2)
  })

  it('a refresh by hand moves the next poll to 5 s after its own answer', async () => {
    const control = fake({ get_payment_gateway_status: { result: status() } })
    const w = mountPanel()
    await flushPromises()
    await vi.advanceTimersByTimeAsync(GATEWAY_POLL_MS / 2)
    await w.find('[data-testid="gateway-refresh"]').trigger('click')
    await flushPromises()
    expect(control.calls).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(GATEWAY_POLL_MS - 1)
    expect(control.calls).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(1)
    expect(control.calls).toHaveLength(3)
  })

  it('a poll that finds a command outstanding is skipped and the next one still comes', async () => {
    const control = fake({
      get_payment_gateway_status: { result: status() },
      restart_payment_gateway: { result: status(), delayMs: GATEWAY_POLL_MS + 1000 },
    })
    const w = mountPanel()
    await flushPromises()
    await w.find('[data-testid="gateway-start"]').trigger('click')
    await vi.advanceTimersByTimeAsync(GATEWAY_POLL_MS)
    expect(control.calls.map((c) => c.cmd)).toEqual([
      'get_payment_gateway_status',
      'restart_payment_gateway',
    ])
    await vi.advanceTimersByTimeAsync(GATEWAY_POLL_MS)
    expect(control.calls.map((c) => c.cmd)).toEqual([
      'get_payment_gateway_status',
      'restart_payment_gateway',
      'get_payment_gateway_status',
    ])
  })

  it('a failed status drops the status, shows the error and keeps polling', async () => {
    const control = fake({
      get_payment_gateway_status: [{ result: status() }, { error: 'supervisor gone' }],
    })
    const w = mountPanel()
    await flushPromises()
    await vi.advanceTimersByTimeAsync(GATEWAY_POLL_MS)
    expect(text(w, 'gateway-status')).toBe('Az állapot nem kérdezhető le')
    expect(text(w, 'gateway-error')).toBe('supervisor gone')
    expect(w.find('[data-testid="gateway-start"]').attributes('disabled')).toBe('')
    await vi.advanceTimersByTimeAsync(GATEWAY_POLL_MS)
    expect(control.calls).toHaveLength(3)
  })

  it('start, stop and their failures', async () => {
    const port =
      'A 8780-as portot másik folyamat használja. Állítsd le a külön futó szolgáltatást, majd indítsd újra innen.'
    const stopped = status({ running: false, healthy: false, pid: null, logs: [] })
    const control = fake({
      get_payment_gateway_status: { result: stopped },
      restart_payment_gateway: [
        { error: port },
        { result: status({ healthy: false }) },
        { result: status() },
      ],
      stop_payment_gateway: { result: stopped },
    })
    const w = mountPanel()
    await flushPromises()
    await w.find('[data-testid="gateway-start"]').trigger('click')
    await flushPromises()
    expect(text(w, 'gateway-error')).toBe(port)
    expect(text(w, 'gateway-status')).toBe('A szolgáltatás nem fut')

    await w.find('[data-testid="gateway-start"]').trigger('click')
    await flushPromises()
    expect(text(w, 'gateway-message')).toBe('Indítás elküldve. Az állapot automatikusan frissül.')
    expect(w.find('[data-testid="gateway-error"]').exists()).toBe(false)

    await w.find('[data-testid="gateway-start"]').trigger('click')
    await flushPromises()
    expect(text(w, 'gateway-message')).toBe('A szolgáltatás elindult és elérhető.')

    await w.find('[data-testid="gateway-stop"]').trigger('click')
    await flushPromises()
    expect(text(w, 'gateway-message')).toBe(
      'A szolgáltatás leállt. Az Indítás gombbal újra elindítható.',
    )
    expect(control.calls.map((c) => c.cmd)).toEqual([
      'get_payment_gateway_status',
      'restart_payment_gateway',
      'restart_payment_gateway',
      'restart_payment_gateway',
      'stop_payment_gateway',
    ])
    expect(control.calls.every((c) => Object.keys(c.args).length === 0)).toBe(true)
  })

  it('shows output lines as text, stderr apart, the health answer and the kept errors', async () => {
    fake({
      get_payment_gateway_status: {
        result: status({
          logs: ['[stdout] <b>bold</b>', '[stderr] boom'],
          error: 'exited with code 3',
          healthError: 'connection refused',
        }),
      },
    })
    const w = mountPanel()
    await flushPromises()
    const log = w.find('[data-testid="gateway-log"]')
    const rows = log.findAll('div')
    expect(rows.map((r) => r.text())).toEqual(['[stdout] <b>bold</b>', '[stderr] boom'])
    expect(log.find('b').exists()).toBe(false)
    expect(rows[1]!.classes()).toContain('text-amber-400')
    expect(log.attributes('aria-label')).toBe('Gateway stdout és stderr napló')
    expect(text(w, 'gateway-error')).toBe('exited with code 3')
    expect(text(w, 'gateway-health-error')).toBe('connection refused')
    expect(w.find('[data-testid="gateway-health"] pre').text()).toBe(
      JSON.stringify({ status: 'ok', version: '1.2', devices: [] }, null, 2),
    )
  })

  it('keeps the same line list when the next answer repeats it', async () => {
    fake({ get_payment_gateway_status: { result: status() } })
    const w = mountPanel()
    await flushPromises()
    const first = w.find('[data-testid="gateway-log"] div').element
    await vi.advanceTimersByTimeAsync(GATEWAY_POLL_MS)
    expect(w.find('[data-testid="gateway-log"] div').element).toBe(first)
  })
})
