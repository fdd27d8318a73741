import type { Component } from 'vue'
import type { ButtonVariants } from '@/core/ui/button'

/** One action button of a detail dialog. */
export interface ContentModalButton {
  state: string
  label?: string
  /** Key of the action's text: the accessible name and tooltip of a button that shows its icon only. */
  name?: string
  icon?: Component
  variant?: ButtonVariants['variant']
  groups?: string[]
  hide?: boolean
  disabled?: boolean
  disabledTooltip?: string
}
