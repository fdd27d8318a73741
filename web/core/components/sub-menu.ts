import type { Component } from 'vue'

/** One tile of a section menu. */
export interface SubMenuItem {
  /** Message keys. */
  title: string
  description?: string
  icon?: Component
  /** Tailwind text colour of the icon. */
  iconColor?: string
  action: () => unknown
  disabled?: boolean
  /** Roles that see the tile; none means every user. */
  groups?: readonly string[]
  /** Shown as a badge when it is neither zero nor empty. */
  badgeNumber?: number | string | null
  /** A highlighted frame. */
  extraContainerClasses?: string
  extraFontClasses?: string
}

export function showsBadge(value: SubMenuItem['badgeNumber']): boolean {
  return value !== undefined && value !== null && value !== '' && Number(value) !== 0
}
