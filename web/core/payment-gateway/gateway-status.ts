// The record the three gateway commands answer, and how the panel words it.
export interface PaymentGatewayStatus {
  supported: boolean
  running: boolean
  healthy: boolean
  pid: number | null
  health: unknown
  healthError: string | null
  error: string | null
  logs: string[]
}

export const GATEWAY_HEALTH_URL = 'http://127.0.0.1:8780/v1/health'
export const GATEWAY_POLL_MS = 5000

/** Message key of the status line: the first condition that holds. */
export function statusLineKey(status: PaymentGatewayStatus | null, errorText: string): string {
  if (!status)
    return errorText ? 'paymentGateway.status.unreachable' : 'paymentGateway.status.loading'
  if (!status.supported) return 'paymentGateway.status.unsupported'
  if (status.healthy) return 'paymentGateway.status.healthy'
  if (status.running) return 'paymentGateway.status.starting'
  return 'paymentGateway.status.stopped'
}

/** A gateway answers on the port although the desktop program did not start it. */
export function isForeignGateway(status: PaymentGatewayStatus | null): boolean {
  return !!status && status.healthy && !status.running
}

/** The answer as the panel reads it; a malformed one cannot break the screen. */
export function readStatus(answer: unknown): PaymentGatewayStatus {
  const a = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>
  const text = (v: unknown) => (typeof v === 'string' && v !== '' ? v : null)
  return {
    supported: a.supported === true,
    running: a.running === true,
    healthy: a.healthy === true,
    pid: typeof a.pid === 'number' ? a.pid : null,
    health: a.health ?? null,
    healthError: text(a.healthError),
    error: text(a.error),
    logs: Array.isArray(a.logs) ? a.logs.map((l) => String(l)) : [],
  }
}
