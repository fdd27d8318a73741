// The kiosk's code reader types like a keyboard: while a dialog listens, every
// key press on the page is seen first; a scan ends with Enter or after 500 ms
// without a character.
import { onBeforeUnmount } from 'vue'

export const SCAN_END_MS = 500

export interface CodeReaderOptions {
  /** The finished scan, as typed. */
  onScan(typed: string): void
  /** Characters typed while this is true are dropped. */
  busy(): boolean
  /** A character arrived (the dialog clears its error). */
  onCharacter?(): void
}

export function useCodeReader(options: CodeReaderOptions) {
  let buffer = ''
  let timer: ReturnType<typeof setTimeout> | undefined
  let listening = false

  function stopTimer() {
    clearTimeout(timer)
    timer = undefined
  }
  function end() {
    stopTimer()
    const typed = buffer
    buffer = ''
    options.onScan(typed)
  }
  function onKey(event: KeyboardEvent) {
    if (options.busy()) return
    if (event.key === 'Enter') {
      event.preventDefault()
      end()
      return
    }
    if (event.key.length !== 1 || event.ctrlKey || event.metaKey || event.altKey) return
    buffer += event.key
    options.onCharacter?.()
    stopTimer()
    timer = setTimeout(end, SCAN_END_MS)
  }
  /** Starts or stops listening; either way the buffer starts empty. */
  function listen(on: boolean) {
    buffer = ''
    stopTimer()
    if (on === listening) return
    listening = on
    if (on) window.addEventListener('keydown', onKey, true)
    else window.removeEventListener('keydown', onKey, true)
  }
  onBeforeUnmount(() => listen(false))
  return { listen }
}
