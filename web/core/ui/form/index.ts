import type { InjectionKey } from 'vue'

export { Field as FormField, Form } from 'vee-validate'
export { default as FormItem } from './FormItem.vue'
export { default as FormLabel } from './FormLabel.vue'
export { default as FormControl } from './FormControl.vue'
export { default as FormMessage } from './FormMessage.vue'
export { default as FormDescription } from './FormDescription.vue'
export { useFormField } from './useFormField'

export const FORM_ITEM_KEY: InjectionKey<string> = Symbol('form-item')
