// Runs the stand-in platform: `tsx standins/platform/src/main.ts [options]`.
//   --api-port N     REST API and identity server (default 24010)
//   --lds-port N     local data service (default 24015)
//   --stats-port N   replication statistics (default 24016)
//   --seed FILE      seed data (default: the demo seed beside this folder)
//   --no-auth        answer back-end requests without a bearer token
//   --dates-as-written  keep the seed's history on its own days (else it ends
//                    in the week before today)
//   --auto-terminal S the simulated card terminal answers a card payment by itself
//                    S seconds after it reached the terminal (the demo run); without
//                    it only POST /__control/terminal answers
//   --state-dir DIR  keeps the logins it issued in DIR, so a restart keeps them until
//                    they expire (the demo run); without it they end with the process
// ORV_GATEWAY_BINARY names the cash-register gateway program that the fiscal
// endpoints relay to; the stand-in starts it on first use and stops it with itself.
// ORV_GATEWAY_URL instead names a gateway that another program runs (the demo: the
// one orvanta supervises); its bearer token is ORV_GATEWAY_TOKEN, or the
// GATEWAY_AUTH_TOKEN of the `.env` file that ORV_GATEWAY_TOKEN_FILE names, read
// at each request because that program may write it after the stand-in started.
// Port 0 picks a free port. Once listening it prints one JSON line with the
// ports, so a test harness can read them; it stops on SIGINT or SIGTERM.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { startPlatform, type PortName } from './server.ts'
import { readSetting } from './settings.ts'
import { dayOf, rebaseHistory } from './seed-history.ts'
import { tokenOfEnvFile } from './fiscal-gateway.ts'

const args = process.argv.slice(2)
function option(name: string): string | undefined {
  const i = args.indexOf(name)
  return i >= 0 ? args[i + 1] : undefined
}
function port(name: string, fallback: number): number {
  const text = option(name)
  if (text === undefined) return fallback
  const n = Number(text)
  if (!Number.isInteger(n) || n < 0 || n > 65535) {
    process.stderr.write(`invalid ${name}: ${text}\n`)
    process.exit(2)
  }
  return n
}

const seedFile = option('--seed') ?? fileURLToPath(new URL('../seed/demo.json', import.meta.url))
const written = JSON.parse(readFileSync(seedFile, 'utf8')) as Record<string, unknown>
// The demo's history ends before the day it starts; tests that name the seed's own days keep them.
const seed = args.includes('--dates-as-written')
  ? written
  : rebaseHistory(written, dayOf(Date.now() / 1000))
const ports: Record<PortName, number> = {
  api: port('--api-port', 24010),
  lds: port('--lds-port', 24015),
  stats: port('--stats-port', 24016),
}

const autoTerminal = option('--auto-terminal')
const autoTerminalSeconds = autoTerminal === undefined ? undefined : Number(autoTerminal)
if (
  autoTerminalSeconds !== undefined &&
  (!Number.isFinite(autoTerminalSeconds) || autoTerminalSeconds < 0)
) {
  process.stderr.write(`invalid --auto-terminal: ${autoTerminal}\n`)
  process.exit(2)
}

const gatewayUrl = process.env.ORV_GATEWAY_URL || undefined
const tokenFile = process.env.ORV_GATEWAY_TOKEN_FILE || ''
const fixedToken = process.env.ORV_GATEWAY_TOKEN || ''
const platform = await startPlatform({
  ports,
  seed,
  clientSecret: readSetting('ORV_IDENTITY_CLIENT_SECRET'),
  requireAuth: !args.includes('--no-auth'),
  gatewayBinary: process.env.ORV_GATEWAY_BINARY || undefined,
  autoTerminalSeconds,
  stateDir: option('--state-dir'),
  gateway: gatewayUrl
    ? {
        url: gatewayUrl.replace(/\/+$/, ''),
        token: () => fixedToken || (tokenFile ? tokenOfEnvFile(tokenFile) : ''),
      }
    : undefined,
})
process.stdout.write(`${JSON.stringify({ ready: true, ...platform.ports })}\n`)

let stopping = false
const stop = () => {
  if (stopping) return
  stopping = true
  platform.stop().then(() => process.exit(0))
}
process.on('SIGINT', stop)
process.on('SIGTERM', stop)
