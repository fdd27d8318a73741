// The gym entry station's state and behaviour without the page: the pass
// dialog, code reading from a keyboard-type reader and from standard input, the
// back-end check of a pass, the countdown and the entry log. The component only
// shows this state and forwards key presses, taps and native codes.
import { reactive } from 'vue'
import { BarcodeHelper } from '@/lib/barcode-helper'
import { gymEntrySettings } from './gym-settings'
import {
  addEntry,
  consumePath,
  findPassIds,
  memberName,
  refusalText,
  sampleEntries,
  type FitnessEntry,
  type PassIds,
} from './pass-code'

export const KEY_TIMEOUT_MS = 500
export const TAP_TIMEOUT_MS = 2500
export const COUNTDOWN_SECONDS = 10
export const DEMO_TAPS = 5

export interface GymStationDeps {
  /** POSTs to the back end without a body; resolves with the answer's body, rejects with the failure. */
  post: (path: string) => Promise<unknown>
  t: (key: string) => string
  now?: () => Date
}

export interface GymStationState {
  passOpen: boolean
  logOpen: boolean
  helpOpen: boolean
  scannedCode: string
  accepted: boolean
  validating: boolean
  errorText: string
  countdown: number
  keyBuffer: string
  tapCount: number
  entries: FitnessEntry[]
}

type Timer = ReturnType<typeof setTimeout>

export class GymStation {
  readonly state: GymStationState
  private keyTimer: Timer | undefined
  private tapTimer: Timer | undefined
  private countdownTimer: ReturnType<typeof setInterval> | undefined
  /** Counts dialog openings and closings, so that an answer arriving after a close changes no dialog. */
  private session = 0
  private readonly now: () => Date

  constructor(private readonly deps: GymStationDeps) {
    this.now = deps.now ?? (() => new Date())
    this.state = reactive<GymStationState>({
      passOpen: false,
      logOpen: false,
      helpOpen: false,
      scannedCode: '',
      accepted: false,
      validating: false,
      errorText: '',
      countdown: COUNTDOWN_SECONDS,
      keyBuffer: '',
      tapCount: 0,
      entries: sampleEntries(this.now()),
    })
  }

  openPassDialog(): void {
    const s = this.state
    s.errorText = ''
    s.scannedCode = ''
    s.keyBuffer = ''
    s.accepted = false
    s.validating = false
    s.countdown = COUNTDOWN_SECONDS
    this.stopTapTimer()
    this.stopCountdown()
    this.session += 1
    s.passOpen = true
  }

  closePassDialog(): void {
    const s = this.state
    s.keyBuffer = ''
    s.scannedCode = ''
    s.errorText = ''
    s.accepted = false
    s.validating = false
    s.countdown = COUNTDOWN_SECONDS
    this.stopKeyTimer()
    this.stopTapTimer()
    this.stopCountdown()
    this.session += 1
    s.passOpen = false
  }

  /** A key press seen by the window; true when the station took it. */
  onKey(key: string, mods: { ctrl?: boolean; meta?: boolean; alt?: boolean } = {}): boolean {
    if (!this.state.passOpen) return false
    if (key === 'Enter') {
      this.flushKeys()
      return true
    }
    if (key.length === 1 && !mods.ctrl && !mods.meta && !mods.alt) {
      this.state.keyBuffer += key
      this.state.errorText = ''
      this.stopKeyTimer()
      this.keyTimer = setTimeout(() => this.flushKeys(), KEY_TIMEOUT_MS)
      return false
    }
    return false
  }

  /** A code from the program's standard input. */
  onStdinCode(code: string): void {
    if (!this.state.passOpen || this.state.validating) return
    void this.handleCode(code)
  }

  onScanTargetTap(): void {
    this.state.tapCount += 1
    if (this.tapTimer !== undefined) clearTimeout(this.tapTimer)
    this.tapTimer = setTimeout(() => {
      this.tapTimer = undefined
      this.state.tapCount = 0
    }, TAP_TIMEOUT_MS)
    if (this.state.tapCount < DEMO_TAPS) return
    this.stopTapTimer()
    this.state.tapCount = 0
    void this.demoAcceptance()
  }

  /** Stops every timer; the station keeps its log. */
  dispose(): void {
    this.stopKeyTimer()
    this.stopTapTimer()
    this.stopCountdown()
    this.session += 1
  }

  get timersRunning(): number {
    return [this.keyTimer, this.tapTimer, this.countdownTimer].filter((t) => t !== undefined).length
  }

  private flushKeys(): void {
    this.stopKeyTimer()
    const code = this.state.keyBuffer
    this.state.keyBuffer = ''
    void this.handleCode(code)
  }

  async handleCode(raw: string): Promise<void> {
    const s = this.state
    const code = BarcodeHelper.prepareBarcode(raw.trim())
    if (code === '') {
      s.errorText = this.deps.t('auto.fitnessapp.51')
      return
    }
    s.scannedCode = code
    s.errorText = ''
    const ids = findPassIds(code)
    if (!ids) {
      s.errorText = this.deps.t('auto.fitnessapp.52')
      this.log(code, '-', false)
      return
    }
    await this.consume(code, ids)
  }

  private async consume(code: string, ids: PassIds): Promise<void> {
    const s = this.state
    const session = this.session
    s.validating = true
    try {
      const body = await this.deps.post(consumePath(ids))
      // The entry happened at the back end, so it is logged even when the dialog was closed meanwhile.
      this.log(code, memberName(body), true)
      if (session !== this.session) return
      s.accepted = true
      this.startCountdown()
    } catch (failure) {
      this.log(code, '-', false)
      if (session !== this.session) return
      s.errorText = refusalText(failure, this.deps.t)
    } finally {
      if (session === this.session) s.validating = false
    }
  }

  private async demoAcceptance(): Promise<void> {
    const s = this.state
    s.errorText = ''
    s.scannedCode = gymEntrySettings.demoCode
    const pass = gymEntrySettings.demoPass
    if (!pass) {
      s.errorText = this.deps.t('auto.fitnessapp.52')
      return
    }
    await this.consume(gymEntrySettings.demoCode, pass)
  }

  private log(code: string, name: string, allowed: boolean): void {
    this.state.entries = addEntry(this.state.entries, this.now(), code, name, allowed)
  }

  private startCountdown(): void {
    this.stopCountdown()
    this.state.countdown = COUNTDOWN_SECONDS
    this.countdownTimer = setInterval(() => {
      this.state.countdown -= 1
      if (this.state.countdown <= 0) this.closePassDialog()
    }, 1000)
  }

  private stopKeyTimer(): void {
    if (this.keyTimer !== undefined) clearTimeout(this.keyTimer)
    this.keyTimer = undefined
  }

  private stopTapTimer(): void {
    if (this.tapTimer !== undefined) clearTimeout(this.tapTimer)
    this.tapTimer = undefined
  }

  private stopCountdown(): void {
    if (this.countdownTimer !== undefined) clearInterval(this.countdownTimer)
    this.countdownTimer = undefined
  }
}
