// Text editing at a field's caret, for the kiosk's on-screen keyboard: the keyboard
// never owns the field, so the screen that shows it applies each key here and the
// customer keeps typing where the caret stood.
import { nextTick } from 'vue'

/** The part of an input or text area the caret operations use. */
export interface CaretField {
  readonly selectionStart: number | null
  readonly selectionEnd: number | null
  focus(options?: FocusOptions): void
  setSelectionRange(start: number, end: number): void
}

/** A text and where its caret stands afterwards. */
export interface CaretEdit {
  value: string
  caret: number
}

/** Runs the caret placement once the caller's new value has reached the field. */
export type CaretScheduler = (place: () => void) => void

/**
 * The caller writes the returned value into its state right after the call, and
 * the framework then writes it into the field, which moves the caret to the end.
 * Waiting one microtask first lets that write be queued, so the placement runs
 * after it.
 */
export const afterNextUpdate: CaretScheduler = (place) => {
  void Promise.resolve().then(() => nextTick(place))
}

/** The selection of a field within `value`; none (or no field) means the end of the text. */
export function selectionOf(
  field: CaretField | null | undefined,
  value: string,
): { start: number; end: number } {
  const start = field?.selectionStart
  const end = field?.selectionEnd
  if (typeof start !== 'number' || typeof end !== 'number') {
    return { start: value.length, end: value.length }
  }
  const a = Math.max(0, Math.min(start, value.length))
  const b = Math.max(0, Math.min(end, value.length))
  return { start: Math.min(a, b), end: Math.max(a, b) }
}

/** Replaces the selection [start, end) by `text`; the caret ends after the inserted text. */
export function insertText(value: string, start: number, end: number, text: string): CaretEdit {
  return { value: value.slice(0, start) + text + value.slice(end), caret: start + text.length }
}

/** Deletes a non-empty selection, else the one character before the caret; nothing at 0. */
export function deleteBack(value: string, start: number, end: number): CaretEdit {
  if (end > start) return { value: value.slice(0, start) + value.slice(end), caret: start }
  if (start <= 0) return { value, caret: 0 }
  return { value: value.slice(0, start - 1) + value.slice(start), caret: start - 1 }
}

function placeCaret(
  field: CaretField | null | undefined,
  caret: number,
  schedule: CaretScheduler,
): void {
  if (!field) return
  schedule(() => {
    field.focus({ preventScroll: true })
    try {
      field.setSelectionRange(caret, caret)
    } catch {
      // Fields such as e-mail inputs have no caret to set; the focus is enough there.
    }
  })
}

/** Inserts `text` at the field's selection and returns the new value. */
export function insertAtCaret(
  field: CaretField | null | undefined,
  value: string,
  text: string,
  schedule: CaretScheduler = afterNextUpdate,
): string {
  const { start, end } = selectionOf(field, value)
  const edit = insertText(value, start, end, text)
  placeCaret(field, edit.caret, schedule)
  return edit.value
}

/** Deletes the selection or the character before the caret and returns the new value. */
export function deleteBeforeCaret(
  field: CaretField | null | undefined,
  value: string,
  schedule: CaretScheduler = afterNextUpdate,
): string {
  const { start, end } = selectionOf(field, value)
  const edit = deleteBack(value, start, end)
  placeCaret(field, edit.caret, schedule)
  return edit.value
}

/** Empties the field's text, with the caret at 0. */
export function clearAtCaret(
  field: CaretField | null | undefined,
  schedule: CaretScheduler = afterNextUpdate,
): string {
  placeCaret(field, 0, schedule)
  return ''
}
