import { cva, type VariantProps } from 'class-variance-authority'

export { default as Spinner } from './Spinner.vue'

export const spinnerVariants = cva('animate-spin text-primary', {
  variants: {
    size: { small: 'size-6', medium: 'size-8', large: 'size-12' },
  },
  defaultVariants: { size: 'medium' },
})

export type SpinnerVariants = VariantProps<typeof spinnerVariants>
