// The program's own web engine, WebKitGTK 4.1, driven through Debian's WebKitWebDriver:
// one driver process per worker, one fresh browser session (its own storage) per test.
// The tests' stand-in, build and static server are the Chromium runs' own.
import { spawn, type ChildProcess } from 'node:child_process'
import { createServer as createHttpServer, request, type Server } from 'node:http'
import { createServer, type AddressInfo } from 'node:net'
import { remote } from 'webdriverio'
import { BAKED_HOSTS, expect, test as base, type Standin } from './fixtures'
import type { AuditDriver, WindowSize } from './screen-audit'
import { steadyCentre, type PointerDriver } from './pointer-roads'

export const WEBKIT_DRIVER = process.env.ORV_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver'
/** The engine's own browser, which the driver starts in automation mode. */
export const WEBKIT_BROWSER =
  process.env.ORV_WEBKIT_BROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'

export type WebKit = WebdriverIO.Browser

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number }
      server.close(() => resolve(port))
    })
  })
}

async function startDriver(): Promise<{ port: number; stop: () => Promise<void> }> {
  const port = await freePort()
  const child: ChildProcess = spawn(WEBKIT_DRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: ['ignore', 'ignore', 'inherit'],
  })
  const stop = () =>
    new Promise<void>((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve()
      child.once('exit', () => resolve())
      child.kill('SIGTERM')
    })
  // Listening once its status answers; a driver that never does fails the worker, not a hang.
  const until = Date.now() + 30_000
  for (;;) {
    if (child.exitCode !== null) throw new Error(`${WEBKIT_DRIVER} exited with ${child.exitCode}`)
    const up = await fetch(`http://127.0.0.1:${port}/status`).then(
      (r) => r.ok,
      () => false,
    )
    if (up) return { port, stop }
    if (Date.now() > until) {
      await stop()
      throw new Error(`${WEBKIT_DRIVER} did not answer in 30 s`)
    }
    await new Promise((r) => setTimeout(r, 100))
  }
}

/**
 * The browser's proxy, as WebDriver cannot route a page's requests: what the page sends to the
 * built-in hosts goes to the worker's stand-in instead (as `useStandinHosts` does in Chromium),
 * everything else where it was sent. A tunnel (the analytics server's https) is refused.
 */
async function startHostProxy(
  standin: Standin,
): Promise<{ port: number; stop: () => Promise<void> }> {
  const server: Server = createHttpServer((req, res) => {
    const target = new URL(req.url ?? '/')
    const baked = BAKED_HOSTS.includes(target.origin)
    if (baked && req.method === 'OPTIONS') {
      res.writeHead(204, {
        'Access-Control-Allow-Origin': '*',
        'Access-Control-Allow-Methods': 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS',
        'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] ?? '*',
      })
      res.end()
      return
    }
    const to = baked ? new URL(`${target.pathname}${target.search}`, standin.api) : target
    const upstream = request(
      {
        host: to.hostname,
        port: to.port,
        path: `${to.pathname}${to.search}`,
        method: req.method,
        headers: { ...req.headers, host: to.host },
      },
      (answer) => {
        res.writeHead(answer.statusCode ?? 502, answer.headers)
        answer.pipe(res)
      },
    )
    // A page that moved on drops its request; that is no failure of the test.
    upstream.on('error', () => res.headersSent || res.writeHead(502).end())
    req.pipe(upstream)
  })
  server.on('connect', (_req, socket) => socket.end('HTTP/1.1 403 Forbidden\r\n\r\n'))
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  return {
    port: (server.address() as AddressInfo).port,
    stop: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections()
        server.close(() => resolve())
      }),
  }
}

/**
 * The page's media rules that do not style it as its viewport says: for each width or height
 * condition of the page's own style sheets, one breakpoint class under it, tried on an element
 * of its own, should apply exactly when `matchMedia` says its condition holds. WebKitGTK reports a new
 * `innerWidth` (and `matchMedia` answers for it) at once after a resize, but goes on styling the
 * page by the old size's media rules until a later rendering update, up to some 150 ms after: a
 * check in between measures the wide layout in the narrow window.
 */
function staleMediaRules(): string[] {
  const unescaped = (name: string) =>
    name
      .replace(/\\([0-9a-f]{1,6}) ?/gi, (_, hex: string) => String.fromCodePoint(parseInt(hex, 16)))
      .replace(/\\(.)/g, '$1')
  // What a bare element computes for the properties tried: a breakpoint class that sets another
  // value has applied when its element no longer computes this.
  const BARE: Record<string, string> = {
    display: 'block',
    'grid-template-columns': 'none',
    'flex-direction': 'row',
  }
  const probes = new Map<string, { className: string; property: string }>()
  const visit = (rules: CSSRuleList, condition: string | null) => {
    for (const rule of Array.from(rules)) {
      if (rule instanceof CSSMediaRule) {
        const viewport = /width|height/.test(rule.conditionText)
        visit(rule.cssRules, viewport ? rule.conditionText : condition)
        continue
      }
      if (rule instanceof CSSStyleRule && condition !== null && !probes.has(condition)) {
        // A breakpoint's own class (`xl:flex`), set nowhere else.
        const single = /^\.((?:\\[0-9a-f]{1,6} ?|\\.|[\w-])+)$/i.exec(rule.selectorText)
        const property = Object.keys(BARE).find((name) => {
          const value = rule.style.getPropertyValue(name)
          return value !== '' && value !== BARE[name] && !value.startsWith('inline')
        })
        const name = single?.[1]
        if (name?.includes('\\:') && property)
          probes.set(condition, { className: unescaped(name), property })
      }
      if ('cssRules' in rule) visit((rule as CSSGroupingRule).cssRules, condition)
    }
  }
  for (const sheet of Array.from(document.styleSheets)) {
    try {
      visit(sheet.cssRules, null)
    } catch {
      // A sheet of another origin cannot be read, and holds none of the app's rules.
    }
  }
  const holder = document.createElement('div')
  holder.style.display = 'block'
  document.body.appendChild(holder)
  try {
    return [...probes]
      .filter(([condition, { className, property }]) => {
        const probe = document.createElement('div')
        probe.className = className
        holder.appendChild(probe)
        const applied = getComputedStyle(probe).getPropertyValue(property) !== BARE[property]
        return applied !== matchMedia(condition).matches
      })
      .map(([condition, { className }]) => `${className} under ${condition}`)
  } finally {
    holder.remove()
  }
}

