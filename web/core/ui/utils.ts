import { cx } from 'class-variance-authority'
import { twMerge } from 'tailwind-merge'

/** Merges the kit's own classes with the caller's; a later class wins over a conflicting earlier one. */
export function cn(...inputs: Parameters<typeof cx>): string {
  return twMerge(cx(...inputs))
}

/**
 * Stacking order of floating layers. Dialogs lie above the page's own pop-overs, and a select
 * opened inside a dialog must lie above the dialog.
 */
export const LAYER = {
  dialog: 'z-[500]',
  select: 'z-[600]',
  floating: 'z-50',
} as const
