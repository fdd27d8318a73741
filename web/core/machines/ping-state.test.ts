// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { createCatalogues } from '@/core/i18n'
import { ApiFailure } from '@/services/api-client'
import {
  answeredState,
  failedState,
  initialPingState,
  isPingable,
  pingPill,
  pingRequest,
  pingTexts,
  type PingState,
} from './ping-state'

const texts = pingTexts(createCatalogues().global.t as (key: string) => string)
const refused = (body: unknown) =>
  new ApiFailure('answer', 'HTTP 502', { status: 502, statusText: '', headers: {}, body })

describe('ping states', () => {
  it.each([
    [{ pingable: true }, true],
    [{ legacyIp: '10.0.0.5', legacyPort: '8080' }, true],
    [{ legacyIp: '10.0.0.5', legacyPort: 8080 }, true],
    [{ legacyIp: '10.0.0.5' }, false],
    [{ legacyIp: ' ', legacyPort: '8080' }, false],
    [{ pingable: false, legacyPort: '8080' }, false],
    [{}, false],
  ])('%j is pingable: %s', (device, pingable) => {
    expect(isPingable(device)).toBe(pingable)
  })

  it('starts a pingable device unknown and any other skipped without an address', () => {
    expect(initialPingState({ pingable: true, current: true }, texts)).toEqual({
      status: 'unknown',
      current: true,
      pingable: true,
    })
    expect(initialPingState({ name: 'x' }, texts)).toMatchObject({
      status: 'skipped',
      message: 'Nincs IP/port',
    })
  })

  it.each([
    [
      { legacyIp: '10.0.0.5', legacyPort: '8080' },
      { ip: '10.0.0.5', port: 8080 },
    ],
    [
      { legacyIp: '10.0.0.5', legacyPort: 9100 },
      { ip: '10.0.0.5', port: 9100 },
    ],
    [{ pingable: true }, { ip: null, port: null }],
    [
      { pingable: true, legacyIp: 'h', legacyPort: 'x' },
      { ip: 'h', port: null },
    ],
  ])('asks %j as %j', (device, body) => {
    expect(pingRequest(device)).toEqual(body)
  })

  it.each([
    [{ success: true }, { status: 'success', current: false, pingable: true }],
    [{ success: false }, { status: 'error', current: false, pingable: true }],
    [{ success: 'yes' }, { status: 'error', current: false, pingable: true }],
    [
      { success: true, current: true, pingable: false },
      { status: 'success', current: true, pingable: false },
    ],
    [null, { status: 'error', current: false, pingable: true }],
  ])('an answer %j gives %j', (answer, state) => {
    expect(answeredState({ current: false }, answer)).toEqual(state)
  })

  it.each([
    [refused({ message: 'Időtúllépés' }), 'Időtúllépés'],
    [refused({ message: ['a', 'b'] }), 'a, b'],
    [refused({ error: 'Bad Gateway' }), 'Nem elérhető'],
    [new Error('Failed to fetch'), 'Nem elérhető'],
  ])('a failed ping (%s) reads %s', (failure, message) => {
    expect(failedState({}, failure, texts)).toMatchObject({ status: 'error', message })
  })

  it.each<[PingState, string, string, boolean]>([
    [{ status: 'success', current: true }, 'Jelenlegi gép', 'current', false],
    [{ status: 'error', current: true }, 'Jelenlegi gép', 'current', false],
    [{ status: 'unknown' }, 'Folyamatban', 'pending', true],
    [{ status: 'loading' }, 'Pingelés', 'pending', true],
    [{ status: 'success' }, 'Elérhető', 'success', false],
    [{ status: 'error' }, 'Nem elérhető', 'error', false],
    [{ status: 'error', message: 'Időtúllépés' }, 'Időtúllépés', 'error', false],
    [{ status: 'skipped' }, 'Nem pingelhető', 'skipped', false],
    [{ status: 'skipped', message: 'Nincs IP/port' }, 'Nincs IP/port', 'skipped', false],
  ])('the pill of %j reads %s', (state, text, tone, spinning) => {
    expect(pingPill(state, texts)).toEqual({ text, tone, spinning })
  })
})
