// The kiosk's inactivity rule: away from the resting welcome screen a 60 s
// countdown runs, restarted by every touch; when it runs out a 30 s prompt asks
// whether the customer is still there, and when that runs out too the purchase
// is abandoned and the kiosk goes back to the welcome screen.
import { reactive } from 'vue'

export const IDLE_LIMIT_S = 60
export const PROMPT_S = 30
const TICK_MS = 1000

export interface IdleState {
  promptOpen: boolean
  promptRemaining: number
  /** Seconds left of the inactivity countdown; drives the ring. */
  ringRemaining: number
  /** The welcome screen reports its login panel (or one of its dialogs) open. */
  welcomePanelOpen: boolean
}

export interface IdleDeps {
  /** True while the current route is the welcome screen. */
  atWelcome(): boolean
  /** The prompt ran out: the shell resets the purchase and goes to the welcome screen. */
  onIdleExit(): void
}

/** What a camera presence meant. */
export type PresenceOutcome = 'confirmed' | 'greet' | 'activity'

type Handle = ReturnType<typeof setTimeout> | undefined

export function createIdleMachine(deps: IdleDeps) {
  const state = reactive<IdleState>({
    promptOpen: false,
    promptRemaining: PROMPT_S,
    ringRemaining: 0,
    welcomePanelOpen: false,
  })
  let countdown: Handle
  let ringTicker: Handle
  let promptTicker: Handle

  const idleAtWelcome = () => deps.atWelcome() && !state.welcomePanelOpen

  function stopCountdown() {
    clearTimeout(countdown)
    clearInterval(ringTicker)
    countdown = ringTicker = undefined
    state.ringRemaining = 0
  }
  function stopPrompt() {
    clearInterval(promptTicker)
    promptTicker = undefined
  }
  function hidePrompt() {
    stopPrompt()
    state.promptOpen = false
    state.promptRemaining = PROMPT_S
  }

  function restartCountdown() {
    stopCountdown()
    if (idleAtWelcome()) return
    state.ringRemaining = IDLE_LIMIT_S
    countdown = setTimeout(openPrompt, IDLE_LIMIT_S * 1000)
    ringTicker = setInterval(() => {
      state.ringRemaining = Math.max(0, state.ringRemaining - 1)
      if (state.ringRemaining === 0) {
        clearInterval(ringTicker)
        ringTicker = undefined
      }
    }, TICK_MS)
  }

  function openPrompt() {
    stopCountdown()
    stopPrompt()
    state.promptRemaining = PROMPT_S
    state.promptOpen = true
    promptTicker = setInterval(() => {
      state.promptRemaining -= 1
      if (state.promptRemaining <= 0) idleExit()
    }, TICK_MS)
  }

  function confirm() {
    hidePrompt()
    restartCountdown()
  }

  function idleExit() {
    stopAll()
    state.welcomePanelOpen = false
    deps.onIdleExit()
  }

  /** A touch, a key or a wheel turn. The prompt is dismissed only by its button or a presence. */
  function activity() {
    if (state.promptOpen || idleAtWelcome()) return
    restartCountdown()
  }

  function routeChanged() {
    if (idleAtWelcome()) {
      stopCountdown()
      hidePrompt()
      return
    }
    hidePrompt()
    restartCountdown()
  }

  /** The welcome screen's report; on another screen a closing panel keeps the countdown running. */
  function panelReport(open: boolean) {
    state.welcomePanelOpen = open
    if (open) restartCountdown()
    else routeChanged()
  }

  /** A camera presence: confirms the prompt, greets at the resting welcome screen, else counts as activity. */
  function presence(): PresenceOutcome {
    if (state.promptOpen) {
      confirm()
      return 'confirmed'
    }
    if (idleAtWelcome()) return 'greet'
    restartCountdown()
    return 'activity'
  }

  function stopAll() {
    stopCountdown()
    hidePrompt()
  }

  return {
    state,
    idleAtWelcome,
    restartCountdown,
    confirm,
    activity,
    routeChanged,
    panelReport,
    presence,
    stopAll,
  }
}

export type IdleMachine = ReturnType<typeof createIdleMachine>
