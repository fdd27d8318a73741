export { default as Label } from './Label.vue'
export {
  provideFieldLabel,
  useFieldLabel,
  useShownFieldLabel,
  labelledBy,
  type FieldLabel,
} from './field-label'
