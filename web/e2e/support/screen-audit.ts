// What a user must be able to read and press on a screen, checked in the page:
// no visible button, link or field whose centre something else covers, no
// visible text drawn without a colour or with less contrast to its ground than
// WCAG's AA level asks, and no text that looks like a message key or a library's English word.
import type { Page } from '@playwright/test'
import { expect } from './fixtures'
import { fitInPage, LEAST_USABLE_PX } from './screen-fit'

export interface AuditFinding {
  kind: 'covered' | 'no-fill' | 'low-contrast' | 'key' | 'english' | 'broken-word'
  /** What the user sees there: the element's text or label. */
  what: string
  /** For a covered element, what covers it. */
  by?: string
}

/** Texts of the libraries the screens use that must never reach a Hungarian screen. */
const LIBRARY_ENGLISH = [
  'Today',
  'Unauthorized',
  'Forbidden',
  'Not Found',
  'Bad Request',
  'No data',
]

function auditInPage(english: string[]): AuditFinding[] {
  const findings: AuditFinding[] = []
  const describe = (el: Element) => {
    const label =
      el.getAttribute('aria-label') ??
      el.getAttribute('data-testid') ??
      (el as HTMLElement).innerText?.trim().slice(0, 40) ??
      ''
    return `${el.tagName.toLowerCase()}${label ? ` "${label}"` : ''}`
  }
  const shown = (el: Element) =>
    el.checkVisibility({ opacityProperty: true, visibilityProperty: true }) &&
    !el.closest('[aria-hidden="true"], [inert]')

  // The part of an element the page lets show: its box cut by every ancestor that clips.
  const visibleBox = (el: Element) => {
    const box = el.getBoundingClientRect()
    let [left, top, right, bottom] = [box.left, box.top, box.right, box.bottom]
    for (let a = el.parentElement; a; a = a.parentElement) {
      const style = getComputedStyle(a)
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
        const clip = a.getBoundingClientRect()
        left = Math.max(left, clip.left)
        top = Math.max(top, clip.top)
        right = Math.min(right, clip.right)
        bottom = Math.min(bottom, clip.bottom)
      }
      if (style.position === 'fixed') break
    }
    left = Math.max(left, 0)
    top = Math.max(top, 0)
    right = Math.min(right, innerWidth)
    bottom = Math.min(bottom, innerHeight)
    return { left, top, right, bottom, width: right - left, height: bottom - top }
  }

  // Whether an element belongs to something fixed at the window's top or foot. A button that
  // floats low over the page (the dashboard's filter button) counts with the foot: the page
  // scrolls on under it and must end clear of it.
  const fixedAt = (el: Element): 'top' | 'foot' | null => {
    for (let a: Element | null = el; a; a = a.parentElement)
      if (getComputedStyle(a).position === 'fixed') {
        const box = a.getBoundingClientRect()
        if (box.top <= 1) return 'top'
        if (box.bottom >= innerHeight - 1 || box.top >= innerHeight / 2) return 'foot'
        return null
      }
    return null
  }

  // (a) What must be pressed is what a press at its centre reaches.
  const controls = Array.from(
    document.querySelectorAll(
      'button, a[href], input:not([type="hidden"]), select, textarea, [role="button"]',
    ),
  )
  for (const el of controls) {
    if (!shown(el)) continue
    const own = el.getBoundingClientRect()
    if (own.width < 4 || own.height < 4) continue
    const box = visibleBox(el)
    const cx = own.left + own.width / 2
    const cy = own.top + own.height / 2
    // Scrolled out of its box or the window: not covered, just not there now.
    if (cx < box.left || cx > box.right || cy < box.top || cy > box.bottom) continue
    const hit = document.elementFromPoint(cx, cy)
    if (!hit || el.contains(hit) || hit.contains(el)) continue
    const label = hit.closest('label')
    if (label && (label.control === el || label.contains(el))) continue
    // A modal dialog lies over the page on purpose; what it covers waits until it closes.
    const modal = hit.closest('[aria-modal="true"]')
    if (modal && !modal.contains(el)) continue
    // A toast is gone in a moment; what it covers meanwhile is no fault of the screen.
    if (hit.closest('[data-sonner-toaster], [data-testid="toast"]')) continue
    // Below the fold a bar fixed at the window's foot lies over what scrolling brings up;
    // scrolled to the end, nothing may be left under it.
    const canScrollOn = scrollY + innerHeight < document.documentElement.scrollHeight - 1
    if (canScrollOn && fixedAt(hit) === 'foot') continue
    // Scrolled down, what went up under the fixed header comes back by scrolling up.
    if (scrollY > 0 && fixedAt(hit) === 'top') continue
    findings.push({ kind: 'covered', what: describe(el), by: describe(hit) })
  }

  // (a') What must be read or seen is not lain over by something floating (a bar, a button,
  // a chip fixed to the window): a picture, or a text's line, at its centre.
  const floatingOver = (el: Element, x: number, y: number) => {
    const hit = document.elementFromPoint(x, y)
    if (!hit || el.contains(hit) || hit.contains(el)) return null
    const fixed = ((): Element | null => {
      for (let a: Element | null = hit; a; a = a.parentElement)
        if (getComputedStyle(a).position === 'fixed') return a
      return null
    })()
    if (!fixed || fixed.contains(el)) return null
    // A dialog, or a menu or list the user opened, lies over the page on purpose; a toast is
    // gone in a moment.
    if (
      hit.closest(
        '[aria-modal="true"], [role="dialog"], [role="menu"], [role="listbox"], [data-reka-popper-content-wrapper], [data-sonner-toaster], [data-testid="toast"]',
      )
    )
      return null
    const canScrollOn = scrollY + innerHeight < document.documentElement.scrollHeight - 1
    if (canScrollOn && fixedAt(hit) === 'foot') return null
    if (scrollY > 0 && fixedAt(hit) === 'top') return null
    return hit
  }
  // A picture is looked at in its middle; a text along each of its lines, at its start, its
  // middle and its end, as a badge in a corner lies over the end of a line, not its middle.
  const readables = new Map<Element, Array<[number, number]>>()
  const probe = (el: Element, points: Array<[number, number]>) =>
    readables.set(el, [...(readables.get(el) ?? []), ...points])
  for (const el of Array.from(document.querySelectorAll('img, canvas, svg[role="img"]'))) {
    const own = el.getBoundingClientRect()
    if (own.width >= 4 && own.height >= 4)
      probe(el, [[own.left + own.width / 2, own.top + own.height / 2]])
  }
  const textWalker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
  for (let node = textWalker.nextNode(); node; node = textWalker.nextNode()) {
    const el = node.parentElement
    if (!(node.textContent ?? '').trim() || !el) continue
    const range = document.createRange()
    range.selectNodeContents(node)
    // Along the upper and the lower part of the line: a badge may lie over its letters' foot.
    for (const line of Array.from(range.getClientRects())) {
      if (line.width < 4 || line.height < 4) continue
      const inset = Math.min(4, line.width / 4)
      for (const y of [line.top + line.height * 0.3, line.top + line.height * 0.7])
        probe(el, [
          [line.left + inset, y],
          [line.left + line.width / 2, y],
          [line.right - inset, y],
        ])
    }
  }
  for (const [el, points] of readables) {
    if (el.closest('script, style, noscript, title, option') || !shown(el)) continue
    // A control's own words are checked with the control above.
    if (el.closest('button, a[href], [role="button"]')) continue
    const box = visibleBox(el)
    for (const [x, y] of points) {
      if (x < box.left || x > box.right || y < box.top || y > box.bottom) continue
      const hit = floatingOver(el, x, y)
      if (!hit) continue
      findings.push({ kind: 'covered', what: describe(el), by: describe(hit) })
      break
    }
  }

  // (a'') A word is broken only between its letters' lines where the text may be hyphenated:
  // a name cut in two ("hozzárendel" / "ve") reads as two words.
  const wordWalker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
  for (let node = wordWalker.nextNode(); node; node = wordWalker.nextNode()) {
    const text = node.textContent ?? ''
    const el = node.parentElement
    if (!text.trim() || !el || !shown(el) || el.closest('script, style, noscript, svg')) continue
    const whole = document.createRange()
    whole.selectNodeContents(node)
    const lines = Array.from(whole.getClientRects()).filter((r) => r.width > 1 && r.height > 1)
    if (lines.length < 2) continue
    for (const match of text.matchAll(/[^\s\-–/]{4,}/g)) {
      const word = document.createRange()
      word.setStart(node, match.index)
      word.setEnd(node, match.index + match[0].length)
      const tops = Array.from(word.getClientRects())
        .filter((r) => r.width > 1 && r.height > 1)
        .map((r) => r.top)
      if (tops.length > 1 && Math.max(...tops) - Math.min(...tops) > 2) {
        findings.push({ kind: 'broken-word', what: `"${match[0]}" in ${describe(el)}` })
        break
      }
    }
  }

  // (b) and (c): every visible text.
  // Any CSS colour (the kit's are oklch) as RGBA, by painting it on a canvas.
  const paint = document.createElement('canvas').getContext('2d', { willReadFrequently: true })!
  const colours = new Map<string, [number, number, number, number] | null>()
  const parse = (colour: string): [number, number, number, number] | null => {
    if (colours.has(colour)) return colours.get(colour)!
    let out: [number, number, number, number] | null = null
    if (colour && colour !== 'none' && CSS.supports('color', colour)) {
      paint.clearRect(0, 0, 1, 1)
      paint.fillStyle = '#000'
      paint.fillStyle = colour
      paint.fillRect(0, 0, 1, 1)
      const [r, g, b, a] = paint.getImageData(0, 0, 1, 1).data
      out = [r!, g!, b!, a! / 255]
    }
    colours.set(colour, out)
    return out
  }
  const luminance = ([r, g, b]: number[]) => {
    const c = [r!, g!, b!].map((v) => {
      const s = v / 255
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4
    })
    return 0.2126 * c[0]! + 0.7152 * c[1]! + 0.0722 * c[2]!
  }
  // The ground under an element: the first opaque background of it or an ancestor;
  // unknown (null) where a picture or a gradient lies under the text.
  const groundOf = (el: Element): number[] | null => {
    for (let a: Element | null = el; a; a = a.parentElement) {
      const style = getComputedStyle(a)
      if (style.backgroundImage !== 'none') return null
      const bg = parse(style.backgroundColor)
      if (bg && bg[3] >= 0.95) return bg
      if (bg && bg[3] > 0.05) return null
      // Something laid over the page may sit on a ground that is not its ancestor's.
      if (style.position === 'absolute' || style.position === 'fixed') return null
    }
    return parse(getComputedStyle(document.body).backgroundColor)
  }
  // WCAG's contrast minimum: 4.5:1 for text, 3:1 for large text (24 px, or 18.66 px
  // bold), chart labels drawn in SVG included. A see-through colour counts as what it
  // makes on its ground; an inactive control is exempt.
  const contrastShortfall = (
    el: Element,
    style: CSSStyleDeclaration,
    colour: [number, number, number, number],
    ground: number[],
  ): string | null => {
    if (el.closest(':disabled, [aria-disabled="true"]')) return null
    const alpha = colour[3] * Number(el instanceof SVGElement ? style.fillOpacity || 1 : 1)
    const seen = colour.slice(0, 3).map((c, i) => c * alpha + ground[i]! * (1 - alpha))
    const [hi, lo] = [luminance(seen), luminance(ground)].sort((x, y) => y - x)
    const ratio = (hi! + 0.05) / (lo! + 0.05)
    const size = parseFloat(style.fontSize)
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700)
    const needed = large ? 3 : 4.5
    return ratio < needed ? `${ratio.toFixed(2)}:1, needs ${needed}:1` : null
  }
  const keyLike = (text: string) =>
    /^[a-z][A-Za-z0-9_]*(\.[A-Za-z0-9_-]+)+$/.test(text) &&
    (text.split('.').length > 2 || /[A-Z_]/.test(text) || /\.\d+$/.test(text))

  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
  const seen = new Set<Element>()
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = (node.textContent ?? '').trim()
    const el = node.parentElement
    if (!text || !el || seen.has(el)) continue
    if (el.closest('script, style, noscript, title, option')) continue
    seen.add(el)
    if (!shown(el)) continue
    const range = document.createRange()
    range.selectNodeContents(node)
    const rect = range.getBoundingClientRect()
    if (rect.width < 2 || rect.height < 2) continue
    if (rect.bottom <= 0 || rect.top >= innerHeight || rect.right <= 0 || rect.left >= innerWidth)
      continue
    const box = visibleBox(el)
    if (box.width < 2 || box.height < 2) continue
    const style = getComputedStyle(el)
    const what = text.slice(0, 60)
    if (keyLike(text)) findings.push({ kind: 'key', what })
    if (english.includes(text)) findings.push({ kind: 'english', what })
    const inSvg = el instanceof SVGElement
    const fill = inSvg ? style.fill : style.webkitTextFillColor || style.color
    const colour = parse(fill)
    if (!colour || colour[3] < 0.05) {
      // Gradient text paints through its background, on purpose.
      if (!inSvg && style.backgroundClip === 'text') continue
      findings.push({ kind: 'no-fill', what: `${what} (${fill})` })
      continue
    }
    const ground = groundOf(el)
    if (!ground) continue
    const short = contrastShortfall(el, style, colour, ground)
    if (short)
      findings.push({
        kind: 'low-contrast',
        what: `${what} (${fill} on rgb(${ground.slice(0, 3).join(', ')}): ${short})`,
      })
  }
  findings.push(...controlPartFindings())
  return findings

  // (d) What shows a control is there stands out 3:1 from what lies around it: a field's
  // or a tick box's edge (or its own fill), and the picture of a button that has no text.
  function controlPartFindings(): AuditFinding[] {
    const found: AuditFinding[] = []
    const ratioOf = (a: number[], b: number[]) => {
      const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x)
      return (hi! + 0.05) / (lo! + 0.05)
    }
    const opaque = (colour: string) => {
      const c = parse(colour)
      return c && c[3] >= 0.95 ? c : null
    }
    const fields =
      'input:not([type="hidden"], [type="range"], [type="file"], [type="color"]), textarea, select, [role="combobox"], [role="checkbox"], [role="switch"], [role="radio"]'
    const pressable = 'button, a[href], [role="button"]'
    for (const el of Array.from(document.querySelectorAll(`${fields}, ${pressable}`))) {
      if (!shown(el) || el.closest(':disabled, [aria-disabled="true"]')) continue
      const box = visibleBox(el)
      if (box.width < 4 || box.height < 4) continue
      const style = getComputedStyle(el)
      if (el.matches(fields)) {
        // A field drawn by something else (a hidden native box under its own picture) is
        // checked where it is drawn.
        if (Number(style.opacity) < 0.05) continue
        const outside = groundOf(el.parentElement ?? el)
        if (!outside) continue
        const edges = (['Top', 'Right', 'Bottom', 'Left'] as const)
          .filter(
            (side) => parseFloat(style.getPropertyValue(`border-${side.toLowerCase()}-width`)) > 0,
          )
          .map((side) => opaque(style.getPropertyValue(`border-${side.toLowerCase()}-color`)))
          .filter((c): c is [number, number, number, number] => c !== null)
        const fill = opaque(style.backgroundColor)
        const best = Math.max(
          0,
          ...[...edges, ...(fill ? [fill] : [])].map((c) => ratioOf(c, outside)),
        )
        if (best < 3)
          found.push({
            kind: 'low-contrast',
            what: `${describe(el)} edge (${best.toFixed(2)}:1 to its ground, needs 3:1)`,
          })
        continue
      }
      if ((el as HTMLElement).innerText?.trim()) continue
      const picture = el.querySelector('svg')
      if (!picture || !shown(picture)) continue
      const pictureStyle = getComputedStyle(picture)
      const stroke = pictureStyle.stroke
      const colour = opaque(
        stroke && stroke !== 'none' && !stroke.startsWith('url') ? stroke : pictureStyle.color,
      )
      const ground = groundOf(el)
      if (!colour || !ground) continue
      const ratio = ratioOf(colour, ground)
      if (ratio < 3)
        found.push({
          kind: 'low-contrast',
          what: `${describe(el)} picture (${ratio.toFixed(2)}:1 to its ground, needs 3:1)`,
        })
    }
    return found
  }
}

