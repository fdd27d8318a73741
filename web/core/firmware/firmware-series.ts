import { isWindows, quoteArg, type CommandLine } from './terminal-tool'
import {
  FolderCreationTool,
  FolderRemovalTool,
  FolderStepTool,
  GitTool,
  PlatformIoTool,
} from './terminal-tool'
import { firmwareSource, sourcePlaceholders } from './firmware-target'
import type { PlatformNameValue } from '@/services/environment'

/** Steps of a firmware run, in order; the checks come before any command runs. */
export const FirmwareStep = {
  SETTINGS: 'settings',
  SOURCE: 'source',
  DEVICE: 'device',
  PORT: 'port',
  CLEAN: 'clean',
  CREATE: 'create',
  CLONE: 'clone',
  PLACEHOLDER: 'placeholder',
  FOLDER: 'folder',
  UPLOAD: 'upload',
  REMOVE: 'remove',
} as const
export type FirmwareStepId = (typeof FirmwareStep)[keyof typeof FirmwareStep]

export interface RepositorySettings {
  host: string
  account: string
  token: string
}

export interface FirmwareJob {
  platform: PlatformNameValue
  /** The scratch folder, ending in the platform's separator. */
  tempPath: string
  device: { id?: string | null; type?: string | null }
  port: string
  repository: RepositorySettings
}

export interface PlannedCommand {
  step: FirmwareStepId
  line: CommandLine
}

export type FirmwarePlan =
  | { ok: true; commands: PlannedCommand[]; cleanup: CommandLine }
  | { ok: false; step: FirmwareStepId; reason: FirmwareCheckFailure }

/** Why a run was refused before any command ran; each has its own message. */
export type FirmwareCheckFailure = 'settings' | 'notImplemented' | 'deviceId' | 'port'

/** How the log shows the access token. */
export const TOKEN_MASK = '****'

// Identifiers are UUID-shaped; the marker text itself is not hexadecimal, so
// letters beyond "f" are accepted, but nothing that sed or a shell would read.
const DEVICE_ID = /^[0-9A-Za-z]{8}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{4}-[0-9A-Za-z]{12}$/
const WINDOWS_PORT = /^COM[1-9][0-9]{0,2}$/
const POSIX_PORT = /^\/dev\/[A-Za-z0-9._-]+(\/[A-Za-z0-9._-]+)*$/
const HOST = /^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?$/
const ACCOUNT = /^[A-Za-z0-9][A-Za-z0-9_.-]*$/
const TOKEN = /^[A-Za-z0-9_]+$/

export function isDeviceId(value: string): boolean {
  return DEVICE_ID.test(value)
}

export function isSerialPortName(platform: PlatformNameValue, value: string): boolean {
  return (isWindows(platform) ? WINDOWS_PORT : POSIX_PORT).test(value)
}

export function repositorySettingsUsable(s: RepositorySettings): boolean {
  return HOST.test(s.host) && ACCOUNT.test(s.account) && TOKEN.test(s.token)
}

/** Hides the access token wherever it occurs in a text meant for the log or the console. */
export function maskToken(text: string, token: string): string {
  return token ? text.replaceAll(token, TOKEN_MASK) : text
}

/** The full list of command lines of a run, or the check that refuses it. */
export function planFirmwareRun(job: FirmwareJob): FirmwarePlan {
  const { platform, repository } = job
  if (!repositorySettingsUsable(repository))
    return { ok: false, step: FirmwareStep.SETTINGS, reason: 'settings' }
  const source = firmwareSource(job.device.type)
  if (!source) return { ok: false, step: FirmwareStep.SOURCE, reason: 'notImplemented' }
  const placeholders = sourcePlaceholders(job.device.id)
  for (const p of placeholders) {
    const value = p.value || p.default
    if (value && !isDeviceId(value))
      return { ok: false, step: FirmwareStep.DEVICE, reason: 'deviceId' }
  }
  if (!isSerialPortName(platform, job.port))
    return { ok: false, step: FirmwareStep.PORT, reason: 'port' }

  const q = (value: string) => quoteArg(platform, value)
  // A quoted folder must not end in a backslash on Windows (it would escape the
  // closing quote for git and pio), so the folder itself goes without it.
  const folder = isWindows(platform) ? job.tempPath.replace(/\\+$/, '') : job.tempPath
  const mainSource = isWindows(platform)
    ? `${job.tempPath}src\\main.cpp`
    : `${job.tempPath}src/main.cpp`
  const url = (token: string) =>
    `https://${repository.account}:${token}@${repository.host}/${source.repository}`

  const removal = new FolderRemovalTool(platform).commandLine(q(folder))
  const commands: PlannedCommand[] = [
    { step: FirmwareStep.CLEAN, line: removal },
    { step: FirmwareStep.CREATE, line: new FolderCreationTool(platform).commandLine(q(folder)) },
    {
      step: FirmwareStep.CLONE,
      line: new GitTool(platform).commandLine(
        `clone ${q(url(repository.token))} ${q(folder)}`,
        `clone ${q(url(TOKEN_MASK))} ${q(folder)}`,
      ),
    },
  ]
  for (const p of placeholders) {
    const value = p.value || p.default
    if (!p.default || !value) continue
    // Single quotes mean nothing to cmd, so the expression is double-quoted there.
    const expression = isWindows(platform)
      ? `"s/${p.default}/${value}/"`
      : `'s/${p.default}/${value}/'`
    const command = `sed -i.bu ${expression} ${q(mainSource)}`
    commands.push({ step: FirmwareStep.PLACEHOLDER, line: { command, shown: command } })
  }
  commands.push(
    { step: FirmwareStep.FOLDER, line: new FolderStepTool(platform).commandLine(q(folder)) },
    {
      step: FirmwareStep.UPLOAD,
      line: new PlatformIoTool(platform).commandLine(
        `run -d ${q(folder)} -t upload --upload-port ${q(job.port)} -e ${q(source.environment)}`,
      ),
    },
    { step: FirmwareStep.REMOVE, line: removal },
  )
  return { ok: true, commands, cleanup: removal }
}
