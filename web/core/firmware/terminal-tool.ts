import { PlatformName, type PlatformNameValue } from '@/services/environment'

// Every command line runs through the station's command interpreter (`cmd /C` on
// Windows, `/bin/sh -c` elsewhere), so every value put into one is quoted for
// that interpreter, and a value that could still change the command is refused.

/** A command line as run, and as the log shows it (secrets masked). */
export interface CommandLine {
  command: string
  shown: string
}

export class UnsafeCommandValueError extends Error {
  constructor(value: string) {
    super(`Unsafe value for a command line: ${JSON.stringify(value)}`)
    this.name = 'UnsafeCommandValueError'
  }
}

export function isWindows(platform: PlatformNameValue): boolean {
  return platform === PlatformName.WINDOWS
}

// cmd expands %VAR% and !VAR! even inside double quotes, "^" escapes, and a
// quote or a trailing backslash would end the quoting early for the programs'
// own argument parsing: none of these is needed by any value we pass.
const UNSAFE_FOR_CMD = /["%!^\r\n\0]|\\$/
const UNSAFE_FOR_SH = /[\r\n\0]/

/** One argument quoted for the platform's command interpreter. */
export function quoteArg(platform: PlatformNameValue, value: string): string {
  if (value === '') throw new UnsafeCommandValueError(value)
  if (isWindows(platform)) {
    if (UNSAFE_FOR_CMD.test(value)) throw new UnsafeCommandValueError(value)
    return `"${value}"`
  }
  if (UNSAFE_FOR_SH.test(value)) throw new UnsafeCommandValueError(value)
  return `'${value.replaceAll("'", `'\\''`)}'`
}

/** The common base of the command tools: a program part by platform, then its arguments. */
export abstract class TerminalTool {
  constructor(protected readonly platform: PlatformNameValue) {}

  abstract getBinaryPath(): string

  /** The command line of the tool with an argument text; `shownArgument` replaces it in the log. */
  commandLine(argument: string, shownArgument: string = argument): CommandLine {
    const program = this.getBinaryPath()
    return { command: `${program} ${argument}`, shown: `${program} ${shownArgument}` }
  }
}

export class GitTool extends TerminalTool {
  getBinaryPath(): string {
    return 'git'
  }
}

export class PlatformIoTool extends TerminalTool {
  getBinaryPath(): string {
    return isWindows(this.platform) ? 'pio' : '~/.platformio/penv/bin/pio'
  }
}

export class FolderCreationTool extends TerminalTool {
  getBinaryPath(): string {
    return 'mkdir'
  }
}

/** Lists the folder on Windows, enters it elsewhere; either way in its own interpreter. */
export class FolderStepTool extends TerminalTool {
  getBinaryPath(): string {
    return isWindows(this.platform) ? 'dir' : 'cd'
  }
}

export class FolderRemovalTool extends TerminalTool {
  getBinaryPath(): string {
    return isWindows(this.platform) ? 'rd /s /q' : 'rm -rf'
  }

  // `rd` fails on a folder that is not there, which is the usual case before a
  // first run; `rm -rf` already treats that as done.
  override commandLine(argument: string, shownArgument: string = argument): CommandLine {
    const plain = super.commandLine(argument, shownArgument)
    if (!isWindows(this.platform)) return plain
    return {
      command: `if exist ${argument} ${plain.command}`,
      shown: `if exist ${shownArgument} ${plain.shown}`,
    }
  }
}
