import { DesktopEvent, invoke, listenText } from '@/lib/desktop'
import { FirmwareStep, type FirmwareStepId, type PlannedCommand } from './firmware-series'
import type { CommandLine } from './terminal-tool'

export type TerminalLineType = 'cmd' | 'stdout' | 'stderr'

export interface TerminalLine {
  text: string
  type: TerminalLineType
  date: Date
}

/** The desktop side's last line for a command that did not end well. */
const FAILED_EXIT = /^stderr: (Command (?:exited with code -?\d+|ended by signal \d+))$/

/**
 * Runs one command line at a time through the streaming terminal command and
 * keeps its output in the log. The streaming command answers once the output
 * has ended whatever the exit code, so a failed exit is known only from the
 * desktop side's last line for it.
 */
export class TerminalSession {
  private off: (() => void) | undefined
  private failedExit: string | undefined

  constructor(
    private readonly addLine: (line: TerminalLine) => void,
    private readonly mask: (text: string) => string = (text) => text,
  ) {}

  open(): void {
    if (this.off) return
    this.off = listenText(DesktopEvent.commandOutput, (payload) => {
      if (!payload) return
      const exit = FAILED_EXIT.exec(payload)
      if (exit) this.failedExit = exit[1]
      this.addLine({ text: this.mask(payload), type: 'stdout', date: new Date() })
    })
  }

  close(): void {
    this.off?.()
    this.off = undefined
  }

  /** Runs a command line; answers the failed-exit text, or undefined when it ended well. */
  async run(line: CommandLine): Promise<string | undefined> {
    this.failedExit = undefined
    await invoke('open_terminal_with_command', { command: line.command })
    this.addLine({ text: line.shown, type: 'cmd', date: new Date() })
    return this.failedExit
  }
}

export type FirmwareOutcome = { ok: true } | { ok: false; step: FirmwareStepId; detail: string }

function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason)
}

/**
 * Runs the commands in order and stops at the first that fails, whether its
 * exit status says so or the desktop command itself answered an error. After a
 * failure the scratch folder, which holds a clone made with the access token,
 * is still removed; that clean-up does not change the outcome.
 */
export async function runFirmwareCommands(
  commands: PlannedCommand[],
  cleanup: CommandLine,
  session: TerminalSession,
  mask: (text: string) => string = (text) => text,
): Promise<FirmwareOutcome> {
  for (const [index, { step, line }] of commands.entries()) {
    let failure: string | undefined
    try {
      failure = await session.run(line)
    } catch (reason) {
      failure = mask(errorText(reason))
    }
    if (failure === undefined) continue
    if (index > 0 && step !== FirmwareStep.REMOVE) {
      try {
        await session.run(cleanup)
      } catch {
        // The run has failed already; the log shows what the clean-up printed.
      }
    }
    return { ok: false, step, detail: failure }
  }
  return { ok: true }
}

const two = (n: number) => String(n).padStart(2, '0')

/** Local time of day as HH:MM:SS. */
export function timeOfDay(date: Date): string {
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`
}

/** The log as copied to the clipboard: time, type, text, one line each. */
export function logText(lines: readonly TerminalLine[]): string {
  return lines.map((l) => `[${timeOfDay(l.date)}] [${l.type}] ${l.text}\n`).join('')
}
