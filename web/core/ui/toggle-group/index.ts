import type { InjectionKey } from 'vue'
import { cva, type VariantProps } from 'class-variance-authority'

export { default as ToggleGroup } from './ToggleGroup.vue'
export { default as ToggleGroupItem } from './ToggleGroupItem.vue'

export const toggleVariants = cva(
  'inline-flex items-center justify-center gap-2 rounded-md text-sm font-medium transition-colors hover:bg-muted hover:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none disabled:pointer-events-none disabled:opacity-50 data-[state=on]:bg-accent data-[state=on]:text-accent-foreground',
  {
    variants: {
      variant: {
        default: 'bg-transparent',
        outline: 'border border-input bg-transparent hover:bg-accent hover:text-accent-foreground',
      },
      size: { default: 'h-10 px-3', sm: 'h-9 px-2.5', lg: 'h-11 px-5' },
    },
    defaultVariants: { variant: 'default', size: 'default' },
  },
)

export type ToggleVariants = VariantProps<typeof toggleVariants>

/** The group's variant and size, which an item takes unless it sets its own. */
export const TOGGLE_GROUP_KEY: InjectionKey<ToggleVariants> = Symbol('toggle-group')