/** What the user cannot press or read on the page as it is now. */
export function auditScreen(page: Page): Promise<AuditFinding[]> {
  return page.evaluate(auditInPage, LIBRARY_ENGLISH)
}

/** A studio's settings screens the audit walks, each with the test id it shows when loaded. */
export const STUDIO_SETTINGS_SCREENS: readonly [string, string][] = [
  ['/settings', 'settings-hub'],
  ['/stock', 'page-header'],
  ['/duties', 'page-header'],
  ['/settings/logs', 'page-header'],
  ['/worktime-scheduler', 'page-header'],
  ['/worktime-scheduler/availability', 'page-header'],
  ['/settings/pass-types', 'page-header'],
]

/** The demo studio's beds in the phases the audit shows the bed dashboard with. */
export const BED_PHASES = [
  ['d-1', 'preparation'],
  ['d-2', 'browning'],
  ['d-3', 'cooling'],
] as const

/** The window sizes the program uses: after a logout, a common laptop, a full HD screen. */
export const SIZES = [
  { width: 1120, height: 800 },
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
] as const
export const MODES = ['light', 'dark'] as const
export type WindowSize = (typeof SIZES)[number]

/**
 * What the audit needs of the engine that shows the page, so one audit runs in
 * Chromium (Playwright) and in WebKitGTK (WebDriver) alike.
 */
