import { cva, type VariantProps } from 'class-variance-authority'

export { default as Toast } from './Toast.vue'
export { default as ToastViewport } from './ToastViewport.vue'
export { default as ToastClose } from './ToastClose.vue'
export { default as ToastTitle } from './ToastTitle.vue'
export { default as ToastDescription } from './ToastDescription.vue'
export { default as ToastProvider } from './ToastProvider.vue'

export const toastVariants = cva(
  'group pointer-events-auto relative flex w-full items-center justify-between gap-4 overflow-hidden rounded-md border p-6 pr-8 shadow-lg transition-all data-[swipe=cancel]:translate-x-0 data-[swipe=end]:translate-x-[var(--reka-toast-swipe-end-x)] data-[swipe=move]:translate-x-[var(--reka-toast-swipe-move-x)] data-[swipe=move]:transition-none data-[state=closed]:opacity-0',
  {
    variants: {
      variant: {
        default: 'border-border bg-background text-foreground',
        destructive: 'destructive border-destructive bg-destructive text-destructive-foreground',
      },
      position: {
        default: '',
        'bottom-center': '',
      },
    },
    defaultVariants: { variant: 'default', position: 'default' },
  },
)

export const toastViewportVariants = cva(
  'fixed z-[700] flex max-h-screen w-full flex-col-reverse p-4',
  {
    variants: {
      position: {
        default: 'top-0 sm:top-auto sm:right-0 sm:bottom-0 sm:flex-col md:max-w-[420px]',
        'bottom-center': 'bottom-0 left-1/2 -translate-x-1/2 flex-col md:max-w-[420px]',
      },
    },
    defaultVariants: { position: 'default' },
  },
)

export type ToastVariants = VariantProps<typeof toastVariants>
