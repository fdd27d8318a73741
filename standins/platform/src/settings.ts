// The stand-in must expect the same identity client secret that the page was
// built with: both come from config/build-settings.env, overridable by the environment.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'

const FILE = fileURLToPath(new URL('../../../config/build-settings.env', import.meta.url))

export function readSetting(key: string, env: NodeJS.ProcessEnv = process.env): string {
  if (env[key] !== undefined) return env[key]
  let text = ''
  try {
    text = readFileSync(FILE, 'utf8')
  } catch {
    return ''
  }
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim()
    if (line.startsWith('#')) continue
    const eq = line.indexOf('=')
    if (eq > 0 && line.slice(0, eq).trim() === key) return line.slice(eq + 1)
  }
  return ''
}
