// Starts the stand-in platform as its own process on free loopback ports, the
// same command the demo run uses, and reads the ports from its ready line.
import { spawn, type ChildProcess } from 'node:child_process'
import { createInterface } from 'node:readline'
import { fileURLToPath } from 'node:url'

export interface StandinPorts {
  api: number
  lds: number
  stats: number
}

const WEB = fileURLToPath(new URL('../..', import.meta.url))

/**
 * `ports` starts it on those ports (a restart where the pages already point), else on free
 * ones; `stateDir` is the folder that keeps its logins across restarts, as the demo's does.
 */
export async function startStandin(
  options: { ports?: StandinPorts; stateDir?: string } = {},
): Promise<{ ports: StandinPorts; stop: () => Promise<void> }> {
  const port = (name: keyof StandinPorts) => String(options.ports?.[name] ?? 0)
  const child: ChildProcess = spawn(
    `${WEB}node_modules/.bin/tsx`,
    // The specs name the seed's own days, so its history keeps them.
    [
      '../standins/platform/src/main.ts',
      '--api-port',
      port('api'),
      '--lds-port',
      port('lds'),
      '--stats-port',
      port('stats'),
      '--dates-as-written',
      ...(options.stateDir ? ['--state-dir', options.stateDir] : []),
    ],
    { cwd: WEB, stdio: ['ignore', 'pipe', 'inherit'] },
  )
  const stop = () =>
    new Promise<void>((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve()
      // One that does not take the polite request (it hangs) is ended outright.
      const force = setTimeout(() => child.kill('SIGKILL'), 5000)
      child.once('exit', () => {
        clearTimeout(force)
        resolve()
      })
      child.kill('SIGTERM')
    })
  let timer: NodeJS.Timeout | undefined
  try {
    const ports = await new Promise<StandinPorts>((resolve, reject) => {
      // Starting it compiles its TypeScript; on a busy two-core machine that alone can take long.
      timer = setTimeout(() => reject(new Error('stand-in platform did not start in 60 s')), 60000)
      child.once('exit', (code) => reject(new Error(`stand-in platform exited with ${code}`)))
      const lines = createInterface({ input: child.stdout! })
      lines.once('line', (line) => {
        try {
          resolve(JSON.parse(line) as StandinPorts)
        } catch {
          reject(new Error(`unexpected stand-in output: ${line}`))
        }
      })
    })
    return { ports, stop }
  } catch (error) {
    // A stand-in that missed its start is not left running behind the failed test.
    await stop()
    throw error
  } finally {
    clearTimeout(timer)
  }
}
