// Watches what a window shows from one frame to the next while a station comes up, in either
// engine: a frame that shows neither the start-up's progress nor the station's screen is an
// empty page the user saw.

declare global {
  interface Window {
    /** What each frame drawn since the watch began showed, in order. */
    __frames: string[]
  }
}

/** The start-up's progress: the page's own spinners and the start-up card. */
export const STARTUP_PROGRESS =
  '[data-testid="page-loading"], [data-testid="app-loading"], [data-testid="startup-card"]'

/**
 * Runs in the page (an init script, or injected into a running page): notes, for every frame
 * the page draws, what stands in the middle of the visible part of `screen` or `progress` on
 * top of the window, as "screen", "progress", or "neither (...)" with what the window holds.
 * Self-contained, as it is sent to the page as text.
 */
export function watchFrames({ progress, screen }: { progress: string; screen: string }) {
  const frames: string[] = []
  window.__frames = frames
  const onTop = (el: Element) => {
    const r = el.getBoundingClientRect()
    const [left, right] = [Math.max(r.left, 0), Math.min(r.right, innerWidth)]
    const [top, bottom] = [Math.max(r.top, 0), Math.min(r.bottom, innerHeight)]
    if (right - left < 1 || bottom - top < 1) return false
    const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2)
    return hit !== null && (hit === el || el.contains(hit))
  }
  const shown = (selector: string) => Array.from(document.querySelectorAll(selector)).some(onTop)
  const frame = () => {
    // Before the document has a body the window still shows the page before it.
    if (document.body) {
      if (shown(screen)) frames.push('screen')
      else if (shown(progress)) frames.push('progress')
      else {
        const station = document.querySelector('[data-station]')?.getAttribute('data-station')
        const text = document.body.innerText.replace(/\s+/g, ' ').trim().slice(0, 80)
        frames.push(`neither (station ${station ?? 'none'}: "${text}")`)
      }
    }
    requestAnimationFrame(frame)
  }
  requestAnimationFrame(frame)
}

/** The frames as the user saw them change: each run of equal frames once. */
export function changesOf(frames: string[]): string[] {
  return frames.filter((frame, i) => frame !== frames[i - 1])
}