export interface AuditDriver {
  /** Gives the page this viewport. */
  resize(size: WindowSize): Promise<void>
  /** Runs a self-contained function in the page and hands back its result. */
  run<A, R>(fn: (arg: A) => R | Promise<R>, arg: A): Promise<R>
}

export function playwrightDriver(page: Page): AuditDriver {
  return {
    resize: (size) => page.setViewportSize(size),
    run: (fn, arg) => page.evaluate(fn as never, arg) as never,
  }
}

/**
 * Whether no finite animation or transition runs (a spinner may go on). Asked after two
 * frames (or 200 ms, where frames wait): a transition that a change of class starts is
 * listed only once a frame has run, in WebKit later than in Chromium.
 */
async function animationsIdle() {
  await Promise.race([
    new Promise((next) => requestAnimationFrame(() => requestAnimationFrame(next))),
    new Promise((next) => setTimeout(next, 200)),
  ])
  return (
    document
      .getAnimations()
      .filter((a) => a.playState === 'running')
      // A moving shape holds no text (the kiosk's idle ring restarts its sweep every
      // second, so it never ends).
      .filter((a) => !((a.effect as KeyframeEffect | null)?.target instanceof SVGGeometryElement))
      .every((a) => a.effect?.getComputedTiming().iterations === Infinity)
  )
}