/**
 * Gives the page exactly this viewport, and waits until its styles follow it (see
 * `staleMediaRules`): the window is the viewport plus the browser's frame, measured anew on
 * each try, as the window manager takes a moment to apply a size.
 */
export async function resizeViewport(wk: WebKit, size: WindowSize) {
  const viewport = () =>
    wk.execute(() => [innerWidth, innerHeight] as [number, number]) as Promise<[number, number]>
  await expect(async () => {
    const [w, h] = await viewport()
    if (w !== size.width || h !== size.height) {
      const outer = await wk.getWindowSize()
      await wk.setWindowSize(outer.width - w + size.width, outer.height - h + size.height)
      await expect.poll(viewport, { timeout: 2000 }).toEqual([size.width, size.height])
    }
  }).toPass({ timeout: 15_000 })
  await expect
    .poll(() => wk.execute(staleMediaRules), { timeout: 5000, intervals: [25, 50, 100] })
    .toEqual([])
}

export function webkitDriver(wk: WebKit): AuditDriver {
  return {
    resize: (size) => resizeViewport(wk, size),
    run: (fn, arg) => wk.execute(fn as never, arg) as never,
  }
}

/**
 * The mouse, one WebDriver pointer move per point (the driver adds none between them). Each
 * action is an input source of its own that starts at the window's corner: a press is given
 * where the last move left the mouse.
 */
export function webkitPointer(wk: WebKit): PointerDriver {
  const mouse = () => wk.action('pointer', { parameters: { pointerType: 'mouse' } })
  let at = { x: 0, y: 0 }
  return {
    centreOf: async (testId) => {
      await wk.$(`[data-testid="${testId}"]`).waitForDisplayed()
      return wk.execute(steadyCentre, `[data-testid="${testId}"]`)
    },
    moveThrough: async (points) => {
      let moves = mouse()
      for (const { x, y } of points) {
        at = { x: Math.round(x), y: Math.round(y) }
        moves = moves.move({ ...at, duration: 0 })
      }
      await moves.perform()
    },
    press: () =>
      mouse()
        .move({ ...at, duration: 0 })
        .down()
        .up()
        .perform(),
  }
}

/** The element of this test id (the first of several), as the Chromium tests name them. */
export const byTestId = (wk: WebKit | WebdriverIO.Element, id: string) =>
  wk.$(`[data-testid="${id}"]`)

/**
 * Fills the page's storage before the app starts, as the Chromium tests' init scripts do: a
 * file of the site that is no page of the app gives the origin, its storage is written, and
 * only then the app's route is opened.
 */
export async function openWithStorage(wk: WebKit, path: string, storage: Record<string, string>) {
  await wk.url(new URL('/logo.svg', process.env.ORV_E2E_APP_URL).href)
  await wk.execute((items: Record<string, string>) => {
    localStorage.clear()
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value)
  }, storage)
  await wk.url(new URL(path, process.env.ORV_E2E_APP_URL).href)
}

export const test = base.extend<
  { wk: WebKit },
  { webkitDriverPort: number; hostProxyPort: number }
>({
  hostProxyPort: [
    async ({ workerStandin }, use) => {
      const proxy = await startHostProxy(workerStandin)
      await use(proxy.port)
      await proxy.stop()
    },
    { scope: 'worker' },
  ],
  webkitDriverPort: [
    async ({}, use) => {
      const driver = await startDriver()
      await use(driver.port)
      await driver.stop()
    },
    { scope: 'worker' },
  ],
  wk: async ({ webkitDriverPort, hostProxyPort }, use) => {
    const wk = await remote({
      hostname: '127.0.0.1',
      port: webkitDriverPort,
      logLevel: 'error',
      capabilities: {
        browserName: 'MiniBrowser',
        // WebKitGTK 4.1's driver speaks classic WebDriver only.
        'wdio:enforceWebDriverClassic': true,
        proxy: { proxyType: 'manual', httpProxy: `127.0.0.1:${hostProxyPort}` },
        'webkitgtk:browserOptions': { binary: WEBKIT_BROWSER, args: ['--automation'] },
      } as WebdriverIO.Capabilities,
    })
    await resizeViewport(wk, { width: 1366, height: 768 })
    await use(wk)
    await wk.deleteSession().catch(() => undefined)
  },
})

export { expect }
