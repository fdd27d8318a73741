// Reachability of one device on the network map, as the page keeps it between pings.
import { ApiFailure } from '@/services/api-client'
import type { NetworkDevice } from './network-map'

export type PingStatus = 'unknown' | 'loading' | 'success' | 'error' | 'skipped'

export interface PingState {
  status: PingStatus
  message?: string
  current?: boolean
  pingable?: boolean
}

export interface PingResult {
  success?: boolean
  current?: boolean
  pingable?: boolean
}

export interface PingRequest {
  ip: string | null
  port: number | null
}

/** The texts of the ping states, in the page's language. */
export interface PingTexts {
  current: string
  unknown: string
  loading: string
  success: string
  unreachable: string
  notPingable: string
  noAddress: string
}

export function pingTexts(t: (key: string) => string): PingTexts {
  return {
    current: t('machines.network.ping.current'),
    unknown: t('machines.network.ping.unknown'),
    loading: t('machines.network.ping.loading'),
    success: t('machines.network.ping.success'),
    unreachable: t('machines.network.ping.unreachable'),
    notPingable: t('machines.network.ping.notPingable'),
    noAddress: t('machines.network.ping.noAddress'),
  }
}

function filled(value: unknown): boolean {
  return value !== undefined && value !== null && String(value).trim() !== ''
}

/** Pingable when the back end says so, or when the device has both an address and a port. */
export function isPingable(device: NetworkDevice): boolean {
  return device.pingable === true || (filled(device.legacyIp) && filled(device.legacyPort))
}

function currentOf(device: NetworkDevice): boolean | undefined {
  return typeof device.current === 'boolean' ? device.current : undefined
}

/** The state a load gives a device before any ping has answered. */
export function initialPingState(device: NetworkDevice, texts: PingTexts): PingState {
  if (!isPingable(device)) return skippedState(device, texts)
  return { status: 'unknown', current: currentOf(device), pingable: true }
}

export function skippedState(device: NetworkDevice, texts: PingTexts): PingState {
  return {
    status: 'skipped',
    message: texts.noAddress,
    current: currentOf(device),
    pingable: false,
  }
}

export function loadingState(device: NetworkDevice): PingState {
  return { status: 'loading', current: currentOf(device), pingable: true }
}

export function pingRequest(device: NetworkDevice): PingRequest {
  const ip = filled(device.legacyIp) ? String(device.legacyIp).trim() : null
  const port = filled(device.legacyPort) ? Number(String(device.legacyPort).trim()) : NaN
  return { ip, port: Number.isFinite(port) ? port : null }
}

export function answeredState(device: NetworkDevice, answer: unknown): PingState {
  const result = (answer && typeof answer === 'object' ? answer : {}) as PingResult
  return {
    status: result.success === true ? 'success' : 'error',
    current: typeof result.current === 'boolean' ? result.current : currentOf(device),
    pingable: typeof result.pingable === 'boolean' ? result.pingable : true,
  }
}

/** The `message` of the back end's error answer, when it gave one. */
export function answerMessage(failure: unknown): string | undefined {
  if (!(failure instanceof ApiFailure)) return undefined
  const body = failure.answer?.body
  if (!body || typeof body !== 'object' || Array.isArray(body)) return undefined
  const message = (body as { message?: unknown }).message
  if (Array.isArray(message)) {
    const joined = message.filter((m) => typeof m === 'string' && m !== '').join(', ')
    return joined === '' ? undefined : joined
  }
  return typeof message === 'string' && message.trim() !== '' ? message : undefined
}

export function failedState(device: NetworkDevice, failure: unknown, texts: PingTexts): PingState {
  return {
    status: 'error',
    message: answerMessage(failure) ?? texts.unreachable,
    current: currentOf(device),
    pingable: true,
  }
}

export type PillTone = 'current' | 'success' | 'error' | 'pending' | 'skipped'

export interface Pill {
  text: string
  tone: PillTone
  spinning: boolean
}

export const PILL_COLORS: Record<PillTone, { border: string; background: string; text: string }> = {
  current: { border: '#7c3aed', background: '#ede9fe', text: '#4c1d95' },
  success: { border: '#16a34a', background: '#dcfce7', text: '#14532d' },
  error: { border: '#dc2626', background: '#fee2e2', text: '#7f1d1d' },
  pending: { border: '#d97706', background: '#fef3c7', text: '#78350f' },
  skipped: { border: '#94a3b8', background: '#f1f5f9', text: '#475569' },
}

/** What the pill under a node says: the current machine is named as such whatever its state. */
export function pingPill(state: PingState, texts: PingTexts): Pill {
  const spinning = state.status === 'unknown' || state.status === 'loading'
  if (state.current === true) return { text: texts.current, tone: 'current', spinning }
  switch (state.status) {
    case 'unknown':
      return { text: texts.unknown, tone: 'pending', spinning }
    case 'loading':
      return { text: texts.loading, tone: 'pending', spinning }
    case 'success':
      return { text: texts.success, tone: 'success', spinning }
    case 'error':
      return { text: state.message || texts.unreachable, tone: 'error', spinning }
    case 'skipped':
      return { text: state.message || texts.notPingable, tone: 'skipped', spinning }
  }
}
