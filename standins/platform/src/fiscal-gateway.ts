// The cash-register gateway behind the stand-in, as the platform's back end has
// one. Either a gateway of its own (tests): started on first use with its
// simulated registers (GATEWAY_MOCK=1), on a free port, with a throw-away token
// and a data folder of its own that is removed when it stops; a reset stops it,
// so the next test meets a fresh one; a test may stop it on purpose to see how
// an outage looks, or kill it mid-print and bring it back on the same data.
// Or the gateway another program runs (the demo: the one orvanta supervises),
// reached at its address with the token that program gave it.
import { spawn, type ChildProcess } from 'node:child_process'
import { randomBytes } from 'node:crypto'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

export interface GatewayAnswer {
  status: number
  body: unknown
}

/** The gateway could not be reached at all (not started, stopped, or not answering). */
export class GatewayUnreachable extends Error {}

const START_LIMIT_MS = 20_000
const REQUEST_LIMIT_MS = 10_000
const STOP_LIMIT_MS = 5_000
const OUTPUT_KEPT = 40

interface Running {
  child: ChildProcess
  url: string
  port: number
  token: string
  dataDir: string
  output: string[]
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const address = server.address()
      const port = typeof address === 'object' && address ? address.port : 0
      server.close(() => resolve(port))
    })
  })
}

/** The stand-in's environment without any GATEWAY_ setting, so nothing of the caller's leaks in. */
function cleanEnvironment(): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {}
  for (const [key, value] of Object.entries(process.env))
    if (!key.startsWith('GATEWAY_')) env[key] = value
  return env
}

/** What the fiscal endpoints and the fiscal documents need of a gateway. */
export interface GatewayLink {
  readonly configured: boolean
  /** Where the gateway listens and its token, starting it when it is not running. */
  start(options?: StartOptions): Promise<{ url: string; token: string }>
  /** Takes the gateway away until the next reset or start. */
  hold(): Promise<void>
  /** Kills the gateway at once, as a crash would; the next start resumes its data. */
  kill(): Promise<void>
  /** Stops the gateway as its supervisor does and starts it again on the same data. */
  restart(): Promise<void>
  reset(): void
  stop(): Promise<void>
  request(method: string, path: string, body?: unknown): Promise<GatewayAnswer>
}

export interface StartOptions {
  /** Extra registers beside the simulated ones (the gateway's device configuration). */
  devices?: unknown[]
}

