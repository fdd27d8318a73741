import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h, ref } from 'vue'
import {
  clearAtCaret,
  deleteBack,
  deleteBeforeCaret,
  insertAtCaret,
  insertText,
  selectionOf,
} from './caret'

afterEach(() => {
  document.body.innerHTML = ''
})

describe('caret edits', () => {
  it.each([
    // value, start, end, text, result, caret
    ['', 0, 0, 'a', 'a', 1],
    ['abc', 3, 3, 'd', 'abcd', 4],
    ['abc', 0, 0, 'x', 'xabc', 1],
    ['abc', 1, 1, ' ', 'a bc', 2],
    ['abcdef', 1, 4, 'X', 'aXef', 2],
    ['abc', 0, 3, '', '', 0],
  ])('insert into %j at [%i, %i) %j -> %j, caret %i', (value, start, end, text, out, caret) => {
    expect(insertText(value, start, end, text)).toEqual({ value: out, caret })
  })

  it.each([
    ['abc', 3, 3, 'ab', 2],
    ['abc', 1, 1, 'bc', 0],
    ['abc', 0, 0, 'abc', 0],
    ['', 0, 0, '', 0],
    ['abcdef', 1, 4, 'aef', 1],
    ['abcdef', 0, 6, '', 0],
  ])('delete back in %j at [%i, %i) -> %j, caret %i', (value, start, end, out, caret) => {
    expect(deleteBack(value, start, end)).toEqual({ value: out, caret })
  })

  it.each([
    ['no field', null, { start: 3, end: 3 }],
    ['no selection', { selectionStart: null, selectionEnd: null }, { start: 3, end: 3 }],
    ['a selection past the text', { selectionStart: 9, selectionEnd: 9 }, { start: 3, end: 3 }],
    ['a backwards selection', { selectionStart: 2, selectionEnd: 1 }, { start: 1, end: 2 }],
  ])('reads %s', (_, field, expected) => {
    const f = field && { ...field, focus() {}, setSelectionRange() {} }
    expect(selectionOf(f, 'abc')).toEqual(expected)
  })
})

describe('caret operations on a bound field', () => {
  // A field bound to state the way the screens bind theirs, so the caret must
  // survive the framework writing the new value into the field.
  function mountField(initial: string) {
    const text = ref(initial)
    const Field = defineComponent(
      () => () =>
        h('div', [
          h('input', {
            value: text.value,
            onInput: (e: Event) => (text.value = (e.target as HTMLInputElement).value),
          }),
          h('button', { id: 'elsewhere' }, 'x'),
        ]),
    )
    const w = mount(Field, { attachTo: document.body })
    const input = w.find('input').element
    return { text, input, w }
  }

  it('inserts at the caret, then gives the focus back with the caret after the text', async () => {
    const { text, input, w } = mountField('abcd')
    input.setSelectionRange(2, 2)
    ;(w.find('#elsewhere').element as HTMLButtonElement).focus()
    text.value = insertAtCaret(input, text.value, 'XY')
    await flushPromises()
    expect(input.value).toBe('abXYcd')
    expect(document.activeElement).toBe(input)
    expect([input.selectionStart, input.selectionEnd]).toEqual([4, 4])
  })

  it('replaces a selection', async () => {
    const { text, input } = mountField('abcd')
    input.setSelectionRange(1, 3)
    text.value = insertAtCaret(input, text.value, 'Z')
    await flushPromises()
    expect(input.value).toBe('aZd')
    expect(input.selectionStart).toBe(2)
  })

  it('deletes before the caret and leaves the text alone at position 0', async () => {
    const { text, input } = mountField('abcd')
    input.setSelectionRange(3, 3)
    text.value = deleteBeforeCaret(input, text.value)
    await flushPromises()
    expect([input.value, input.selectionStart]).toEqual(['abd', 2])
    input.setSelectionRange(0, 0)
    text.value = deleteBeforeCaret(input, text.value)
    await flushPromises()
    expect([input.value, input.selectionStart]).toEqual(['abd', 0])
  })

  it('clears with the caret at 0', async () => {
    const { text, input } = mountField('abcd')
    text.value = clearAtCaret(input)
    await flushPromises()
    expect([input.value, input.selectionStart, document.activeElement]).toEqual(['', 0, input])
  })

  it('appends when there is no field', () => {
    expect(insertAtCaret(null, 'ab', 'c')).toBe('abc')
    expect(deleteBeforeCaret(undefined, 'ab')).toBe('a')
  })
})
