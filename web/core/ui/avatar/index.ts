import { cva, type VariantProps } from 'class-variance-authority'

export { default as Avatar } from './Avatar.vue'
export { default as AvatarImage } from './AvatarImage.vue'
export { default as AvatarFallback } from './AvatarFallback.vue'

export const avatarVariants = cva(
  'inline-flex shrink-0 items-center justify-center overflow-hidden bg-secondary font-normal text-foreground select-none',
  {
    variants: {
      size: { sm: 'size-10 text-xs', base: 'size-16 text-2xl', lg: 'size-32 text-5xl' },
      shape: { circle: 'rounded-full', square: 'rounded-md' },
    },
    defaultVariants: { size: 'sm', shape: 'circle' },
  },
)

export type AvatarVariants = VariantProps<typeof avatarVariants>