async function send(url: string, token: string, method: string, path: string, body?: unknown) {
  let res: Response
  try {
    res = await fetch(`${url}${path}`, {
      method,
      headers: {
        Authorization: `Bearer ${token}`,
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(REQUEST_LIMIT_MS),
    })
  } catch (error) {
    throw new GatewayUnreachable(error instanceof Error ? error.message : String(error))
  }
  const text = await res.text()
  let parsed: unknown = text
  try {
    parsed = text === '' ? undefined : (JSON.parse(text) as unknown)
  } catch {
    // a plain-text answer (the gateway's 500) stays text
  }
  return { status: res.status, body: parsed }
}

/** The `GATEWAY_AUTH_TOKEN` of a gateway's `.env` file; '' while the file is not there. */
export function tokenOfEnvFile(file: string): string {
  let text = ''
  try {
    text = readFileSync(file, 'utf8')
  } catch {
    return ''
  }
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim()
    const eq = line.indexOf('=')
    if (eq > 0 && line.slice(0, eq).trim() === 'GATEWAY_AUTH_TOKEN')
      return line
        .slice(eq + 1)
        .trim()
        .replace(/^["']|["']$/g, '')
  }
  return ''
}

/**
 * A gateway that another program runs. The token is read at each request, as
 * the supervising program may write its file only after the stand-in started.
 */
export class RemoteGateway implements GatewayLink {
  private held = false
  readonly configured = true

  constructor(
    private readonly url: string,
    private readonly token: () => string,
  ) {}

  async start(): Promise<{ url: string; token: string }> {
    this.held = false
    return { url: this.url, token: this.token() }
  }

  async hold(): Promise<void> {
    this.held = true
  }

  async kill(): Promise<void> {
    this.held = true
  }

  async restart(): Promise<void> {
    throw new GatewayUnreachable('the gateway belongs to the program that supervises it')
  }

  reset(): void {
    this.held = false
  }

  async stop(): Promise<void> {}

  request(method: string, path: string, body?: unknown): Promise<GatewayAnswer> {
    if (this.held) return Promise.reject(new GatewayUnreachable('the gateway is stopped'))
    const token = this.token()
    if (token === '') return Promise.reject(new GatewayUnreachable('the gateway has no token yet'))
    return send(this.url, token, method, path, body)
  }
}

export class FiscalGateway implements GatewayLink {
  private running: Running | undefined
  /** What a killed gateway left: started again on the same port, token and data. */
  private killed: { port: number; token: string; dataDir: string } | undefined
  private options: StartOptions = {}
  private starting: Promise<Running> | undefined
  private stopping: Promise<void> = Promise.resolve()
  /** Stopped on purpose: stays down until the next reset or an explicit start. */
  private held = false
  /** Counts resets, so a start that a reset overtook is not taken for the fresh gateway. */
  private generation = 0

  constructor(private readonly binary: string | undefined) {}

  get configured(): boolean {
    return this.binary !== undefined && this.binary !== ''
  }

  /** Where the gateway listens and its token, starting it when it is not running. */
  async start(options?: StartOptions): Promise<{ url: string; token: string }> {
    this.held = false
    if (options) this.options = options
    const { url, token } = await this.ensure()
    return { url, token }
  }

  /** Stops the gateway and keeps it down until a reset or a start. */
  async hold(): Promise<void> {
    this.held = true
    await this.shutDown()
  }

  async kill(): Promise<void> {
    const running = this.running
    this.running = undefined
    this.held = true
    if (!running) return
    this.killed = { port: running.port, token: running.token, dataDir: running.dataDir }
    const { child } = running
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()))
      child.kill('SIGKILL')
      await exited
    }
  }

  async restart(): Promise<void> {
    const running = await this.ensure()
    this.running = undefined
    // Down while it restarts, as a stopped one: a request meanwhile must not start a fresh one.
    this.held = true
    this.killed = { port: running.port, token: running.token, dataDir: running.dataDir }
    const { child } = running
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()))
      child.kill('SIGTERM')
      const timer = setTimeout(() => child.kill('SIGKILL'), STOP_LIMIT_MS)
      await exited
      clearTimeout(timer)
    }
    this.held = false
    await this.ensure()
  }

  /** Back to the state before first use; the next request starts a fresh gateway. */
  reset(): void {
    this.held = false
    this.options = {}
    if (this.killed) rmSync(this.killed.dataDir, { recursive: true, force: true })
    this.killed = undefined
    this.generation += 1
    this.starting = undefined
    void this.shutDown()
  }

  async stop(): Promise<void> {
    this.held = true
    await this.shutDown()
    if (this.killed) rmSync(this.killed.dataDir, { recursive: true, force: true })
    this.killed = undefined
  }

  async request(method: string, path: string, body?: unknown): Promise<GatewayAnswer> {
    if (this.held) throw new GatewayUnreachable('the gateway is stopped')
    const { url, token } = await this.ensure()
    return send(url, token, method, path, body)
  }

  private ensure(): Promise<Running> {
    if (this.running && this.running.child.exitCode === null && !this.running.child.killed)
      return Promise.resolve(this.running)
    if (this.starting) return this.starting
    const generation = this.generation
    const starting: Promise<Running> = this.stopping
      .then(() => this.launch())
      .then(
        (running) => {
          if (this.starting === starting) this.starting = undefined
          if (this.held || generation !== this.generation) {
            // Stopped or reset while it was starting: that wins.
            this.stopping = this.stopping.then(() => this.terminate(running))
            throw new GatewayUnreachable('the gateway is stopped')
          }
          this.running = running
          return running
        },
        (error: unknown) => {
          if (this.starting === starting) this.starting = undefined
          throw error
        },
      )
    this.starting = starting
    return starting
  }

  private async launch(): Promise<Running> {
    if (!this.configured) throw new GatewayUnreachable('no gateway program is configured')
    const killed = this.killed
    if (killed) {
      this.killed = undefined
      return this.launchOnce(killed.port, killed)
    }
    // The port is free when asked for but could be taken before the gateway binds it.
    let lastError: unknown
    for (let attempt = 0; attempt < 3; attempt += 1) {
      try {
        return await this.launchOnce(await freePort())
      } catch (error) {
        lastError = error
      }
    }
    throw lastError
  }

  private async launchOnce(
    port: number,
    resumed?: { token: string; dataDir: string },
  ): Promise<Running> {
    const dataDir = resumed?.dataDir ?? mkdtempSync(join(tmpdir(), 'orv-standin-gateway-'))
    const token = resumed?.token ?? randomBytes(24).toString('hex')
    const devices = this.options.devices ?? []
    const child = spawn(this.binary!, ['serve'], {
      // Its own folder as the working folder, so no stray .env is read.
      cwd: dataDir,
      env: {
        ...cleanEnvironment(),
        GATEWAY_MOCK: '1',
        GATEWAY_PORT: String(port),
        GATEWAY_AUTH_TOKEN: token,
        GATEWAY_DATA_DIR: dataDir,
        ...(devices.length > 0 ? { GATEWAY_DEVICE_CONFIG_JSON: JSON.stringify({ devices }) } : {}),
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    })
    const running: Running = {
      child,
      // It listens on every interface; the stand-in reaches it on loopback.
      url: `http://127.0.0.1:${port}`,
      port,
      token,
      dataDir,
      output: [],
    }
    const keep = (chunk: Buffer) => {
      running.output.push(...chunk.toString('utf8').split(/\r?\n/).filter(Boolean))
      running.output.splice(0, Math.max(0, running.output.length - OUTPUT_KEPT))
    }
    child.stdout!.on('data', keep)
    child.stderr!.on('data', keep)
    const exited = new Promise<never>((_resolve, reject) => {
      child.once('error', (error) => reject(error))
      child.once('exit', (code, signal) =>
        reject(new Error(`the gateway exited (${signal ?? code}) before it answered`)),
      )
    })
    exited.catch(() => undefined)
    try {
      await Promise.race([this.answered(running), exited])
      return running
    } catch (error) {
      await this.terminate(running)
      const detail = error instanceof Error ? error.message : String(error)
      throw new GatewayUnreachable(`${detail}\n${running.output.join('\n')}`)
    }
  }

  /** Resolves once the health route answers, polling a starting program. */
  private async answered(running: Running): Promise<void> {
    const deadline = Date.now() + START_LIMIT_MS
    while (running.child.exitCode === null) {
      try {
        const res = await fetch(`${running.url}/v1/health`, { signal: AbortSignal.timeout(1000) })
        if (res.ok) return
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline)
        throw new Error(`the gateway did not answer in ${START_LIMIT_MS} ms`)
      await new Promise((resolve) => setTimeout(resolve, 50))
    }
  }

  private shutDown(): Promise<void> {
    const running = this.running
    this.running = undefined
    if (running) this.stopping = this.stopping.then(() => this.terminate(running))
    return this.stopping
  }

  private async terminate(running: Running): Promise<void> {
    const { child } = running
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()))
      child.kill('SIGTERM')
      const timer = setTimeout(() => child.kill('SIGKILL'), STOP_LIMIT_MS)
      await exited
      clearTimeout(timer)
    }
    rmSync(running.dataDir, { recursive: true, force: true })
  }
}