/**
 * Waits until no finite animation or transition runs, at most a few seconds: a
 * screen that keeps something moving is checked as it is.
 */
export async function settledOn(driver: AuditDriver) {
  const until = Date.now() + 3000
  while (Date.now() < until && !(await driver.run(animationsIdle, undefined)))
    await new Promise((resolve) => setTimeout(resolve, 100))
}

export function settled(page: Page) {
  return settledOn(playwrightDriver(page))
}

/**
 * Puts the page into a colour mode as the mode menu does: the class on the root element,
 * changed with transitions held back (as the app's colour mode switch does), so no colour is
 * checked half way between the two modes.
 */
function colourModeInPage(dark: boolean) {
  const hold = document.createElement('style')
  hold.textContent = '*, *::before, *::after { transition: none !important; }'
  document.head.appendChild(hold)
  document.documentElement.classList.toggle('dark', dark)
  document.documentElement.classList.toggle('light', !dark)
  void getComputedStyle(document.body).color
  hold.remove()
}

export async function showInMode(page: Page, mode: (typeof MODES)[number]) {
  await page.evaluate(colourModeInPage, mode === 'dark')
}

/**
 * Scrolls the window, and every box that scrolls by itself (a column, a dialog's body, a
 * table), to their top or to their end: what a box shows only at its end is checked there.
 */
