// The text fields of a kiosk dialog typed with the on-screen keyboard: which
// field it serves, where it stands, and its keys applied at that field's caret.
import { ref, type Ref } from 'vue'
import { clearAtCaret, deleteBeforeCaret, insertAtCaret } from '@/core/kiosk-keyboard/caret'
import type { KeyboardAnchor } from '@/core/kiosk-keyboard/on-screen-keyboard'

type FieldElement = HTMLInputElement | HTMLTextAreaElement

export function useKeyboardFields<F extends string>(
  values: Record<F, Ref<string>>,
  digitsOnly: readonly NoInfer<F>[] = [],
) {
  const focused = ref<F | ''>('') as Ref<F | ''>
  const element = ref<FieldElement | null>(null)
  const anchor = ref<KeyboardAnchor | null>(null)

  function focus(field: F, event: FocusEvent) {
    focused.value = field
    element.value = event.target as FieldElement
  }
  /** A tap on a field's block puts the keyboard beside that block. */
  function place(event: Event) {
    const r = (event.currentTarget as HTMLElement).getBoundingClientRect()
    anchor.value = { left: r.left, top: r.top, bottom: r.bottom, width: r.width }
  }
  function input(text: string) {
    const field = focused.value
    if (field === '') return
    if (digitsOnly.includes(field) && !/^\d$/.test(text)) return
    values[field].value = insertAtCaret(element.value, values[field].value, text)
  }
  function backspace() {
    const field = focused.value
    if (field !== '') values[field].value = deleteBeforeCaret(element.value, values[field].value)
  }
  function clear() {
    const field = focused.value
    if (field !== '') values[field].value = clearAtCaret(element.value)
  }
  /** Hides the keyboard. */
  function release() {
    focused.value = ''
  }
  function reset() {
    focused.value = ''
    element.value = null
  }
  return { focused, anchor, focus, place, input, backspace, clear, release, reset }
}
