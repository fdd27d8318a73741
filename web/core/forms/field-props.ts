import type { FieldConfig, FieldShape } from './schema'

/** What every field component of the builder takes. */
export interface AutoFormFieldProps {
  fieldName: string
  label: string
  required: boolean
  config?: FieldConfig
  disabled?: boolean
  options?: Array<string | number>
  shape: FieldShape
}