function scrollInPage(end: boolean) {
  for (const el of Array.from(document.querySelectorAll('body *'))) {
    if (!(el instanceof HTMLElement) || el.scrollHeight <= el.clientHeight + 1) continue
    if (!/auto|scroll/.test(getComputedStyle(el).overflowY)) continue
    el.scrollTop = end ? el.scrollHeight : 0
  }
  scrollTo(0, end ? document.body.scrollHeight : 0)
}

/**
 * What a user cannot press or read on one screen, at every size and in both
 * modes, from its top and scrolled to its end, one line a finding. `ready` waits
 * until the screen shows what it is about.
 */
export async function screenFindings(
  driver: AuditDriver,
  ready: () => Promise<void> = async () => {},
): Promise<string[]> {
  const found: string[] = []
  for (const size of SIZES) {
    await driver.resize(size)
    await ready()
    for (const mode of MODES) {
      await driver.run(colourModeInPage, mode === 'dark')
      for (const at of ['top', 'end'] as const) {
        await driver.run(scrollInPage, at === 'end')
        await settledOn(driver)
        const where = `${size.width}×${size.height} ${mode} ${at}`
        for (const f of await driver.run(auditInPage, LIBRARY_ENGLISH))
          found.push(`${where}: ${f.kind} ${f.what}${f.by ? ` under ${f.by}` : ''}`)
        for (const f of await driver.run(fitInPage, LEAST_USABLE_PX))
          found.push(`${where}: ${f.kind} ${f.what}`)
      }
    }
  }
  await driver.run(colourModeInPage, false)
  await driver.run(scrollInPage, false)
  return [...new Set(found)]
}

/** Checks one screen as `screenFindings` does, in the Playwright page. */
export async function expectScreenReadable(
  page: Page,
  screen: string,
  ready: () => Promise<void> = async () => {},
) {
  const found = await screenFindings(playwrightDriver(page), ready)
  expect(found, `${screen}: what a user cannot press or read`).toEqual([])
}
