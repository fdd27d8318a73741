// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createIdleMachine } from './idle-machine'

let route = 'kiosk_items'
let exits = 0

function machine() {
  return createIdleMachine({
    atWelcome: () => route === 'kiosk_welcome',
    onIdleExit: () => exits++,
  })
}
const seconds = (n: number) => vi.advanceTimersByTime(n * 1000)

beforeEach(() => {
  vi.useFakeTimers()
  route = 'kiosk_items'
  exits = 0
})
afterEach(() => vi.useRealTimers())

describe('kiosk idle rule', () => {
  it('60 s without activity ask "Itt vagy még?", 30 s more exit', () => {
    const idle = machine()
    idle.routeChanged()
    expect(idle.state.ringRemaining).toBe(60)
    seconds(59)
    expect([idle.state.promptOpen, idle.state.ringRemaining]).toEqual([false, 1])
    seconds(1)
    expect([idle.state.promptOpen, idle.state.promptRemaining, idle.state.ringRemaining]).toEqual([
      true,
      30,
      0,
    ])
    seconds(29)
    expect([idle.state.promptRemaining, exits]).toEqual([1, 0])
    seconds(1)
    expect(exits).toBe(1)
    expect([idle.state.promptOpen, idle.state.promptRemaining]).toEqual([false, 30])
    seconds(120)
    expect(exits).toBe(1)
  })

  it('activity refills the ring; a tap on the prompt leaves it running', () => {
    const idle = machine()
    idle.routeChanged()
    seconds(40)
    idle.activity()
    expect(idle.state.ringRemaining).toBe(60)
    seconds(60)
    expect(idle.state.promptOpen).toBe(true)
    seconds(10)
    idle.activity()
    expect([idle.state.promptOpen, idle.state.promptRemaining]).toEqual([true, 20])
    seconds(20)
    expect(exits).toBe(1)
  })

  it.each([
    ['"Itt vagyok"', (idle: ReturnType<typeof machine>) => idle.confirm(), undefined],
    ['a camera presence', (idle: ReturnType<typeof machine>) => idle.presence(), 'confirmed'],
  ])('%s closes the prompt and refills the ring', (_n, act, outcome) => {
    const idle = machine()
    idle.routeChanged()
    seconds(65)
    expect(act(idle)).toBe(outcome)
    expect([idle.state.promptOpen, idle.state.promptRemaining, idle.state.ringRemaining]).toEqual([
      false,
      30,
      60,
    ])
    seconds(60)
    expect(idle.state.promptOpen).toBe(true)
    expect(exits).toBe(0)
  })

  it('at the resting welcome screen nothing counts; an open panel starts the countdown', () => {
    route = 'kiosk_welcome'
    const idle = machine()
    idle.routeChanged()
    idle.activity()
    seconds(200)
    expect([idle.state.ringRemaining, idle.state.promptOpen]).toEqual([0, false])
    expect(idle.presence()).toBe('greet')
    idle.panelReport(true)
    expect(idle.state.ringRemaining).toBe(60)
    seconds(30)
    idle.panelReport(false)
    expect(idle.state.ringRemaining).toBe(0)
    seconds(200)
    expect(exits).toBe(0)
  })

  it('a closing panel report on another screen keeps the countdown running from 60 s', () => {
    const idle = machine()
    idle.panelReport(true)
    seconds(20)
    idle.panelReport(false)
    expect(idle.state.ringRemaining).toBe(60)
    expect(idle.presence()).toBe('activity')
  })

  it('the idle exit leaves the welcome panel marked closed', () => {
    route = 'kiosk_welcome'
    const idle = machine()
    idle.panelReport(true)
    seconds(90)
    expect(exits).toBe(1)
    expect(idle.state.welcomePanelOpen).toBe(false)
    expect(idle.idleAtWelcome()).toBe(true)
  })

  it('a route to the welcome screen stops every timer and hides the prompt', () => {
    const idle = machine()
    idle.routeChanged()
    seconds(61)
    route = 'kiosk_welcome'
    idle.routeChanged()
    expect([idle.state.promptOpen, idle.state.ringRemaining]).toEqual([false, 0])
    seconds(200)
    expect(exits).toBe(0)
  })
})
