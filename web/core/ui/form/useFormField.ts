import { computed, inject, toValue } from 'vue'
import {
  FieldContextKey,
  useFieldError,
  useIsFieldDirty,
  useIsFieldTouched,
  useIsFieldValid,
} from 'vee-validate'
import { FORM_ITEM_KEY } from '.'

/** The form field around a form part, with the identifiers its parts share. */
export function useFormField() {
  const field = inject(FieldContextKey)
  const itemId = inject(FORM_ITEM_KEY)
  if (!field) throw new Error('useFormField must be used inside a FormField')
  if (itemId === undefined) throw new Error('useFormField must be used inside a FormItem')
  const name = computed(() => String(toValue(field.name)))
  const path = () => name.value
  return {
    valid: useIsFieldValid(path),
    isDirty: useIsFieldDirty(path),
    isTouched: useIsFieldTouched(path),
    error: useFieldError(path),
    name,
    formItemId: `${itemId}-form-item`,
    formDescriptionId: `${itemId}-form-item-description`,
    formMessageId: `${itemId}-form-item-message`,
  }
}
