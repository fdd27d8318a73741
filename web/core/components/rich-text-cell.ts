// Stored rich text in a table cell, through the one sanitising view.
import { h } from 'vue'
import RichTextView from './RichTextView.vue'
import type { CellContext } from './table-types'

export function richTextCell({ getValue }: CellContext) {
  const html = getValue()
  return typeof html === 'string' && html !== '' ? h(RichTextView, { html }) : '-'
}
